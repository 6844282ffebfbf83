/*
 * Keeps one ingredient record as its 256 raw bytes and decodes a field from them on each call, so
 * a setter's change is seen by the next getter and reserved bytes stay untouched. Text fields go
 * through the fixed offsets below, pairs through concentrationOffset and bottleOffset, which
 * refuse a pair number outside 1..6. Pair values come at three levels: as stored, with a
 * non-finite concentration taken as 0, and the choice forms, which also blank an invalid pair 5 or
 * 6.
 */
#include "store/IngredientRecord.h"

#include "store/RecordBytes.h"

#include <cmath>
#include <stdexcept>

namespace qv {
namespace {

// Byte offsets counted from 0. The pairs fill bytes 12..35 and 218..229, between these text
// fields.
constexpr int kName = 0, kShelfLife = 36, kKind = 40, kUnit = 41, kLongName = 142, kUnitPrice = 200,
              kKindOverride = 230;

void checkPair(int pair) {
    if (pair < 1 || pair > IngredientRecord::kPairs) throw std::out_of_range("ingredient pair outside 1..6");
}

}  // namespace

// The pairs must be cleared after the blank fill, because blanks are not zero in a binary field:
// two blanks read as bottle 8224.
IngredientRecord::IngredientRecord() : bytes(kLength, ' ') {
    for (int p = 1; p <= kPairs; ++p) setPair(p, 0.0f, 0);
}

// Input cut before the later pairs gets blanks there too. Bottle 5 or 6 then reads 8224, above
// 1000, so extraPairValid refuses the pair.
IngredientRecord::IngredientRecord(QByteArrayView raw) : bytes(raw.first(std::min<qsizetype>(raw.size(), kLength)).toByteArray()) {
    if (bytes.size() < kLength) bytes.append(kLength - bytes.size(), ' ');
}

int IngredientRecord::concentrationOffset(int pair) {
    checkPair(pair);
    // The pairs lie in two blocks: pair 4 has its concentration at 24 and its bottle at 34, pair 5
    // at 218 and 226.
    return pair <= 4 ? 12 + 4 * (pair - 1) : 218 + 4 * (pair - 5);
}

int IngredientRecord::bottleOffset(int pair) {
    checkPair(pair);
    return pair <= 4 ? 28 + 2 * (pair - 1) : 226 + 2 * (pair - 5);
}

QByteArray IngredientRecord::name() const { return bytes::textAt(bytes, kName, 12); }
QByteArray IngredientRecord::shelfLifeHours() const { return bytes::textAt(bytes, kShelfLife, 4); }
QByteArray IngredientRecord::kind() const { return bytes::textAt(bytes, kKind, 1); }
QByteArray IngredientRecord::unit() const { return bytes::textAt(bytes, kUnit, 3); }
QByteArray IngredientRecord::longName() const { return bytes::textAt(bytes, kLongName, 50); }
QByteArray IngredientRecord::unitPrice() const { return bytes::textAt(bytes, kUnitPrice, 8); }
QByteArray IngredientRecord::kindOverride() const { return bytes::textAt(bytes, kKindOverride, 1); }

float IngredientRecord::storedConcentration(int pair) const { return bytes::floatAt(bytes, concentrationOffset(pair)); }
int16_t IngredientRecord::bottle(int pair) const { return bottleIn(bytes, pair); }

float IngredientRecord::concentration(int pair) const { return concentrationIn(bytes, pair); }

float IngredientRecord::concentrationIn(QByteArrayView raw, int pair) {
    const float c = bytes::floatAt(raw, concentrationOffset(pair));
    return std::isfinite(c) ? c : 0.0f;
}

int16_t IngredientRecord::bottleIn(QByteArrayView raw, int pair) { return bytes::int16At(raw, bottleOffset(pair)); }

bool IngredientRecord::extraPairValid(int pair) const {
    if (pair <= 4) return true;
    const float c = storedConcentration(pair);  // not finite: invalid
    const int16_t b = bottle(pair);
    // The test needs the stored value: concentration() would turn NaN into 0 and let the pair
    // pass, while NaN itself fails both comparisons.
    return c >= 0.0f && c <= 100.0f && b > 0 && b <= 1000;
}

float IngredientRecord::choiceConcentration(int pair) const { return extraPairValid(pair) ? concentration(pair) : 0.0f; }
int16_t IngredientRecord::choiceBottle(int pair) const { return extraPairValid(pair) ? bottle(pair) : int16_t(0); }

void IngredientRecord::setName(QByteArrayView v) { bytes::putText(bytes, kName, 12, v); }
void IngredientRecord::setShelfLifeHours(QByteArrayView v) { bytes::putText(bytes, kShelfLife, 4, v); }
void IngredientRecord::setKind(QByteArrayView v) { bytes::putText(bytes, kKind, 1, v); }
void IngredientRecord::setUnit(QByteArrayView v) { bytes::putText(bytes, kUnit, 3, v); }
void IngredientRecord::setLongName(QByteArrayView v) { bytes::putText(bytes, kLongName, 50, v); }
void IngredientRecord::setUnitPrice(QByteArrayView v) { bytes::putText(bytes, kUnitPrice, 8, v); }
void IngredientRecord::setKindOverride(QByteArrayView v) { bytes::putText(bytes, kKindOverride, 1, v); }

// The values are stored without any range check. A bad pair number throws before a byte is
// changed.
void IngredientRecord::setPair(int pair, float concentration, int16_t bottle) {
    bytes::putFloat(bytes, concentrationOffset(pair), concentration);
    bytes::putInt16(bytes, bottleOffset(pair), bottle);
}

}  // namespace qv
