#include "store/DailyEventLog.h"

#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "store/FileNameFields.h"
#include "store/RecordBytes.h"
#include "store/RecordFile.h"
#include "store/Stamps.h"

#include <limits>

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

QString DailyEventLog::systemPath(const DateParts& day) {
    return QStringLiteral("C:\\qvdate\\NY") +
           QString::fromLatin1(yearField(day.year) + digitsField(day.month, 2, 1, 12, "month") + "." +
                               digitsField(day.day, 2, 1, 31, "day"));
}

void DailyEventLog::accessDailyEventLog(int16_t mode, int16_t& recNo) {
    const DateParts now = clock_.parts();
    const QString path = root_.map(systemPath(now));
    if (mode == 1) dailyEventBuffer = DailyEventRecord();
    int64_t count = 0;
    {
        RecordFile f(path, DailyEventRecord::kLength);
        count = f.count();
        switch (mode) {
        case 0:
            recNo = int16_t(std::min<int64_t>(count, std::numeric_limits<int16_t>::max()));
            break;
        case 1:
            if (recNo > 0 && recNo <= count) dailyEventBuffer = DailyEventRecord::fromBytes(f.read(recNo));
            break;
        case 2:
            dailyEventBuffer.time = hourMinuteStamp(now);
            f.write(count + 1, dailyEventBuffer.toBytes());
            break;
        default:
            break;
        }
        f.close();
    }
    if (count == 0 && mode != 2) removeFile(path);
}

}  // namespace qv
