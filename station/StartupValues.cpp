/*
 * Turns fixed-width settings records into start-up values and formats the run stamp back into one.
 * The functions share no state: each parser slices its record by character position, takes the
 * leading number and replaces or clamps what it cannot use. formatLastRunStamp writes the layout
 * that parseLastRunStamp reads, so the two must change together.
 */
#include "station/StartupValues.h"

#include "platform/Clock.h"
#include "platform/Values.h"

#include <algorithm>
#include <iterator>

namespace qv {

namespace {

int16_t whole16(double v) { return toInt16Or(v, 0); }

// The data folders of the system and its sibling programs, in the order they
// are created.
constexpr const char* kDataFolders[] = {
    "c:\\KVRS09",       "c:\\KVRS09\\data",  "c:\\LINETX",       "c:\\LINETX2",      "c:\\kvrsexe",
    "c:\\kvrsexe\\data", "c:\\kvrsexe\\dat",  "c:\\kvrsexe\\Line", "c:\\kvrsexe\\lgpp", "c:\\kvrsexe\\QVDAT",
    "C:\\KVRSEXE\\plc", "c:\\QV07EXE",       "c:\\QV07EXE\\DAT", "c:\\QV07EXE\\DATM", "c:\\QV07EXE\\DATa",
    "c:\\mm614",        "c:\\mm614dat",      "c:\\LINE3",        "c:\\LINE5",        "c:\\kvrsline",
    "c:\\kvrsqv",       "c:\\hqvdat",        "c:\\hqvdat\\ccm",  "c:\\hqvdat\\ccs",  "c:\\kvrsQV\\WBRT",
    "c:\\qvdate",
};
static_assert(std::size(kDataFolders) == 26);

}  // namespace

WaterSettings parseWaterSettings(const QByteArray& record) {
    WaterSettings w;
    // first() needs a length within the array, hence the min for records shorter than two
    // characters.
    if (record.first(std::min<qsizetype>(2, record.size())) == "**") {
        w.fabricOffWater = whole16(leadingValue(record.mid(2, 2), 2));
        // "**25" gives 25; "**95" gives 0 and goes on to the valve test, where its second star
        // switches nothing off.
        if (w.fabricOffWater > 90 || w.fabricOffWater < 10) w.fabricOffWater = 0;
    }
    if (w.fabricOffWater != 0) return w;
    const QByteArray head = record.left(3).trimmed();
    if (head.startsWith('*')) {
        // "*-" marks station 1, "* -" station 2 and "*--" both.
        w.waterOff[0] = head.size() > 1 && head.at(1) == '-';
        w.waterOff[1] = head.size() > 2 && head.at(2) == '-';
    }
    return w;
}

int32_t parseTopOffset(const QByteArray& record, int32_t previous) {
    if (record.left(2).trimmed() != "--") return previous;
    const int32_t v = toInt32Or(leadingValue(record.mid(2, 4).trimmed()), 0);
    return std::clamp(v, 0, 900);
}

FlushCups parseFlushCups(const QByteArray& record) {
    auto cup = [](double v) { return std::clamp<int16_t>(whole16(v), 3, kCupsPerStation); };
    FlushCups f;
    f.station1 = cup(leadingValue(record, 2));
    // "0512" gives cups 5 and 12, "05" gives 5 for both, and "0299" is clamped to 3 and 16.
    f.station2 = record.trimmed().size() == 4 ? cup(leadingValue(record.mid(2, 2), 2)) : f.station1;
    return f;
}

LastRunStamp parseLastRunStamp(const QByteArray& record) {
    LastRunStamp s;
    s.day = whole16(leadingValue(record.mid(0, 2), 2));
    // "281435" gives day 28 and minute 14 x 60 + 35 = 875.
    s.minuteOfDay = whole16(leadingValue(record.mid(2, 2), 2)) * 60 + whole16(leadingValue(record.mid(4, 2), 2));
    return s;
}

QByteArray formatLastRunStamp(const DateParts& now) {
    return fitField(formatPicture(double(now.day), "00") + formatPicture(double(now.hour), "00") +
                        formatPicture(double(now.minute), "00"),
                    20);
}

const std::vector<QString>& mainScreenDataFolders() {
    // Built at the first call and kept, so the returned reference stays valid.
    static const std::vector<QString> folders = [] {
        std::vector<QString> v;
        for (const char* f : kDataFolders) v.push_back(QString::fromLatin1(f));
        return v;
    }();
    return folders;
}

}  // namespace qv
