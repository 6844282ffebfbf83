/*
 * Gives access to fixed-length raw bottle records, one at a time through the buffer or all
 * together as a list. Both paths first bring a short file up to 180 records, so even a read may
 * write to the file.
 */
#include "store/BottleFile.h"

#include "platform/DataRoot.h"
#include "store/RecordBytes.h"
#include "store/RecordFile.h"

namespace qv {

// A longer input is cut to 80 bytes and a shorter one padded with blanks, so the fixed field
// offsets are in range for a record built here.
BottleRecord::BottleRecord(QByteArrayView raw) : bytes(raw.first(std::min<qsizetype>(raw.size(), kLength)).toByteArray()) {
    if (bytes.size() < kLength) bytes.append(kLength - bytes.size(), ' ');
}

QByteArray BottleRecord::preparedAt() const { return bytes::textAt(bytes, kPreparedAtOffset, kPreparedAtWidth); }

void BottleRecord::setPreparedAt(QByteArrayView text) { bytes::putText(bytes, kPreparedAtOffset, kPreparedAtWidth, text); }

BottleFile::BottleFile(const DataRoot& root) : root_(root) {}

void BottleFile::accessBottleFile(int16_t mode, int16_t recNo, int16_t unused) {
    Q_UNUSED(unused);
    if (mode != 1) return;
    bottleBuffer = BottleRecord();
    RecordFile f(root_.map(systemPath()), BottleRecord::kLength);
    const int64_t count = f.count();
    for (int64_t n = count + 1; n <= kBottles; ++n) f.write(n, BottleRecord().bytes);
    if (recNo > 0) bottleBuffer = BottleRecord(f.read(recNo));
    f.close();
}

std::vector<BottleRecord> BottleFile::readRecords() {
    RecordFile f(root_.map(systemPath()), BottleRecord::kLength);
    const int64_t count = f.count();
    for (int64_t n = count + 1; n <= kBottles; ++n) f.write(n, BottleRecord().bytes);
    const QByteArray all = f.readAll();
    f.close();
    // The records a mode 1 read finds a byte of; a short last one is padded.
    const int64_t held = (int64_t(all.size()) + BottleRecord::kLength - 1) / BottleRecord::kLength;
    // The count is rounded up to include a partial record: 14,450 bytes give 181, the last built
    // from 50 bytes and padded by the constructor.
    std::vector<BottleRecord> out;
    out.reserve(size_t(held));
    for (int64_t n = 0; n < held; ++n)
        out.emplace_back(QByteArrayView(all).sliced(n * BottleRecord::kLength).first(
            std::min<qsizetype>(BottleRecord::kLength, all.size() - n * BottleRecord::kLength)));
    return out;
}

}  // namespace qv
