#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace qv {

// A value that does not fit the whole-number type it is converted to.
class ValueRangeError : public std::range_error {
public:
    using std::range_error::range_error;
};

// The number in the leading k characters of a field. The window is cut first,
// then leading blanks are skipped, and an optional sign, digits and one
// decimal point are read; reading stops at the first other character (so an
// exponent, a second point or a hex prefix ends the number). A blank or
// non-numeric field reads as 0.
double leadingValue(QByteArrayView field, int k);
// The same on the whole field.
double leadingValue(QByteArrayView field);
// The same for a text on screen: a character outside ASCII ends the number,
// as its Latin-1 form would.
double leadingValue(QStringView text);
// Whether the whole text, blanks aside, is one number as leadingValue reads
// it (nothing after it); an empty text is none.
bool isPlainNumber(QByteArrayView text);

// Round to the nearest whole number, halves to the even neighbour.
double roundHalfEven(double v);

// Whole-number conversions (halves to even). The checked forms throw
// ValueRangeError; the "Or" forms give the fallback instead.
int16_t toInt16(double v);
int32_t toInt32(double v);
int16_t toInt16Or(double v, int16_t fallback);
int32_t toInt32Or(double v, int32_t fallback);
std::optional<int16_t> tryInt16(double v);
std::optional<int32_t> tryInt32(double v);

// Picture patterns: '0' a digit always shown, '#' a digit shown only when
// significant, '.' the decimal point; the value is rounded to the last place
// (halves away from zero, as the display always did). Examples:
// "0000.00" 12.5 -> "0012.50", "##0.0" 5 -> "5.0", "000000" -5 -> "-000005".
QByteArray formatPicture(double value, QByteArrayView pattern);
// A 32-bit float is formatted from its shortest decimal form, so 0.1f shows as 0.1.
QByteArray formatPicture(float value, QByteArrayView pattern);

// A text put into a fixed-width field: left-aligned, blank-padded, cut on the right.
QByteArray fitField(QByteArrayView text, int width);

// Whole-number record count: length / recordLength rounded, halves to even.
int64_t roundedRecordCount(int64_t length, int recordLength);

}  // namespace qv
