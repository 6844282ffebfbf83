#include "store/MinuteMap.h"

#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "store/FileNameFields.h"
#include "store/RecordFile.h"

#include <limits>

namespace qv {

MinuteMap::MinuteMap(const DataRoot& root, const Clock& clock) : root_(root), clock_(clock) {}

QString MinuteMap::systemPath(const DateParts& day) {
    return QStringLiteral("C:\\qvdate\\YR") +
           QString::fromLatin1(yearField(day.year) + digitsField(day.month, 2, 1, 12, "month") + "." +
                               digitsField(day.day, 2, 1, 31, "day"));
}

void MinuteMap::accessMinuteMap(int16_t mode, int16_t& recNo) {
    const QString path = root_.map(systemPath(clock_.parts()));
    if (mode == 1) minuteMapBuffer = ' ';
    int64_t count = 0;
    {
        RecordFile f(path, 1);
        count = f.count();
        switch (mode) {
        case 0:
            recNo = int16_t(std::min<int64_t>(count, std::numeric_limits<int16_t>::max()));
            break;
        case 1:
            if (recNo > 0 && recNo <= count) minuteMapBuffer = f.read(recNo).at(0);
            break;
        case 2:
            if (count == 0) f.fill(kRecords);
            if (recNo > 0) f.write(recNo, QByteArray(1, minuteMapBuffer));
            break;
        default:
            break;
        }
        f.close();
    }
    if (count == 0 && mode != 2) removeFile(path);
}

}  // namespace qv
