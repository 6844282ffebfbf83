#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace qv {

class DataRoot;

// The valve calibration of one bottle, 10 bytes.
struct BottleCalRecord {
    static constexpr int kLength = 10;

    int16_t calibrationSeconds = 0;  // seconds of the calibration run
    float calibrationGrams = 0.0f;   // grams delivered in that time
    QByteArray spare = "    ";

    // What a new calibration file holds for every bottle.
    static BottleCalRecord factoryDefault() { return {10, 58.0f, "    "}; }

    QByteArray toBytes() const;
    static BottleCalRecord fromBytes(QByteArrayView record);
    bool operator==(const BottleCalRecord&) const = default;
};

// The per-bottle calibration file W190.DAT, record = bottle 1..190.
class BottleCalFile {
public:
    static constexpr int kRecords = 190;

    explicit BottleCalFile(const DataRoot& root);

    BottleCalRecord bottleCalBuffer;

    // An empty file is first given 190 records of 10 s, 58.0 g and 4 blanks
    // (bottleCalBuffer is kept). Mode 0: recNo := count. 1: read record recNo
    // (0 or below or past the end gives a blank record: 0 s, 0 g). 2 (recNo >
    // 0): write bottleCalBuffer as record recNo. File errors throw.
    void accessBottleCalFile(int16_t mode, int16_t& recNo);

    static QString systemPath() { return QStringLiteral("C:\\KVRSEXE\\QVDAT\\W190.DAT"); }

private:
    const DataRoot& root_;
};

}  // namespace qv
