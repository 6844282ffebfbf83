#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace qv {

class Clock;
class DataRoot;

// The balance logs C:\KVRSEXE\PLC\TWTW<nn>.DAT of the calibration and check
// screens: 30-character text records. Characters 1-12 of logs 1..6, 10 and 12
// hold the time of writing, yyyymmddhhnn; the other columns belong to the
// screens that write them (log 0: calibration interval per balance; 1..6:
// calibrations of balances 1..6; 10: repeat tests; 11: their cup weights;
// 12: automatic balance checks, in the form of log 10).
class BalanceLogs {
public:
    static constexpr int kLength = 30;
    static constexpr int16_t kAutomaticCheckLog = 12;

    BalanceLogs(const DataRoot& root, const Clock& clock);

    QByteArray balanceLogBuffer = QByteArray(kLength, ' ');

    // Mode 0: recNo := count. 1: read record recNo; 30 blanks when recNo is
    // 0 or below, above the count, or the log is empty. 2: stamp characters
    // 1-12 for logs 1..6, 10 and 12, then write record recNo, where 0 means
    // append (recNo := count + 1). 3: delete the log. A log left empty is
    // removed. A log number outside 0..99 and file errors throw FileError.
    void accessBalanceLog(int16_t mode, int32_t& recNo, int16_t fileNo);

    static bool isStamped(int16_t fileNo);
    static QString systemPath(int fileNo);

private:
    const DataRoot& root_;
    const Clock& clock_;
};

}  // namespace qv
