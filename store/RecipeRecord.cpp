/*
 * Converts a recipe slot between its raw bytes and separate text fields, and reads numbers out of
 * those fields. decode takes the fields one after another in file order and encode appends them in
 * the same order, so the two sequences and their widths must stay in step: a change in only one of
 * them shifts every field behind it. The amounts stay text in the record and are parsed on each
 * call of a value helper, after a shared check of the line number.
 */
#include "store/RecipeRecord.h"

#include "platform/Values.h"

#include <stdexcept>

namespace qv {
namespace {

constexpr int kIngredientWidth = 20, kAmountWidth = 10;

// Takes consecutive fields out of a record's bytes.
class FieldReader {
public:
    // The input is fitted to 872 bytes once, here, so take needs no length check while the widths
    // asked for add up to that length.
    explicit FieldReader(QByteArrayView bytes) : bytes_(fitField(bytes, RecipeRecord::kLength)) {}
    QByteArray take(int width) {
        QByteArray f = bytes_.mid(pos_, width);
        pos_ += width;
        return f;
    }

private:
    QByteArray bytes_;
    int pos_ = 0;
};

template <size_t N>
void blankAll(std::array<QByteArray, N>& fields, int width) {
    for (auto& f : fields) f = QByteArray(width, ' ');
}

int lineIndex(int line) {
    if (line < 1 || line > RecipeRecord::kLines) throw std::out_of_range("recipe line outside 1..15");
    return line - 1;
}

}  // namespace

// In an all-blank text b runs up to e, the second loop does not start and the result is empty.
// Blanks inside are kept: "  A B " gives b = 2, e = 5 and so "A B".
QByteArray trimBlanks(QByteArrayView text) {
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    return text.sliced(b, e - b).toByteArray();
}

RecipeRecord::RecipeRecord()
    : code(30, ' '),
      material(30, ' '),
      historySerial(10, ' '),
      reserved670(10, ' '),
      reserved680(30, ' '),
      reserved710(20, ' '),
      sourcePath(40, ' '),
      volume(10, ' '),
      liquorRatio(10, ' '),
      fabricWeight(10, ' '),
      totalBath(10, ' '),
      sourceRecord(10, ' '),
      technician(20, ' '),
      water(7, ' '),
      historyTag(1, ' '),
      preferredPairs(15, ' '),
      reserved863(1, ' '),
      reserved864(6, ' '),
      endOfRecord("\r\n") {
    blankAll(ingredientCodes, kIngredientWidth);
    blankAll(nominalAmounts, kAmountWidth);
    blankAll(realAmounts, kAmountWidth);
}

RecipeRecord RecipeRecord::decode(QByteArrayView bytes) {
    FieldReader in(bytes);
    RecipeRecord r;
    r.code = in.take(30);
    r.material = in.take(30);
    for (auto& f : r.ingredientCodes) f = in.take(kIngredientWidth);
    for (auto& f : r.nominalAmounts) f = in.take(kAmountWidth);
    for (auto& f : r.realAmounts) f = in.take(kAmountWidth);
    r.historySerial = in.take(10);
    r.reserved670 = in.take(10);
    r.reserved680 = in.take(30);
    r.reserved710 = in.take(20);
    r.sourcePath = in.take(40);
    r.volume = in.take(10);
    r.liquorRatio = in.take(10);
    r.fabricWeight = in.take(10);
    r.totalBath = in.take(10);
    r.sourceRecord = in.take(10);
    r.technician = in.take(20);
    r.water = in.take(7);
    r.historyTag = in.take(1);
    r.preferredPairs = in.take(15);
    r.reserved863 = in.take(1);
    r.reserved864 = in.take(6);
    r.endOfRecord = in.take(2);
    return r;
}

QByteArray RecipeRecord::encode() const {
    QByteArray out;
    out.reserve(kLength);
    // Callers can assign fields of any length, so each one is fitted again; a short one would
    // otherwise move all later offsets.
    out += fitField(code, 30);
    out += fitField(material, 30);
    for (const auto& f : ingredientCodes) out += fitField(f, kIngredientWidth);
    for (const auto& f : nominalAmounts) out += fitField(f, kAmountWidth);
    for (const auto& f : realAmounts) out += fitField(f, kAmountWidth);
    out += fitField(historySerial, 10);
    out += fitField(reserved670, 10);
    out += fitField(reserved680, 30);
    out += fitField(reserved710, 20);
    out += fitField(sourcePath, 40);
    out += fitField(volume, 10);
    out += fitField(liquorRatio, 10);
    out += fitField(fabricWeight, 10);
    out += fitField(totalBath, 10);
    out += fitField(sourceRecord, 10);
    out += fitField(technician, 20);
    out += fitField(water, 7);
    out += fitField(historyTag, 1);
    out += fitField(preferredPairs, 15);
    out += fitField(reserved863, 1);
    out += fitField(reserved864, 6);
    out += fitField(endOfRecord, 2);
    return out;
}

void RecipeRecord::clear() {
    code = QByteArray(30, ' ');
    material = QByteArray(30, ' ');
    reserved680 = QByteArray(30, ' ');
    reserved710 = QByteArray(20, ' ');
    sourceRecord = QByteArray(10, ' ');
    blankAll(ingredientCodes, kIngredientWidth);
    blankAll(nominalAmounts, kAmountWidth);
    blankAll(realAmounts, kAmountWidth);
    setEndOfRecord();
}

QByteArray RecipeRecord::trimmedCode() const { return trimBlanks(code); }

float RecipeRecord::nominalValue(int line) const { return float(leadingValue(nominalAmounts[lineIndex(line)])); }

float RecipeRecord::realValue(int line) const { return float(leadingValue(realAmounts[lineIndex(line)])); }

int16_t RecipeRecord::preferredPair(int line) const {
    const int i = lineIndex(line);
    return int16_t(leadingValue(preferredPairs.mid(i, 1)));
}

}  // namespace qv
