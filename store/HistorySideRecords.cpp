#include "store/HistorySideRecords.h"

#include <QtEndian>
#include <bit>
#include <cstdint>

namespace qv {
namespace {

// Floats are moved by their bit pattern, so every value (NaN included) comes
// back exactly as the sibling program wrote it.
template <size_t N>
void readFloats(QByteArrayView b, int pos, std::array<float, N>& out) {
    for (auto& v : out) {
        v = std::bit_cast<float>(qFromLittleEndian<quint32>(b.data() + pos));
        pos += 4;
    }
}

template <size_t N>
void appendFloats(QByteArray& out, const std::array<float, N>& values) {
    for (float v : values) {
        char le[4];
        qToLittleEndian<quint32>(std::bit_cast<quint32>(v), le);
        out.append(le, 4);
    }
}

// Bytes of a record, padded with zeros when short (a whole record is used as it is).
QByteArrayView zeroPadded(QByteArrayView bytes, int length, QByteArray& store) {
    if (bytes.size() >= length) return bytes;
    store = bytes.toByteArray();
    store.append(length - store.size(), '\0');
    return store;
}

}  // namespace

NominalAmountsRecord NominalAmountsRecord::decode(QByteArrayView bytes) {
    NominalAmountsRecord r;
    QByteArray store;
    readFloats(zeroPadded(bytes, kLength, store), 0, r.amounts);
    return r;
}

QByteArray NominalAmountsRecord::encode() const {
    QByteArray out;
    out.reserve(kLength);
    appendFloats(out, amounts);
    return out;
}

WeighResultsRecord WeighResultsRecord::decode(QByteArrayView bytes) {
    WeighResultsRecord r;
    QByteArray store;
    const QByteArrayView b = zeroPadded(bytes, kLength, store);
    readFloats(b, 0, r.targetGramsX100);
    readFloats(b, kLines * 4, r.dispensedGramsX100);
    return r;
}

QByteArray WeighResultsRecord::encode() const {
    QByteArray out;
    out.reserve(kLength);
    appendFloats(out, targetGramsX100);
    appendFloats(out, dispensedGramsX100);
    return out;
}

}  // namespace qv
