/*
 * Moves label layouts of 120 bytes between the layout file and the labelLayout buffer. Each call
 * opens the file, fills it up when it is short, carries out the one mode asked for and closes it
 * again.
 */
#include "store/LabelLayoutFile.h"

#include "platform/DataRoot.h"
#include "platform/FileError.h"
#include "store/RecordBytes.h"
#include "store/RecordFile.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace qv {
namespace {

int offsetOf(int k) {
    if (k < 1 || k > LabelLayoutRecord::kElements) throw std::out_of_range("label layout element outside 1..60");
    // Element 1 starts at byte 0 and element 60 at byte 118, the last two bytes of the record.
    return 2 * (k - 1);
}

}  // namespace

LabelLayoutRecord::LabelLayoutRecord(QByteArrayView raw) : bytes(raw.first(std::min<qsizetype>(raw.size(), kLength)).toByteArray()) {
    // Missing elements become 0, which means not printed.
    if (bytes.size() < kLength) bytes.append(kLength - bytes.size(), '\0');
}

int16_t LabelLayoutRecord::element(int k) const { return bytes::int16At(bytes, offsetOf(k)); }

void LabelLayoutRecord::setElement(int k, int16_t value) { bytes::putInt16(bytes, offsetOf(k), value); }

LabelLayoutFile::LabelLayoutFile(const DataRoot& root) : root_(root) {}

void LabelLayoutFile::accessLabelLayoutFile(int16_t mode, int16_t& recNo, const QByteArray& fileName) {
    if (recNo <= 0) return;
    const QByteArray name = bytes::trimBlanks(fileName);
    if (name.compare(kFileName, Qt::CaseInsensitive) != 0)
        throw FileError(QStringLiteral("%1 is not the label layout file").arg(QString::fromLatin1(fileName)));
    RecordFile f(root_.map(QStringLiteral("c:\\kvrsexe\\data\\") + QString::fromLatin1(kFileName)), LabelLayoutRecord::kLength);
    const int64_t count = f.count();
    // With 4 records found, records 5..12 are written; a file of 6..11 is left as it is. This runs
    // in every mode, so reading a record just filled in gives back what labelLayout held.
    if (count < kMinimumRecords)
        for (int64_t n = count + 1; n <= kPaddedRecords; ++n) f.write(n, labelLayout.bytes);
    if (mode == 0) {
        recNo = int16_t(std::min<int64_t>(count, std::numeric_limits<int16_t>::max()));
    } else if (mode == 1) {
        labelLayout = LabelLayoutRecord(f.read(recNo, '\0'));
    } else if (mode == 2) {
        f.write(recNo, labelLayout.bytes, '\0');
    }
    f.close();
}

}  // namespace qv
