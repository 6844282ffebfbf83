#pragma once

#include "store/DoseArithmetic.h"

#include <QByteArray>
#include <QHash>
#include <cstdint>
#include <optional>

namespace qv {

class IngredientDatabase;
struct MachineTables;

// The bottle and grams of solution of one line.
struct BottleChoice {
    int16_t bottle = 0;  // as the ingredient database holds it; 0 = none
    float grams = 0;
};

// The dose arithmetic's bottle choice for a run over a month: the first line
// of each ingredient asks the database (findIngredient, with its retries),
// later lines of the same ingredient take the record found then,
// so a month of lines costs one database read per ingredient instead of
// one per line. Only for one run: the database may change between runs.
class BottleChoiceCache {
public:
    BottleChoiceCache(IngredientDatabase& db, MachineTables& tables);

    // chooseBottleAndAmount with no preferred pair: the code (trimmed), the
    // amount, the fabric weight and the bath of the record.
    BottleChoice choose(const QByteArray& code, float value, float weight, float bath);

    int databaseReads() const { return reads_; }

private:
    IngredientDatabase& db_;
    MachineTables& tables_;
    // The record's choice fields by code as the database matches it
    // (trimmed, upper case); nothing for a code the database does not hold.
    QHash<QByteArray, std::optional<PairChoiceFields>> records_;
    // The code of the last call as given and what it found: a month's
    // lines ask for the same code twice in a row.
    QByteArray lastCode_;
    std::optional<PairChoiceFields> last_;
    bool haveLast_ = false;
    int reads_ = 0;
};

}  // namespace qv
