#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace qv {

class Clock;
class DataRoot;

// One out-of-tolerance dose, 59 bytes.
struct AnomalyRecord {
    static constexpr int kLength = 59;

    QByteArray ingredientCode = QByteArray(12, ' ');
    int16_t bottle = 0;
    QByteArray kind = " ";     // "D" or "A"
    QByteArray balance = " ";  // balance number as one character
    QByteArray valve = " ";    // valve output as one character
    float target = 0;          // g
    int16_t shots = 0;
    float deviationGrams = 0;    // target minus dispensed
    float deviationPercent = 0;  // of the target
    QByteArray stamp = QByteArray(12, ' ');  // "dd  hh:mm:ss", set on append
    float spareFloat = 0;                    // not filled by any writer
    float startReading = 0;
    float balanceReading = 0;
    QByteArray spareText = QByteArray(4, ' ');

    QByteArray toBytes() const;
    static AnomalyRecord fromBytes(QByteArrayView record);
    bool operator==(const AnomalyRecord&) const = default;
};

// The yearly anomaly log c:\kvrsexe\dat\D<yyyy>.dat of the current year.
class AnomalyLog {
public:
    static constexpr int kMaxRecords = 30000;

    AnomalyLog(const DataRoot& root, const Clock& clock);

    AnomalyRecord anomalyBuffer;

    // Mode 0: recNo := count. 1: read record recNo (0 or below, or past the
    // end, gives a blank record). 2: stamp anomalyBuffer and append it as
    // record count + 1 (recNo unchanged); a log already holding more than
    // 30,000 records is first kept as its ".old" copy and the append starts a
    // new log. 3: delete the year's log. File errors throw.
    void accessAnomalyLog(int16_t mode, int32_t& recNo);

    static QString systemPath(int year);

private:
    const DataRoot& root_;
    const Clock& clock_;
};

}  // namespace qv
