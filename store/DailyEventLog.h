#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace qv {

class Clock;
class DataRoot;
struct DateParts;

// One recipe put into a cup slot, 56 bytes.
struct DailyEventRecord {
    static constexpr int kLength = 56;

    int16_t lineCount = 0;              // lines with a nominal amount above 0
    QByteArray time = "    ";           // "hhmm", set on append
    QByteArray recipeCode = QByteArray(30, ' ');
    QByteArray technician = QByteArray(20, ' ');

    QByteArray toBytes() const;
    static DailyEventRecord fromBytes(QByteArrayView record);
    bool operator==(const DailyEventRecord&) const = default;
};

// The daily log of queued recipes C:\qvdate\NY<yyyymm>.<dd>, a new file each day.
class DailyEventLog {
public:
    DailyEventLog(const DataRoot& root, const Clock& clock);

    DailyEventRecord dailyEventBuffer;

    // Mode 0: recNo := count. 1: read record recNo (0 or below, or past the
    // end, gives a blank record). 2: set the time field of dailyEventBuffer
    // and append it as record count + 1 (recNo unchanged). A file that held
    // no record is removed again unless the mode was 2. File errors throw.
    void accessDailyEventLog(int16_t mode, int16_t& recNo);

    static QString systemPath(const DateParts& day);

private:
    const DataRoot& root_;
    const Clock& clock_;
};

}  // namespace qv
