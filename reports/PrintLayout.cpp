/*
 * Gives the printouts their shared helpers: layout numbers read as finite values, a position check
 * before printing, and record fields turned into text.
 */
#include "reports/PrintLayout.h"

#include "platform/TextCodec.h"
#include "platform/Values.h"
#include "platform/printing/Printer.h"
#include "store/LineRecord.h"
#include "store/SettingsDatabase.h"
#include "store/SettingsRecordMap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {

namespace {
constexpr int kValueWidth = 7;
constexpr double kLargestPosition = 32767;

}  // namespace

double printLayoutValue(SettingsDatabase& settings, int16_t rec) {
    const double v = settings.readValue(settings::kPrintLayoutFile, rec, kValueWidth);
    return std::isfinite(v) ? v : 0;
}

int32_t printLayoutWhole(SettingsDatabase& settings, int16_t rec) {
    constexpr double lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    // Clamping comes before the cast, since converting a double outside the int32 range is
    // undefined. NaN would pass through the clamp, but printLayoutValue() has already made it 0. A
    // setting of 2.5 gives 2, and 3.5 gives 4.
    return int32_t(std::clamp(roundHalfEven(printLayoutValue(settings, rec)), lo, hi));
}

void printWithin(Printer& p, double x, double y, const QString& text) {
    // Comparisons with NaN are false, so a position that is not a number prints nothing either.
    if (x <= kLargestPosition && y <= kLargestPosition && x >= 0 && y >= 0) p.printAt(x, y, text);
}

QString lineDateText(const TextCodec& text, const LineRecord& l) {
    return text.decode(l.year + "/" + l.month + "/" + l.day + "  " + l.hour + ":" + l.minute);
}

QString lineUnitText(const LineRecord& l, int i) {
    // mid() past the end is empty, so a units field shorter than i + 1 reads as g/l.
    return l.units.mid(qsizetype(i), 1) == "%" ? QStringLiteral("%") : QStringLiteral("g/l");
}

QString pictureText(double value, const char* pattern) { return QString::fromLatin1(formatPicture(value, pattern)); }

QString lineFieldText(const TextCodec& text, const QByteArray& field) { return text.decode(field).trimmed(); }

}  // namespace qv
