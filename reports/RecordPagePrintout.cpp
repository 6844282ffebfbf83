/*
 * Draws one recipe on an open printer from top to bottom: header fields, ingredient lines, date
 * and blank feed rows. Positions come from the print layout settings, read afresh for each page:
 * records 1 to 27 place the header and 29 to 38 the rest. The variable y runs through the later
 * parts, so each one starts where the one before it stopped.
 */
#include "reports/RecordPagePrintout.h"

#include "platform/Values.h"
#include "platform/printing/Printer.h"
#include "reports/AccuracyColour.h"
#include "reports/PrintLayout.h"
#include "store/HistorySideRecords.h"
#include "store/LineRecord.h"
#include "store/SettingsDatabase.h"

#include <algorithm>

namespace qv {

void PRINT5bb(Printer& p, SettingsDatabase& settings, const LineRecord& line, const NominalAmountsRecord& nominal,
              int16_t realRecipeFlag, int16_t labelPrintFlag, const TextCodec& text) {
    p.setFontSize(9);
    double x = 0, y = 0;
    const QByteArray* header[] = {&line.code,      &line.material,     &line.technician, &line.liquorRatio,
                                  &line.totalBath, &line.fabricWeight, &line.price};
    for (int k = 0; k < 7; ++k) {
        const QString field = lineFieldText(text, *header[k]);
        // Each field has a group of four records, of which three are read: field 0 uses 1, 2 and
        // 3, field 6 uses 25, 26 and 27. The first is a switch that must lie in 1..80.
        const double sw = printLayoutValue(settings, int16_t(4 * k + 1));
        if (field.isEmpty() || !(sw >= 1) || sw > 80) continue;
        // A coordinate of 30000 or more leaves -999 in place, and the field is then not printed.
        x = y = -999;
        const double vx = printLayoutValue(settings, int16_t(4 * k + 2));
        if (vx < 30000) x = vx;
        const double vy = printLayoutValue(settings, int16_t(4 * k + 3));
        if (vy < 30000) y = vy;
        if (x > 0 && y > 0) printWithin(p, x, y, field);
    }
    double r[39] = {};
    // The array is indexed by settings record number, so r[32] is record 32.
    for (int16_t i = 29; i <= 38; ++i) r[i] = printLayoutValue(settings, i);
    y = r[32];
    for (int i = 0; i < LineRecord::kLines; ++i) {
        const size_t k = size_t(i);
        if (!(lineAmount(line, i) > 0)) continue;
        const double amount = realRecipeFlag == 1 ? lineAmount(line, i) : double(finiteOrZero(nominal.amounts[k]));
        if (x > 0 && y > 0) {
            printWithin(p, r[33], y, lineFieldText(text, line.ingredientCodes[k]));
            printWithin(p, r[34], y, QString::fromLatin1(formatPicture(amount, "###0.0####")));
            printWithin(p, r[35], y, lineUnitText(line, i));
            printWithin(p, r[36], y, lineFieldText(text, line.kinds.mid(qsizetype(k), 1)));
        }
        y += r[29];
    }
    if (r[37] > 0) {
        x = r[37];
        // After the loop y is already one step below the last ingredient line, so the date gets
        // its own row.
        const QString date = lineDateText(text, line);
        if (y > 0) printWithin(p, x, y, date);
    }
    if (labelPrintFlag == 1 && r[38] > 0) {
        // The limit is compared as a double: 2.5 gives three feed rows, and anything above 10
        // gives ten.
        for (int n = 0; n < std::min(10.0, r[38]); ++n) {
            y += r[29];
            printWithin(p, 0, y, QStringLiteral("   "));
        }
    }
    p.endDoc();
}

}  // namespace qv
