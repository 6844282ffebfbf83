/*
 * Converts a dispensing result between its 640 bytes and its separate fields. assign and encode
 * each walk the fields in the order of the layout, with no stored offsets, so a change of width or
 * order must be made in both or every later field shifts. decode is assign on a new record.
 */
#include "store/LineRecord.h"

#include "platform/Values.h"

#include <QtEndian>
#include <cstring>

namespace qv {
namespace {

constexpr int kIngredientWidth = 20, kAmountWidth = 10;

}  // namespace

LineRecord::LineRecord()
    : code(30, ' '),
      material(30, ' '),
      units(kLines, ' '),
      kinds(kLines, ' '),
      liquorRatio(3, ' '),
      fabricWeight(5, ' '),
      totalBath(7, ' '),
      technician(20, ' '),
      year(4, ' '),
      month(2, ' '),
      day(2, ' '),
      hour(2, ' '),
      minute(2, ' '),
      priceCopy(15, ' '),
      price(6, ' '),
      endOfRecord("\r\n") {
    for (auto& f : ingredientCodes) f = QByteArray(kIngredientWidth, ' ');
    for (auto& f : amounts) f = QByteArray(kAmountWidth, ' ');
}

LineRecord LineRecord::decode(QByteArrayView bytes) {
    // Skips the blank fill of the default constructor, since assign sets every field.
    LineRecord r{Unfilled{}};
    r.assign(bytes);
    return r;
}

void LineRecord::assign(QByteArrayView bytes) {
    // Declared outside the if because bytes may point into it for the rest of the method.
    QByteArray padded;
    if (bytes.size() < kLength) {
        padded = fitField(bytes, kLength);
        bytes = padded;
    }
    const char* b = bytes.data();
    int pos = 0;
    // Same-size text is copied over the field's own storage.
    auto take = [&](QByteArray& f, int width) {
        f.resize(width);
        std::memcpy(f.data(), b + pos, size_t(width));
        pos += width;
    };
    take(code, 30);
    take(material, 30);
    for (auto& f : ingredientCodes) take(f, kIngredientWidth);
    for (auto& f : amounts) take(f, kAmountWidth);
    take(units, kLines);
    // The fields before this take 30 + 30 + 300 + 150 + 15 = 525 bytes, so the numbers start at an
    // odd offset and are read bytewise from b + pos, not through an int16_t pointer.
    for (auto& v : bottles) {
        v = qFromLittleEndian<qint16>(b + pos);
        pos += 2;
    }
    take(kinds, kLines);
    take(liquorRatio, 3);
    take(fabricWeight, 5);
    take(totalBath, 7);
    take(technician, 20);
    take(year, 4);
    take(month, 2);
    take(day, 2);
    take(hour, 2);
    take(minute, 2);
    take(priceCopy, 15);
    take(price, 6);
    take(endOfRecord, 2);
}

QByteArray LineRecord::encode() const {
    QByteArray out;
    out.reserve(kLength);
    out += fitField(code, 30);
    out += fitField(material, 30);
    for (const auto& f : ingredientCodes) out += fitField(f, kIngredientWidth);
    for (const auto& f : amounts) out += fitField(f, kAmountWidth);
    out += fitField(units, kLines);
    // The low byte goes first whatever the machine's own order: bottle 258 is stored as bytes 2,
    // 1.
    for (int16_t v : bottles) {
        char le[2];
        qToLittleEndian<qint16>(v, le);
        out.append(le, 2);
    }
    out += fitField(kinds, kLines);
    out += fitField(liquorRatio, 3);
    out += fitField(fabricWeight, 5);
    out += fitField(totalBath, 7);
    out += fitField(technician, 20);
    out += fitField(year, 4);
    out += fitField(month, 2);
    out += fitField(day, 2);
    out += fitField(hour, 2);
    out += fitField(minute, 2);
    out += fitField(priceCopy, 15);
    out += fitField(price, 6);
    // Written as held, not forced to CR LF: a record decoded with other bytes here keeps them
    // until setEndOfRecord is called.
    out += fitField(endOfRecord, 2);
    return out;
}

}  // namespace qv
