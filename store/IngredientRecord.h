#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

namespace qv {

// One 256-byte record of the ingredient database. Other programs write the
// file, so the record is kept as its raw bytes (reserved fields survive) and
// read and set through the fields below.
class IngredientRecord {
public:
    static constexpr int kLength = 256;
    static constexpr int kPairs = 6;
    static constexpr int kLastBottle = 180;
    static constexpr float kMaxConcentration = 1000.0f;

    // Blank text fields, numeric fields 0.
    IngredientRecord();
    explicit IngredientRecord(QByteArrayView raw);  // padded with blanks or cut to 256

    QByteArray bytes;

    QByteArray name() const;  // 12 characters, the ingredient code
    QByteArray shelfLifeHours() const;  // 4 characters
    QByteArray kind() const;  // "D" dye or "A" auxiliary
    QByteArray unit() const;  // 3 characters: "%" or a g/l unit
    QByteArray longName() const;  // 50 characters
    QByteArray unitPrice() const;  // 8 characters
    QByteArray kindOverride() const;  // "A" or "D" replaces kind as the base of the dose

    // The pair (1..6) as stored.
    float storedConcentration(int pair) const;
    int16_t storedBottle(int pair) const;

    // The pair as every reader takes it: a concentration that is not finite or
    // not in 0 < c <= 1000 is unset (0); a bottle outside 1..180 is no bottle (0).
    float concentration(int pair) const;
    int16_t bottle(int pair) const;

    // The pair as the bottle choice and the name search take it: pairs 5 and 6
    // count only with 0 <= concentration <= 100 and 0 < bottle <= 1000 as
    // stored, else as concentration 0 and bottle 0.
    bool extraPairValid(int pair) const;
    float choiceConcentration(int pair) const;
    int16_t choiceBottle(int pair) const;

    void setName(QByteArrayView v);
    void setShelfLifeHours(QByteArrayView v);
    void setKind(QByteArrayView v);
    void setUnit(QByteArrayView v);
    void setLongName(QByteArrayView v);
    void setUnitPrice(QByteArrayView v);
    void setKindOverride(QByteArrayView v);
    void setPair(int pair, float concentration, int16_t bottle);

    // Byte offsets of the fields.
    static int concentrationOffset(int pair);
    static int bottleOffset(int pair);
};

}  // namespace qv
