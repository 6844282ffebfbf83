#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>

namespace qv {

class IngredientDatabase;
struct MachineTables;

// Grams of stock solution of concentration `conc` (%) for `value` on `base`.
// kindFlag not 0 (auxiliary, base = bath in ml): base x value / 100 x (100 / conc).
// kindFlag 0 (dye, base = fabric weight in g): dyeOut := base / 1000 / 100 x
// value (kg, as a 32-bit float), amountOut := dyeOut / (conc / 100) x 1000.
// Nothing is written when conc is not above 0.
void solutionAmount(int16_t kindFlag, float base, float conc, float value, float& dyeOut, float& amountOut);

class IngredientRecord;

// t.minDoseAmount, set to 3 first when it is outside 1..10.
float minDoseOf(MachineTables& t);

// The ingredient's record number in the database, 0 when it holds no such
// code; the record is then in db.ingredientBuffer. A locked database is asked
// again after 0.35 s, at most 10 times in all.
int16_t findIngredient(IngredientDatabase& db, const QByteArray& name);

// What the pair choice reads of an ingredient record, parsed once, so that a
// caller choosing for many lines of one ingredient does not parse its text
// fields for every line.
struct PairChoiceFields {
    int16_t kindFlag = 0;  // 1: auxiliary, dosed on the bath; 0: dye, on the fabric weight
    float divisor = 1.0f;  // 1 for a "%" unit, 10 for g/l
    // Pairs 1..4 as stored, for a preferred pair (index 0 unused).
    std::array<float, 5> storedConc{};
    std::array<int16_t, 5> storedBottle{};
    // Pairs 1..6 in their choice forms, a concentration above the choice
    // limit already 0 (index 0 unused).
    std::array<float, 7> choiceConc{};
    std::array<int16_t, 7> choiceBottle{};
};
PairChoiceFields pairChoiceFields(const IngredientRecord& rec);

// The pair choice of chooseBottleAndAmount on a record already found:
// bottleOut, concOut (0 when no pair was tried) and amountOut (grams).
void choosePair(const PairChoiceFields& rec, int16_t preferred, float minDose, float value, float weight, float bath,
                int16_t& bottleOut, float& concOut, float& amountOut);
void choosePair(const IngredientRecord& rec, int16_t preferred, float minDose, float value, float weight, float bath,
                int16_t& bottleOut, float& concOut, float& amountOut);

// The bottle of a recipe line and its grams of solution.
// In: name = ingredient code, value = nominal amount, weight = fabric weight
// in g, bath = total bath in ml, bottleInOut = preferred pair 1..4 (0 none).
// Out: bottleInOut = the chosen bottle (0 = no bottle), concOut, amountOut,
// kindOut = the record's kind, unitOut = "%" or "g/l", unitRawOut = the unit as
// stored (trimmed), weight := the ingredient's record number (only when found).
// A preferred pair with a concentration above 0 wins; otherwise pairs 1..6 are
// tried in order (pairs 5 and 6 only within 0..100 % and bottles 1..1000, a
// concentration above 1000 skipped) and the first whose amount reaches
// t.minDoseAmount wins, else the last one tried. The bottle is returned as
// stored; the caller checks it where it indexes a table.
// A locked database is asked again after 0.35 s, at most 10 times in all;
// t.minDoseAmount outside 1..10 is set to 3 first.
void chooseBottleAndAmount(IngredientDatabase& db, MachineTables& t, const QByteArray& name, float value, float& weight,
                           float bath, QByteArray& kindOut, QByteArray& unitOut, QByteArray& unitRawOut,
                           int16_t& bottleInOut, float& concOut, float& amountOut);

}  // namespace qv
