/*
 * Moves test panel pages between the file and testPanelBuffer, and reads or writes single floats
 * at fixed offsets in the raw bytes. To change one value, read the page with mode 1, set the value
 * in the buffer and write it back with mode 2, since a write replaces the whole record.
 */
#include "store/TestPanelFile.h"

#include "platform/DataRoot.h"
#include "store/RecordBytes.h"
#include "store/RecordFile.h"

#include <limits>
#include <stdexcept>

namespace qv {
namespace {

// Row 45 of the results lies at 180 + 4 x 44 = 356, the last float before the test value at 360.
int rowOffset(int base, int r) {
    if (r < 1 || r > TestPanelRecord::kRows) throw std::out_of_range("test panel row outside 1..45");
    return base + 4 * (r - 1);
}

constexpr int kDispensed = 0, kResults = 180, kTestValue = 360;

}  // namespace

// Cuts or pads to exactly kLength, so that the fixed offsets stay inside the bytes.
TestPanelRecord::TestPanelRecord(QByteArrayView raw) : bytes(raw.first(std::min<qsizetype>(raw.size(), kLength)).toByteArray()) {
    if (bytes.size() < kLength) bytes.append(kLength - bytes.size(), '\0');
}

float TestPanelRecord::dispensedValue(int r) const { return bytes::floatAt(bytes, rowOffset(kDispensed, r)); }
float TestPanelRecord::resultValue(int r) const { return bytes::floatAt(bytes, rowOffset(kResults, r)); }
float TestPanelRecord::testValue() const { return bytes::floatAt(bytes, kTestValue); }
void TestPanelRecord::setDispensedValue(int r, float v) { bytes::putFloat(bytes, rowOffset(kDispensed, r), v); }
void TestPanelRecord::setResultValue(int r, float v) { bytes::putFloat(bytes, rowOffset(kResults, r), v); }
void TestPanelRecord::setTestValue(float v) { bytes::putFloat(bytes, kTestValue, v); }

TestPanelFile::TestPanelFile(const DataRoot& root) : root_(root) {}

void TestPanelFile::accessTestPanelBlock(int16_t mode, int16_t& recNo) {
    // Cleared before the file is opened, so a missing record or a file error cannot leave the
    // previous page in the buffer.
    if (mode == 1) testPanelBuffer = TestPanelRecord();
    RecordFile f(root_.map(systemPath()), TestPanelRecord::kLength);
    const int64_t count = f.count();
    switch (mode) {
    case 0:
        // Capped at 32767, the most that recNo can hold.
        recNo = int16_t(std::min<int64_t>(count, std::numeric_limits<int16_t>::max()));
        break;
    case 1:
        if (recNo > 0 && recNo <= count) testPanelBuffer = TestPanelRecord(f.read(recNo, '\0'));
        break;
    case 2:
        if (recNo > 0) f.write(recNo, testPanelBuffer.bytes, '\0');
        break;
    default:
        break;
    }
    f.close();
}

}  // namespace qv
