/*
 * Reads and writes numbered balance log files of fixed-length records through balanceLogBuffer,
 * with the mode choosing between count, read, write and delete. Some file numbers get a time stamp
 * over the start of each record written.
 */
#include "store/BalanceLogs.h"

#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "platform/Values.h"
#include "store/FileNameFields.h"
#include "store/RecordFile.h"
#include "store/Stamps.h"

#include <limits>

namespace qv {

BalanceLogs::BalanceLogs(const DataRoot& root, const Clock& clock) : root_(root), clock_(clock) {}

bool BalanceLogs::isStamped(int16_t fileNo) { return (fileNo >= 1 && fileNo <= 6) || fileNo == 10 || fileNo == 12; }

QString BalanceLogs::systemPath(int fileNo) {
    return QStringLiteral("C:\\KVRSEXE\\PLC\\TWTW") + QString::fromLatin1(digitsField(fileNo, 2, 0, 99, "balance log")) +
           QStringLiteral(".DAT");
}

void BalanceLogs::accessBalanceLog(int16_t mode, int32_t& recNo, int16_t fileNo) {
    const QString path = root_.map(systemPath(fileNo));
    if (mode == 1) balanceLogBuffer = QByteArray(kLength, ' ');
    bool written = false;
    int64_t count = 0;
    {
        RecordFile f(path, kLength);
        count = f.count();
        switch (mode) {
        case 0:
            recNo = int32_t(std::min<int64_t>(count, std::numeric_limits<int32_t>::max()));
            break;
        case 1:
            if (recNo > 0 && recNo <= count) balanceLogBuffer = f.read(recNo);
            break;
        case 2:
            balanceLogBuffer = fitField(balanceLogBuffer, kLength);
            // Done after fitting the length, and it overwrites whatever the caller had in the
            // first 12 bytes.
            if (isStamped(fileNo)) balanceLogBuffer.replace(0, 12, minuteStamp(clock_.parts()));
            // Zero asks for an append and hands back the new number: with 7 records recNo becomes
            // 8. A negative number writes nothing.
            if (recNo == 0) recNo = int32_t(count + 1);
            if (recNo > 0) {
                f.write(recNo, balanceLogBuffer);
                written = true;
            }
            break;
        default:
            break;
        }
        f.close();
    }
    // count dates from before the write, so written is what keeps a file that has just received
    // its first record from being removed as empty.
    if (mode == 3 || (count == 0 && !written)) removeFile(path);
}

}  // namespace qv
