#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

namespace qv::bytes {

// Fields of a fixed record, at byte offsets from 0: little-endian 16/32-bit
// integers, IEEE 32-bit floats and fixed-width 8-bit text. A field that runs
// past the end of the record is a programming fault and throws std::out_of_range.

int16_t int16At(QByteArrayView record, int offset);
int32_t int32At(QByteArrayView record, int offset);
float floatAt(QByteArrayView record, int offset);
QByteArray textAt(QByteArrayView record, int offset, int width);

void putInt16(QByteArray& record, int offset, int16_t value);
void putInt32(QByteArray& record, int offset, int32_t value);
void putFloat(QByteArray& record, int offset, float value);
// Left-aligned, blank-padded, cut to the width.
void putText(QByteArray& record, int offset, int width, QByteArrayView text);

// Text with the blanks (only spaces) at both ends removed.
QByteArray trimBlanks(QByteArrayView text);

}  // namespace qv::bytes
