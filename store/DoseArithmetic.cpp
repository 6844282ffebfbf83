/*
 * Turns a recipe line into a bottle and the grams of solution to draw from it.
 * chooseBottleAndAmount finds the ingredient's record through the database, choosePair weighs its
 * concentration and bottle pairs against the minimum dose, and solutionAmount does the arithmetic
 * for one pair. The record travels in db.ingredientBuffer, so the lookup must come before the
 * choice and no other database access may fall between them.
 */
#include "store/DoseArithmetic.h"

#include "platform/Values.h"
#include "store/IngredientDatabase.h"
#include "store/MachineTables.h"
#include "store/RecordBytes.h"

namespace qv {
namespace {
// Without a preference, a concentration above this counts as no solution.
constexpr float kMaxChoiceConcentration = 1000.0f;
}  // namespace

// Auxiliary: base 1000, value 20 and conc 10 give 1000 x 20 / 100 x 10 = 2000, which choosePair
// divides by 10 for a g/l unit, leaving 200 g. Dye: base 100, value 2 and conc 0.5 give 0.002 kg
// of dye and 400 g of solution.
void solutionAmount(int16_t kindFlag, float base, float conc, float value, float& dyeOut, float& amountOut) {
    if (!(conc > 0.0f)) return;
    if (kindFlag != 0) {
        amountOut = float(double(base) * double(value) / 100.0 * (100.0 / double(conc)));
    } else {
        dyeOut = float(double(base) / 1000.0 / 100.0 * double(value));
        amountOut = float(double(dyeOut) / (double(conc) / 100.0) * 1000.0);
    }
}

float minDoseOf(MachineTables& t) {
    // The negated range test also catches NaN, which would fail both comparisons; the corrected
    // value stays in the table.
    if (!(t.minDoseAmount >= 1.0f && t.minDoseAmount <= 10.0f)) t.minDoseAmount = 3.0f;
    return t.minDoseAmount;
}

int16_t findIngredient(IngredientDatabase& db, const QByteArray& name) {
    QByteArray key = fitField(bytes::trimBlanks(name), 12);
    int16_t recNo = 0, err = 0;
    float unusedConc = 0.0f;
    for (int call = 1; call <= 10; ++call) {
        db.accessIngredientFile(7, recNo, key, unusedConc, err);
        if (err != IngredientDatabase::kFileError) break;
        recNo = 0;
        // No pause follows the tenth failure, since no further attempt comes; the caller then gets
        // 0, the same as for an unknown code.
        if (call < 10) db.pauseBeforeRetry();
    }
    return recNo > 0 ? recNo : int16_t(0);
}

PairChoiceFields pairChoiceFields(const IngredientRecord& rec) {
    PairChoiceFields f;
    const QByteArray kindOverride = rec.kindOverride();
    // An override other than exactly "A" or "D" is ignored; a resulting kind other than "A" is
    // then dosed as a dye.
    const QByteArray baseKind = (kindOverride == "A" || kindOverride == "D") ? kindOverride : rec.kind();
    f.kindFlag = baseKind == "A" ? 1 : 0;
    f.divisor = bytes::trimBlanks(rec.unit()) == "%" ? 1.0f : 10.0f;
    for (int p = 1; p <= 4; ++p) {
        f.storedConc[size_t(p)] = rec.concentration(p);
        f.storedBottle[size_t(p)] = rec.bottle(p);
    }
    for (int p = 1; p <= IngredientRecord::kPairs; ++p) {
        const float c = rec.choiceConcentration(p);
        f.choiceConc[size_t(p)] = c > kMaxChoiceConcentration ? 0.0f : c;
        f.choiceBottle[size_t(p)] = rec.choiceBottle(p);
    }
    return f;
}

void choosePair(const PairChoiceFields& rec, int16_t preferred, float minDose, float value, float weight, float bath,
                int16_t& bottleOut, float& concOut, float& amountOut) {
    const float base = rec.kindFlag ? bath : weight;
    bottleOut = 0;
    concOut = 0.0f;
    amountOut = 0.0f;
    auto tryPair = [&](float conc, int16_t bottle) {
        float dye = 0.0f, amount = 0.0f;
        solutionAmount(rec.kindFlag, base, conc, value, dye, amount);
        bottleOut = bottle;
        amountOut = amount / rec.divisor;
        concOut = conc;
    };

    // The preferred pair takes its concentration and bottle as stored; the
    // bottle is checked only where it indexes a table.
    if (preferred >= 1 && preferred <= 4) {
        const float c = rec.storedConc[size_t(preferred)];
        if (c > 0.0f) tryPair(c, rec.storedBottle[size_t(preferred)]);
    }
    // A preferred pair stored with bottle 0 also reaches this search.
    if (bottleOut == 0) {
        for (int p = 1; p <= IngredientRecord::kPairs; ++p) {
            const float c = rec.choiceConc[size_t(p)];
            if (c > 0.0f) {
                tryPair(c, rec.choiceBottle[size_t(p)]);
                // With 100 g of fabric, value 0.1, unit "%" and a minimum of 3, a 10 % pair gives
                // 1 g and is passed over, while a following 1 % pair gives 10 g and ends the
                // search.
                if (amountOut >= minDose) break;
            }
        }
    }
}

void choosePair(const IngredientRecord& rec, int16_t preferred, float minDose, float value, float weight, float bath,
                int16_t& bottleOut, float& concOut, float& amountOut) {
    choosePair(pairChoiceFields(rec), preferred, minDose, value, weight, bath, bottleOut, concOut, amountOut);
}

void chooseBottleAndAmount(IngredientDatabase& db, MachineTables& t, const QByteArray& name, float value, float& weight,
                           float bath, QByteArray& kindOut, QByteArray& unitOut, QByteArray& unitRawOut,
                           int16_t& bottleInOut, float& concOut, float& amountOut) {
    const float minDose = minDoseOf(t);
    const int16_t recNo = findIngredient(db, name);

    // The preference must be saved before the same variable is cleared for the result.
    const int16_t preferred = bottleInOut;
    bottleInOut = 0;
    kindOut.clear();
    unitOut.clear();
    unitRawOut.clear();
    concOut = 0.0f;
    amountOut = 0.0f;
    if (recNo <= 0) return;

    const IngredientRecord& rec = db.ingredientBuffer;
    choosePair(rec, preferred, minDose, value, weight, bath, bottleInOut, concOut, amountOut);
    // weight carries the fabric weight in and the record number out, so it may be overwritten only
    // after choosePair has used it.
    weight = float(recNo);
    kindOut = rec.kind();
    unitRawOut = bytes::trimBlanks(rec.unit());
    unitOut = unitRawOut == "%" ? QByteArray("%") : QByteArray("g/l");
}

}  // namespace qv
