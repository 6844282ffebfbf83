#include "platform/Values.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <QVarLengthArray>
#include <algorithm>
#include <string>
#include <string_view>

namespace qv {

double leadingValue(QByteArrayView field, int k) {
    if (k < 0) k = 0;
    if (field.size() > k) field = field.first(k);
    return leadingValue(field);
}

namespace {

struct Scan {
    double value = 0.0;
    qsizetype end = 0;  // first character after the number
    bool digits = false;
};

template <class C>
bool isBlank(C c) {
    return c == C(' ') || c == C('\t');
}
template <class C>
bool isDigit(C c) {
    return c >= C('0') && c <= C('9');
}

// Blanks, an optional sign, digits and one decimal point; nothing else. C is
// a byte or a UTF-16 unit: only ASCII characters take part in a number.
template <class C>
Scan scanLeading(const C* field, qsizetype n) {
    Scan out;
    qsizetype i = 0;
    while (i < n && isBlank(field[i])) ++i;
    // One sign; the conversion below takes a minus only.
    const bool plus = i < n && field[i] == C('+');
    if (plus) ++i;
    const qsizetype start = i;
    if (!plus && i < n && field[i] == C('-')) ++i;
    while (i < n && isDigit(field[i])) {
        ++i;
        out.digits = true;
    }
    if (i < n && field[i] == C('.')) {
        ++i;
        while (i < n && isDigit(field[i])) {
            ++i;
            out.digits = true;
        }
    }
    out.end = i;
    if (!out.digits) return out;
    // Reading ends here: an exponent, a second point or any other character
    // is not part of the number ("1e3" reads 1, "1.2.3" reads 1.2).
    double v = 0.0;
    std::from_chars_result r;
    if constexpr (sizeof(C) == 1) {
        r = std::from_chars(reinterpret_cast<const char*>(field) + start, reinterpret_cast<const char*>(field) + i, v);
    } else {
        QVarLengthArray<char, 64> ascii(i - start);
        for (qsizetype k = start; k < i; ++k) ascii[k - start] = char(field[k]);
        r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
    }
    if (r.ec != std::errc() || !std::isfinite(v)) return out;  // more digits than a double holds, or below its smallest value
    out.value = v == 0.0 ? 0.0 : v;  // no negative zero
    return out;
}

Scan scanLeading(QByteArrayView field) {
    return scanLeading(reinterpret_cast<const unsigned char*>(field.data()), field.size());
}

}  // namespace

double leadingValue(QByteArrayView field) { return scanLeading(field).value; }

double leadingValue(QStringView text) { return scanLeading(text.utf16(), text.size()).value; }

bool isPlainNumber(QByteArrayView text) {
    const Scan s = scanLeading(text);
    if (!s.digits) return false;
    for (qsizetype i = s.end; i < text.size(); ++i)
        if (!isBlank(text[i])) return false;
    return true;
}

double roundHalfEven(double v) {
    if (!std::isfinite(v)) return v;
    // The default rounding mode rounds halves to even; this program never changes it.
    const double r = std::nearbyint(v);
    return r == 0.0 && v != 0.0 ? 0.0 : r;  // no negative zero from a negative fraction
}

template <typename T>
static std::optional<T> tryWhole(double v) {
    if (!std::isfinite(v)) return std::nullopt;
    const double r = roundHalfEven(v);
    if (r < double(std::numeric_limits<T>::min()) || r > double(std::numeric_limits<T>::max())) return std::nullopt;
    return T(r);
}

std::optional<int16_t> tryInt16(double v) { return tryWhole<int16_t>(v); }
std::optional<int32_t> tryInt32(double v) { return tryWhole<int32_t>(v); }

int16_t toInt16(double v) {
    auto r = tryInt16(v);
    if (!r) throw ValueRangeError("value out of 16-bit range: " + std::to_string(v));
    return *r;
}

int32_t toInt32(double v) {
    auto r = tryInt32(v);
    if (!r) throw ValueRangeError("value out of 32-bit range: " + std::to_string(v));
    return *r;
}

int16_t toInt16Or(double v, int16_t fallback) { return tryInt16(v).value_or(fallback); }
int32_t toInt32Or(double v, int32_t fallback) { return tryInt32(v).value_or(fallback); }

namespace {

// Digits of |value| as a decimal string "123.456" (no sign, no exponent).
// The plain decimal form of |value| ("1234.5", "0.1"): the shortest that
// reads back as the value, as a double or as a float. Returns its length.
size_t plainDecimal(double value, bool shortestFloat, char (&buf)[512]) {
    std::to_chars_result r;
    if (shortestFloat)
        r = std::to_chars(buf, buf + sizeof buf, float(std::fabs(value)), std::chars_format::fixed);
    else
        r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    return size_t(r.ptr - buf);
}

// Lays a plain decimal out on a picture ("##0.00"): rounded to the picture's
// decimals with halves away from zero, leading zeros beyond the picture's
// mandatory digits dropped, trailing decimals beyond its last 0 dropped.
// Drawn on every tick for many captions, so it works in one buffer.
QByteArray formatWith(std::string_view absDecimal, bool negative, QByteArrayView pattern) {
    const qsizetype dot = pattern.indexOf('.');
    const QByteArrayView intPat = dot < 0 ? pattern : pattern.first(dot);
    const QByteArrayView fracPat = dot < 0 ? QByteArrayView() : pattern.sliced(dot + 1);
    const size_t places = size_t(fracPat.size());
    size_t minInt = 0;
    for (char c : intPat)
        if (c == '0') ++minInt;
    size_t mandatoryFrac = 0;
    for (size_t i = 0; i < places; ++i)
        if (fracPat[qsizetype(i)] == '0') mandatoryFrac = i + 1;

    const size_t point = absDecimal.find('.');
    const std::string_view intPart = point == std::string_view::npos ? absDecimal : absDecimal.substr(0, point);
    const std::string_view frac = point == std::string_view::npos ? std::string_view() : absDecimal.substr(point + 1);

    // digits[1..] holds the integer digits and `places` decimals; digits[0]
    // takes a carry out of the first digit.
    QVarLengthArray<char, 128> digits(qsizetype(intPart.size() + places + 1));
    char* d = digits.data();
    d[0] = '0';
    std::copy(intPart.begin(), intPart.end(), d + 1);
    for (size_t i = 0; i < places; ++i) d[1 + intPart.size() + i] = i < frac.size() ? frac[i] : '0';
    const size_t n = intPart.size() + places + 1;
    if (frac.size() > places && frac[places] >= '5') {
        size_t i = n - 1;
        while (d[i] == '9') d[i--] = '0';
        ++d[i];
    }
    const size_t intEnd = n - places;  // the integer digits are d[0..intEnd)
    size_t lead = 0;
    while (lead < intEnd && d[lead] == '0') ++lead;
    const size_t intDigits = intEnd - lead;
    const size_t pad = intDigits < minInt ? minInt - intDigits : 0;
    size_t fracDigits = places;
    while (fracDigits > mandatoryFrac && d[intEnd + fracDigits - 1] == '0') --fracDigits;
    bool zero = true;
    for (size_t i = lead; i < intEnd + fracDigits && zero; ++i) zero = d[i] == '0';

    QByteArray out;
    out.reserve(qsizetype(1 + pad + intDigits + 1 + fracDigits));
    if (negative && !zero) out.append('-');
    out.append(qsizetype(pad), '0');
    out.append(d + lead, qsizetype(intDigits));
    if (dot >= 0) {
        out.append('.');
        out.append(d + intEnd, qsizetype(fracDigits));
    }
    return out;
}

}  // namespace

QByteArray formatPicture(double value, QByteArrayView pattern) {
    if (!std::isfinite(value)) value = 0.0;
    char buf[512];
    return formatWith(std::string_view(buf, plainDecimal(value, false, buf)), value < 0, pattern);
}

QByteArray formatPicture(float value, QByteArrayView pattern) {
    if (!std::isfinite(value)) value = 0.0f;
    char buf[512];
    return formatWith(std::string_view(buf, plainDecimal(value, true, buf)), value < 0, pattern);
}

QByteArray fitField(QByteArrayView text, int width) {
    if (width <= 0) return QByteArray();
    QByteArray out = text.first(std::min<qsizetype>(text.size(), width)).toByteArray();
    if (out.size() < width) out.append(width - out.size(), ' ');
    return out;
}

int64_t roundedRecordCount(int64_t length, int recordLength) {
    if (recordLength <= 0 || length <= 0) return 0;
    int64_t q = length / recordLength;
    const int64_t r2 = (length % recordLength) * 2;
    if (r2 > recordLength || (r2 == recordLength && (q % 2) == 1)) ++q;
    return q;
}

}  // namespace qv
