#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>

namespace qv {

class DataRoot;

// One page (grid column) of the manual test panel, 364 bytes of 32-bit floats:
// 45 dispensed values, 45 result values and the test value. Moved as raw bytes.
class TestPanelRecord {
public:
    static constexpr int kLength = 364;
    static constexpr int kRows = 45;

    TestPanelRecord() : bytes(kLength, '\0') {}
    explicit TestPanelRecord(QByteArrayView raw);

    QByteArray bytes;

    // Rows r = 1..45 (throws std::out_of_range otherwise).
    float dispensedValue(int r) const;
    float resultValue(int r) const;
    float testValue() const;
    void setDispensedValue(int r, float v);
    void setResultValue(int r, float v);
    void setTestValue(float v);
};

// The test panel file W4545.DAT, record = page 1..4.
class TestPanelFile {
public:
    explicit TestPanelFile(const DataRoot& root);

    TestPanelRecord testPanelBuffer;

    // Mode 0: recNo := count. 1: read record recNo (0 or below or past the
    // end: all zeros). 2 (recNo > 0): write the buffer as record recNo,
    // extending the file. File errors throw.
    void accessTestPanelBlock(int16_t mode, int16_t& recNo);

    static QString systemPath() { return QStringLiteral("C:\\KVRSEXE\\QVDAT\\W4545.DAT"); }

private:
    const DataRoot& root_;
};

}  // namespace qv
