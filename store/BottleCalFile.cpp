/*
 * Keeps one 10-byte calibration record per bottle, converting between the public buffer and its
 * byte layout; each access opens the file, fills it if it is empty, does one operation and closes
 * it.
 */
#include "store/BottleCalFile.h"

#include "platform/DataRoot.h"
#include "store/RecordBytes.h"
#include "store/RecordFile.h"

#include <limits>

namespace qv {

QByteArray BottleCalRecord::toBytes() const {
    QByteArray r(kLength, ' ');
    bytes::putInt16(r, 0, calibrationSeconds);
    bytes::putFloat(r, 2, calibrationGrams);
    bytes::putText(r, 6, 4, spare);
    return r;
}

BottleCalRecord BottleCalRecord::fromBytes(QByteArrayView r) {
    return {bytes::int16At(r, 0), bytes::floatAt(r, 2), bytes::textAt(r, 6, 4)};
}

BottleCalFile::BottleCalFile(const DataRoot& root) : root_(root) {}

void BottleCalFile::accessBottleCalFile(int16_t mode, int16_t& recNo) {
    // Cleared before the file is opened, so a failed open or a record number out of range leaves a
    // blank record and not the previous bottle's.
    if (mode == 1) bottleCalBuffer = BottleCalRecord();
    RecordFile f(root_.map(systemPath()), BottleCalRecord::kLength);
    int64_t count = f.count();
    // Only a wholly empty file is filled: a count of 50 stays 50, while a new file reports 190.
    if (count == 0) {
        const QByteArray def = BottleCalRecord::factoryDefault().toBytes();
        for (int n = 1; n <= kRecords; ++n) f.write(n, def);
        count = kRecords;
    }
    switch (mode) {
    case 0:
        recNo = int16_t(std::min<int64_t>(count, std::numeric_limits<int16_t>::max()));
        break;
    case 1:
        if (recNo > 0 && recNo <= count) bottleCalBuffer = BottleCalRecord::fromBytes(f.read(recNo));
        break;
    case 2:
        if (recNo > 0) f.write(recNo, bottleCalBuffer.toBytes(), '\0');  // records skipped over read as 0
        break;
    default:
        break;
    }
    f.close();
}

}  // namespace qv
