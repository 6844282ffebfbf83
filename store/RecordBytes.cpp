/*
 * Reads and writes single fields of a raw record held in a byte buffer. Each field access first
 * passes its offset and width to check, then converts between the record's little-endian bytes and
 * the host's own order. The put functions change the caller's buffer in place and never grow it,
 * so the buffer must already have its full length.
 */
#include "store/RecordBytes.h"

#include "platform/Values.h"

#include <QtEndian>
#include <cstring>
#include <stdexcept>
#include <string>

namespace qv::bytes {
namespace {

// A field may end exactly where the record ends: in a 20-byte record a 4-byte field fits at 16,
// but at 17 it throws.
void check(qsizetype size, int offset, int width) {
    if (offset < 0 || width < 0 || offset + width > size)
        throw std::out_of_range("field at " + std::to_string(offset) + " width " + std::to_string(width) +
                                " outside a record of " + std::to_string(size));
}

}  // namespace

int16_t int16At(QByteArrayView record, int offset) {
    check(record.size(), offset, 2);
    return qFromLittleEndian<qint16>(record.data() + offset);
}

int32_t int32At(QByteArrayView record, int offset) {
    check(record.size(), offset, 4);
    return qFromLittleEndian<qint32>(record.data() + offset);
}

float floatAt(QByteArrayView record, int offset) {
    check(record.size(), offset, 4);
    const quint32 bits = qFromLittleEndian<quint32>(record.data() + offset);
    float f;
    // The byte order is settled on the integer; memcpy then moves the bit pattern unchanged,
    // without an aliasing cast.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

QByteArray textAt(QByteArrayView record, int offset, int width) {
    check(record.size(), offset, width);
    return record.sliced(offset, width).toByteArray();
}

void putInt16(QByteArray& record, int offset, int16_t value) {
    check(record.size(), offset, 2);
    qToLittleEndian<qint16>(value, record.data() + offset);
}

void putInt32(QByteArray& record, int offset, int32_t value) {
    check(record.size(), offset, 4);
    qToLittleEndian<qint32>(value, record.data() + offset);
}

void putFloat(QByteArray& record, int offset, float value) {
    check(record.size(), offset, 4);
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    qToLittleEndian<quint32>(bits, record.data() + offset);
}

void putText(QByteArray& record, int offset, int width, QByteArrayView text) {
    check(record.size(), offset, width);
    const QByteArray field = fitField(text, width);
    // Copies width bytes whatever the text's length, so it relies on fitField returning that many.
    std::memcpy(record.data() + offset, field.constData(), size_t(width));
}

QByteArray trimBlanks(QByteArrayView text) {
    // For blank-only text b runs up to e, and the result is empty.
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    return text.sliced(b, e - b).toByteArray();
}

}  // namespace qv::bytes
