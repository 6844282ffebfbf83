#pragma once

#include <QByteArray>
#include <cstdint>
#include <cstring>

namespace qv::test {

// Little-endian bytes written out by hand, to build fixture records field by
// field without the code under test.
inline QByteArray le16(int16_t v) {
    const uint16_t u = uint16_t(v);
    const char b[2] = {char(u & 0xff), char(u >> 8)};
    return QByteArray(b, 2);
}

inline QByteArray le32(int32_t v) {
    const uint32_t u = uint32_t(v);
    const char b[4] = {char(u & 0xff), char((u >> 8) & 0xff), char((u >> 16) & 0xff), char(u >> 24)};
    return QByteArray(b, 4);
}

inline QByteArray leFloat(float f) {
    int32_t bits;
    std::memcpy(&bits, &f, 4);
    return le32(bits);
}

inline QByteArray text(const char* s, int width) {
    QByteArray t(s);
    t = t.left(width);
    return t + QByteArray(width - t.size(), ' ');
}

// Puts `field` at `offset` of `record`.
inline void place(QByteArray& record, int offset, const QByteArray& field) { record.replace(offset, field.size(), field); }

}  // namespace qv::test
