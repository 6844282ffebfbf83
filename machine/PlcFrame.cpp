/*
 * Builds the text frames sent to the PLC and checks and decodes what comes back, keeping no state
 * between calls. requestFrame joins the address from plcDDD, the length field and data that KPLCss
 * has encoded, then adds a checksum over the characters between STX and ETX. On the way back
 * checkReply has to pass first, because decodeItem reads by position and reports no error itself.
 */
#include "machine/PlcFrame.h"

#include "plc/RegisterMap.h"

namespace qv {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// Upper-case hexadecimal, at least `minDigits` digits.
QByteArray hexUpper(uint32_t v, int minDigits) {
    char buf[8];
    int n = 0;
    do {
        // Digits come out lowest first and are reversed below; 8 places hold any 32-bit value, and
        // the do-while still gives zero one digit.
        buf[n++] = kDigits[v & 0xF];
        v >>= 4;
    } while (v && n < 8);
    while (n < minDigits) buf[n++] = '0';
    QByteArray s(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i) s[i] = buf[n - 1 - i];
    return s;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Characters from position `pos` (from 1), as many as there are up to `n`.
QByteArrayView mid(QByteArrayView s, int pos, int n) {
    // A start past the end gives an empty view, because sliced must not be handed a range outside
    // the text.
    const qsizetype start = pos - 1;
    if (start < 0 || start >= s.size()) return {};
    return s.sliced(start, qMin<qsizetype>(n, s.size() - start));
}

}  // namespace

void plcDDD(int16_t reg, QByteArray& addressText) {
    if (reg < 0 || reg > reg::kLastRegister) {
        addressText.clear();
        return;
    }
    // D310 gives 0x1C00 + 620 = 0x1E6C, sent as "1E6C"; D8191 gives "5BFE", so four digits are
    // enough.
    addressText = hexUpper(uint32_t(0x1C00 + 2 * reg), 4);
}

QByteArray plcDDD(int16_t reg) {
    QByteArray a;
    plcDDD(reg, a);
    return a;
}

QByteArray lengthField(int count) { return hexUpper(uint32_t(4 * count), 2); }

QByteArray frameChecksum(QByteArrayView body) {
    uint32_t sum = 3;
    for (char c : body) sum += uint8_t(c);
    return hexUpper(sum % 256, 2);
}

QByteArray requestFrame(QByteArrayView commandText, int16_t firstRegister, int16_t count, QByteArrayView data) {
    QByteArray body = QByteArrayLiteral("00");
    body += commandText;
    body += plcDDD(firstRegister);
    body += lengthField(count);
    body += data;
    QByteArray frame(1, kStx);
    frame += body;
    frame += kEtx;
    frame += frameChecksum(body);
    return frame;
}

int expectedReplyLength(QByteArrayView commandText, int count) {
    // Seven characters stand before the first item and three (ETX and checksum) after the last, so
    // a read of one item makes 18.
    return commandText == QByteArrayView("51") ? 10 + 8 * count : 10;
}

QByteArray encodeItem(int32_t value) {
    const uint32_t u = uint32_t(value);
    QByteArray s(8, Qt::Uninitialized);
    for (int k = 0; k < 4; ++k) {
        s[2 * k] = kDigits[(u >> (8 * k + 4)) & 0xF];
        s[2 * k + 1] = kDigits[(u >> (8 * k)) & 0xF];
    }
    return s;
}

int32_t decodeItem(QByteArrayView reply, int i) {
    // "1", the low digit of the top byte, then bytes 2, 1, 0, read as one
    // hexadecimal number up to the first character that is no digit.
    const QByteArrayView parts[] = {mid(reply, 8 * i + 7, 1), mid(reply, 8 * i + 4, 2), mid(reply, 8 * i + 2, 2),
                                    mid(reply, 8 * i, 2)};
    // The leading 1 is worth 268435456 (16 to the 7th) once seven digits have followed, and is
    // subtracted again: "2E090000" is read as 1 0 00 09 2E = 0x1000092E, which gives 2350.
    int64_t v = 1;
    for (QByteArrayView part : parts) {
        for (char c : part) {
            const int d = hexDigit(c);
            if (d < 0) return int32_t(v - 268435456);
            v = v * 16 + d;
        }
    }
    return int32_t(v - 268435456);
}

void KPLCss(int16_t mode, int16_t count, PlcBuffer& buffer, QByteArray& scratch, QByteArray& dataText) {
    if (count <= 0 || count >= 256) return;
    if (mode == 0) {
        dataText.clear();
        for (int i = 1; i <= count; ++i) {
            scratch = encodeItem(buffer[i]);
            dataText += scratch;
        }
    } else if (mode == 1) {
        for (int i = 1; i <= count; ++i) buffer[i] = decodeItem(dataText, i);
    }
}

const char* replyFaultName(ReplyFault f) {
    switch (f) {
    case ReplyFault::None: return "good";
    case ReplyFault::Missing: return "no reply";
    case ReplyFault::WrongLength: return "wrong length";
    case ReplyFault::NoStx: return "no STX";
    case ReplyFault::NoEtx: return "no ETX";
    case ReplyFault::BadChecksum: return "bad checksum";
    }
    return "?";
}

ReplyFault checkReply(QByteArrayView reply, int expectedLength) {
    if (reply.isEmpty()) return ReplyFault::Missing;
    if (reply.size() != expectedLength) return ReplyFault::WrongLength;
    if (reply[0] != kStx) return ReplyFault::NoStx;
    // The length check above guarantees that these positions exist: in 18 characters ETX is at
    // index 15 and the checksum at 16 and 17.
    const qsizetype etx = expectedLength - 3;
    if (reply[etx] != kEtx) return ReplyFault::NoEtx;
    if (frameChecksum(reply.sliced(1, etx - 1)) != reply.sliced(etx + 1, 2)) return ReplyFault::BadChecksum;
    return ReplyFault::None;
}

}  // namespace qv
