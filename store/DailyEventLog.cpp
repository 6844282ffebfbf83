/*
 * Appends queued recipes to the current day's file and reads them back through one public buffer.
 * The byte layout is set here, while opening, mode handling and the removal of empty files are
 * left to accessDayFile, which calls back with the record or the open file.
 */
#include "store/DailyEventLog.h"

#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "store/DayFiles.h"
#include "store/RecordBytes.h"
#include "store/RecordFile.h"
#include "store/Stamps.h"

namespace qv {

QByteArray DailyEventRecord::toBytes() const {
    QByteArray r(kLength, ' ');
    bytes::putInt16(r, 0, lineCount);
    bytes::putText(r, 2, 4, time);
    bytes::putText(r, 6, 30, recipeCode);
    bytes::putText(r, 36, 20, technician);
    return r;
}

DailyEventRecord DailyEventRecord::fromBytes(QByteArrayView r) {
    DailyEventRecord d;
    d.lineCount = bytes::int16At(r, 0);
    d.time = bytes::textAt(r, 2, 4);
    d.recipeCode = bytes::textAt(r, 6, 30);
    d.technician = bytes::textAt(r, 36, 20);
    return d;
}

DailyEventLog::DailyEventLog(const DataRoot& root, const Clock& clock) : root_(root), clock_(clock) {}

QString DailyEventLog::systemPath(const DateParts& day) { return dayFileSystemPath("NY", day); }

void DailyEventLog::accessDailyEventLog(int16_t mode, int16_t& recNo) {
    // One clock reading serves both the file name and the time field, so an append around midnight
    // cannot put one day's time into another day's file.
    const DateParts now = clock_.parts();
    const QString path = root_.map(systemPath(now));
    if (mode == 1) dailyEventBuffer = DailyEventRecord();
    accessDayFile(
        path, DailyEventRecord::kLength, mode, recNo,
        [&](const QByteArray& r) { dailyEventBuffer = DailyEventRecord::fromBytes(r); },
        [&](RecordFile& f, int64_t count) {
            dailyEventBuffer.time = hourMinuteStamp(now);
            f.write(count + 1, dailyEventBuffer.toBytes());
        });
}

}  // namespace qv
