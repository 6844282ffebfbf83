#pragma once

#include <QString>
#include <cstdint>

namespace qv {

class Clock;
class DataRoot;
struct DateParts;

// The day's minute map C:\qvdate\YR<yyyymm>.<dd>: 1,440 one-character records,
// record = hour x 60 + minute, one state character of the main screen each.
class MinuteMap {
public:
    static constexpr int kRecords = 1440;

    MinuteMap(const DataRoot& root, const Clock& clock);

    char minuteMapBuffer = ' ';

    // Mode 0: recNo := count. 1: read record recNo (0 or below, or past the
    // end, gives a blank). 2 (recNo > 0): write minuteMapBuffer as record
    // recNo; an empty file first gets 1,440 blank records. A file that held
    // no record is removed again unless the mode was 2. File errors throw.
    void accessMinuteMap(int16_t mode, int16_t& recNo);

    static QString systemPath(const DateParts& day);

private:
    const DataRoot& root_;
    const Clock& clock_;
};

}  // namespace qv
