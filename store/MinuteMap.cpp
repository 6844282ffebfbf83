/*
 * Reads and writes single state characters in the file of the clock's current day.
 */
#include "store/MinuteMap.h"

#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "store/DayFiles.h"
#include "store/RecordFile.h"

namespace qv {

MinuteMap::MinuteMap(const DataRoot& root, const Clock& clock) : root_(root), clock_(clock) {}

QString MinuteMap::systemPath(const DateParts& day) { return dayFileSystemPath("YR", day); }

void MinuteMap::accessMinuteMap(int16_t mode, int16_t& recNo) {
    // The path is derived on each call, so access moves to a new file when the clock's date
    // changes.
    const QString path = root_.map(systemPath(clock_.parts()));
    if (mode == 1) minuteMapBuffer = ' ';
    accessDayFile(
        path, 1, mode, recNo, [&](const QByteArray& r) { minuteMapBuffer = r.at(0); },
        [&](RecordFile& f, int64_t count) {
            // Filling first gives later minutes a blank record too; 10:30, for example, is record
            // 630.
            if (count == 0) f.fill(kRecords);
            if (recNo > 0) f.write(recNo, QByteArray(1, minuteMapBuffer));
        });
}

}  // namespace qv
