#include "platform/Values.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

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

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Blanks, an optional sign, digits and one decimal point; nothing else.
Scan scanLeading(QByteArrayView field) {
    Scan out;
    qsizetype i = 0;
    const qsizetype n = field.size();
    while (i < n && isBlank(field[i])) ++i;
    std::string num;
    if (i < n && (field[i] == '+' || field[i] == '-')) {
        if (field[i] == '-') num += '-';
        ++i;
    }
    while (i < n && isDigit(field[i])) {
        num += field[i++];
        out.digits = true;
    }
    if (i < n && field[i] == '.') {
        num += '.';
        ++i;
        while (i < n && isDigit(field[i])) {
            num += field[i++];
            out.digits = true;
        }
    }
    out.end = i;
    if (!out.digits) return out;
    // Reading ends here: an exponent, a second point or any other character
    // is not part of the number ("1e3" reads 1, "1.2.3" reads 1.2).
    double v = 0.0;
    const auto r = std::from_chars(num.data(), num.data() + num.size(), v);
    if (r.ec != std::errc() || !std::isfinite(v)) return out;  // more digits than a double holds, or below its smallest value
    out.value = v == 0.0 ? 0.0 : v;                           // no negative zero
    return out;
}

}  // namespace

double leadingValue(QByteArrayView field) { return scanLeading(field).value; }

bool isPlainNumber(QByteArrayView text) {
    const Scan s = scanLeading(text);
    if (!s.digits) return false;
    for (qsizetype i = s.end; i < text.size(); ++i)
        if (!isBlank(text[i])) return false;
    return true;
}

double roundHalfEven(double v) {
    if (!std::isfinite(v)) return v;
    const double f = std::floor(v);
    const double d = v - f;
    if (d > 0.5) return f + 1.0;
    if (d < 0.5) return f;
    return std::fmod(f, 2.0) == 0.0 ? f : f + 1.0;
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
std::string plainDecimal(double value, bool shortestFloat) {
    char buf[512];
    std::to_chars_result r;
    if (shortestFloat)
        r = std::to_chars(buf, buf + sizeof buf, float(std::fabs(value)), std::chars_format::fixed);
    else
        r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

// Rounds a plain decimal string to `places` decimals, halves away from zero.
std::string roundDecimal(const std::string& s, int places) {
    std::string intPart = s, frac;
    const auto dot = s.find('.');
    if (dot != std::string::npos) {
        intPart = s.substr(0, dot);
        frac = s.substr(dot + 1);
    }
    bool up = frac.size() > size_t(places) && frac[places] >= '5';
    frac.resize(places, '0');
    std::string digits = intPart + frac;
    if (up) {
        int i = int(digits.size()) - 1;
        while (i >= 0) {
            if (digits[i] == '9') {
                digits[i] = '0';
                --i;
            } else {
                ++digits[i];
                break;
            }
        }
        if (i < 0) digits.insert(digits.begin(), '1');
    }
    const size_t intLen = digits.size() - places;
    std::string out = digits.substr(0, intLen);
    if (places > 0) {
        out += '.';
        out += digits.substr(intLen);
    }
    return out;
}

QByteArray formatWith(const std::string& absDecimal, bool negative, QByteArrayView pattern) {
    const qsizetype dot = pattern.indexOf('.');
    const QByteArrayView intPat = dot < 0 ? pattern : pattern.first(dot);
    const QByteArrayView fracPat = dot < 0 ? QByteArrayView() : pattern.sliced(dot + 1);
    const int places = int(fracPat.size());
    int minInt = 0;
    for (char c : intPat)
        if (c == '0') ++minInt;
    int mandatoryFrac = 0;
    for (int i = 0; i < places; ++i)
        if (fracPat[i] == '0') mandatoryFrac = i + 1;

    std::string r = roundDecimal(absDecimal, places);
    std::string ip = r, fp;
    if (places > 0) {
        ip = r.substr(0, r.find('.'));
        fp = r.substr(r.find('.') + 1);
    }
    // Drop leading zeros beyond the pattern's mandatory digits.
    size_t lead = 0;
    while (lead < ip.size() && ip[lead] == '0') ++lead;
    ip = ip.substr(lead);
    if (int(ip.size()) < minInt) ip.insert(0, size_t(minInt) - ip.size(), '0');
    while (int(fp.size()) > mandatoryFrac && !fp.empty() && fp.back() == '0') fp.pop_back();

    bool zero = true;
    for (char c : ip + fp)
        if (c != '0') zero = false;
    std::string out;
    if (negative && !zero) out += '-';
    out += ip;
    if (dot >= 0) out += "." + fp;
    return QByteArray::fromStdString(out);
}

}  // namespace

QByteArray formatPicture(double value, QByteArrayView pattern) {
    if (!std::isfinite(value)) value = 0.0;
    return formatWith(plainDecimal(value, false), value < 0, pattern);
}

QByteArray formatPicture(float value, QByteArrayView pattern) {
    if (!std::isfinite(value)) value = 0.0f;
    return formatWith(plainDecimal(value, true), value < 0, pattern);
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
