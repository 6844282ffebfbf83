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

    // The pair (1..6) as stored by the writing program.
    float storedConcentration(int pair) const;
    int16_t bottle(int pair) const;

    // The stored concentration, with a value that is not finite taken as unset (0).
    // Each routine applies its own limits on top of this.
    float concentration(int pair) const;

    // Pairs 5 and 6 count only with 0 <= concentration <= 100 and
    // 0 < bottle <= 1000; pairs 1..4 always. The choice forms give an invalid
    // pair as concentration 0 and bottle 0.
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

    // concentration() and bottle() of a record's 256 raw bytes, for a reader
    // that looks at many records without copying each.
    static float concentrationIn(QByteArrayView raw, int pair);
    static int16_t bottleIn(QByteArrayView raw, int pair);

    // Byte offsets of the fields.
    static int concentrationOffset(int pair);
    static int bottleOffset(int pair);
};

}  // namespace qv
