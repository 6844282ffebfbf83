#pragma once

#include "store/Cells.h"

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

// The PLC frame protocol: request frames, item encoding and decoding, and the
// check of a reply's framing. Pure functions; the link sends and waits.
namespace qv {

constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;

// One exchange's values: element 0 holds the COM port in use, 1..n the items.
using PlcBuffer = Cells<int32_t, 100>;

// The 4-digit address field of D register `reg` (0x1C00 + 2 x reg, upper-case
// hexadecimal); empty outside 0..8191.
void plcDDD(int16_t reg, QByteArray& addressText);
QByteArray plcDDD(int16_t reg);

// Length field: 4 x count in hexadecimal, a single digit padded to two.
QByteArray lengthField(int count);

// Sum of the character codes of `body` plus 3 (ETX), modulo 256, as two
// upper-case hexadecimal digits.
QByteArray frameChecksum(QByteArrayView body);

// STX, "00", command, address, length, data, ETX, checksum.
QByteArray requestFrame(QByteArrayView commandText, int16_t firstRegister, int16_t count, QByteArrayView data);

// Characters of a complete reply: 10 for a write, 10 + 8 x count for a read.
int expectedReplyLength(QByteArrayView commandText, int count);

// An item as 8 hexadecimal digits: its four bytes from the least significant
// up, high digit first (2350 -> "2E090000", -1 -> "FFFFFFFF").
QByteArray encodeItem(int32_t value);
// Item i (from 1) of a reply, read by character position (8i .. 8i+7, from 1).
// The high digit of the top byte is not read; missing characters drop out of
// the number, so an item of which nothing arrived gives -268,435,455.
int32_t decodeItem(QByteArrayView reply, int i);

// Mode 0 encodes buffer(1..count) into dataText; mode 1 decodes dataText into
// buffer(1..count). Nothing happens unless 0 < count < 256.
void KPLCss(int16_t mode, int16_t count, PlcBuffer& buffer, QByteArray& scratch, QByteArray& dataText);

// Why a reply was not taken.
enum class ReplyFault {
    None,
    Missing,      // nothing arrived
    WrongLength,  // not the expected number of characters
    NoStx,        // does not start with STX
    NoEtx,        // no ETX before the checksum
    BadChecksum,
};
const char* replyFaultName(ReplyFault f);

// A reply is taken only when it has the expected length, STX first, ETX before
// the two checksum characters and the checksum of the request's rule over the
// characters between STX and ETX.
ReplyFault checkReply(QByteArrayView reply, int expectedLength);

}  // namespace qv
