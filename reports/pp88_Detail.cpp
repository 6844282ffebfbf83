/*
 * Fills the detail panel with one record of the browsed month. PRINTS2 blanks the panel, reads the
 * record into the buffers of history_, has showLine fill the 15 lines, then lets code() work out
 * the price, and writes the header last. The captions are more than display: code() takes the
 * ingredient codes from them, and label printing reads the finished panel back. shownAmounts_ and
 * lineMaterialNames carry what the captions cannot, the plain amounts and the long names.
 */
#include "reports/pp88.h"

#include "platform/FileError.h"
#include "platform/Logging.h"
#include "platform/Values.h"
#include "reports/AccuracyColour.h"
#include "reports/PrintLayout.h"
#include "reports/RecipeCost.h"
#include "store/DoseArithmetic.h"
#include "store/RecordBytes.h"
#include "store/Store.h"

#include <cmath>
#include <exception>

namespace qv {

// Valid records run from 1 to countOfMonth(). Zero or less only blanks the panel; a number past
// the month or a failed read shows the unreadable text in place of the code.
void pp88::PRINTS2(int32_t rec) {
    Command1[7].setEnabled(true);
    for (int i = 0; i < 15; ++i) {
        for (LabelArray* a : {&Label3, &Label4, &Label5, &Label6, &Label9, &Label16}) (*a)[i].setCaption(QString());
        // The colour has to be reset here, because showLine sets one only when lineAccuracyColour
        // returns a value; otherwise the previous record's colour would stay.
        Label4[i].setForeColor(15);
    }
    for (int i : {1, 3, 5, 7, 9, 11, 13, 15, 16, 17, 18, 19}) Label1[i].setCaption(QString());
    // Lines without an amount are skipped by showLine, so their entries must already be zero when
    // code() prices the record.
    shownAmounts_.fill(0.0f);
    if (rec <= 0) return;
    // Set before the read, so an unreadable record still counts as the shown one, whereas
    // pageRecord_ and pageMonthKey_ change only after a successful read.
    shownRecord = rec;
    // A record beyond the month, or one that cannot be read, shows nothing of
    // what the buffers held before.
    if (rec > countOfMonth() || !readMonthRecord(history_, browserMonthKey, rec)) {
        // showLine normally clears these names line by line, but it does not run on this path.
        lineMaterialNames.fill(QString());
        Label1[1].setCaption(text(kUnreadable));
        return;
    }
    pageRecord_ = rec;
    pageMonthKey_ = browserMonthKey;
    bool anyLine = false;
    // showLine must stand left of the ||. The other way round, the first line shown would make the
    // expression true and the remaining lines would be skipped.
    for (int i = 0; i < 15; ++i) anyLine = showLine(i) || anyLine;
    float price = 0;
    // Needs the Label3 captions and shownAmounts_ that the loop above has just written.
    code(price);
    Label1[13].setCaption(pictureText(price, "##0.00"));
    if (!anyLine) return;
    const LineRecord& line = history_.lineBuffer;
    const std::pair<int, const QByteArray*> header[] = {
        {1, &line.code},         {3, &line.material}, {5, &line.technician}, {7, &line.liquorRatio},
        {9, &line.fabricWeight}, {11, &line.totalBath}, {15, &line.year},    {16, &line.month},
        {17, &line.day},         {18, &line.hour},      {19, &line.minute}};
    for (const auto& [index, field] : header) Label1[index].setCaption(recordString(*field));
}

// Shows line i from the buffers that PRINTS2 has read, and returns false, leaving the blank
// captions alone, when it has no positive amount.
bool pp88::showLine(int i) {
    const size_t k = size_t(i);
    lineMaterialNames[k].clear();
    const LineRecord& line = history_.lineBuffer;
    const double a = lineAmount(line, i);
    // Written as a negation so that a NaN amount is rejected along with zero and negative ones.
    if (!(a > 0)) return false;
    shownAmounts_[k] = float(a);
    int16_t bottle = line.bottles[k];
    const QByteArray name = bytes::trimBlanks(line.ingredientCodes[k]);
    IngredientDatabase& db = store.ingredients;
    bool found = false;
    try {
        // A recorded bottle needs only the ingredient looked up by name. Without one,
        // chooseBottleAndAmount picks a bottle, which is then shown as if recorded, and a unit
        // that comes back non-empty is the sign that the ingredient was found. A failure in either
        // lookup is logged and the line still appears, without its long name.
        if (bottle > 0) {
            int16_t recNo = 0, err = 0;
            float conc = 0;
            QByteArray key = name;
            db.accessIngredientFile(7, recNo, key, conc, err);
            found = recNo > 0;
        } else {
            float weight = float(leadingValue(line.fabricWeight)), conc = 0, amount = 0;
            QByteArray kind, unit, raw;
            bottle = 0;
            chooseBottleAndAmount(db, tables, name, float(a), weight, float(leadingValue(line.totalBath)), kind, unit,
                                  raw, bottle, conc, amount);
            found = !unit.isEmpty();
        }
    } catch (const std::exception& e) {
        qCWarning(lcApp) << "pp88: ingredient" << name << "not looked up:" << e.what();
    }
    // An ingredient the database does not hold has no long name; the buffer
    // still holds whatever record was read last.
    if (found) lineMaterialNames[k] = trimBlanks(recordString(db.ingredientBuffer.longName()));
    Label16[i].setCaption(pictureText(bottle, "###0"));
    Label3[i].setCaption(recordString(line.ingredientCodes[k]));
    const float n = finiteOrZero(history_.nominalAmountsBuffer.amounts[k]);
    const double t = double(finiteOrZero(history_.weighResultsBuffer.targetGramsX100[k])) / 100.0;
    const double d = double(finiteOrZero(history_.weighResultsBuffer.dispensedGramsX100[k])) / 100.0;
    // In mode 1 the columns show weighing results, stored as hundredths of a gram: a target of
    // 1250 and a dispensed 1243 give 12.50 in Label9, 12.43 in Label4 and the difference 0.07 in
    // Label5. Otherwise Label5 holds the unit.
    if (detailMode == 1) {
        Label4[i].setCaption(pictureText(d, "##0.00"));
        Label9[i].setCaption(pictureText(t, "##0.00"));
        Label5[i].setCaption(pictureText(std::fabs(t - d), "#0.00"));
    } else {
        Label4[i].setCaption(pictureText(a, "##0.0####"));
        Label9[i].setCaption(QString::fromLatin1(formatPicture(n, "###0.0####")));
        Label5[i].setCaption(line.units.size() > i && line.units[i] == '%' ? QStringLiteral("%") : QStringLiteral("g/l"));
    }
    Label6[i].setCaption(recordString(line.kinds.mid(i, 1)));
    if (const auto colour = lineAccuracyColour(line, history_.nominalAmountsBuffer, history_.weighResultsBuffer, i))
        Label4[i].setForeColor(*colour);
    return true;
}

// Passes 15 entries to recipeCost, blank lines included, with an empty code and amount 0.
void pp88::code(float& price) {
    std::vector<CostLine> lines;
    for (int k = 0; k < 15; ++k)
        // The amount of the line, in either view: the price is per amount, not per gram.
        lines.push_back({recordBytes(trimBlanks(Label3[k].caption())), double(shownAmounts_[size_t(k)])});
    price = recipeCost(store.ingredients, lines);
}

}  // namespace qv
