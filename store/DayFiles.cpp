/*
 * Builds the dated file names and carries out one access to such a file, leaving the meaning of
 * the records to the caller's two callbacks.
 */
#include "store/DayFiles.h"

#include "platform/Clock.h"
#include "store/FileNameFields.h"
#include "store/RecordFile.h"

#include <algorithm>
#include <limits>

namespace qv {

QString dayFileSystemPath(const char* prefix, const DateParts& day) {
    return QStringLiteral("C:\\qvdate\\") + QString::fromLatin1(prefix) +
           QString::fromLatin1(yearField(day.year) + digitsField(day.month, 2, 1, 12, "month") + "." +
                               digitsField(day.day, 2, 1, 31, "day"));
}

void accessDayFile(const QString& path, int length, int16_t mode, int16_t& recNo,
                   const std::function<void(const QByteArray& record)>& read,
                   const std::function<void(RecordFile& file, int64_t count)>& write) {
    int64_t count = 0;
    {
        RecordFile f(path, length);
        // Taken before any write, so an append to a new file still leaves 0 here, and the mode
        // test at the end has to keep that file from being removed.
        count = f.count();
        switch (mode) {
        case 0:
            recNo = int16_t(std::min<int64_t>(count, std::numeric_limits<int16_t>::max()));
            break;
        case 1:
            if (recNo > 0 && recNo <= count) read(f.read(recNo));
            break;
        case 2:
            write(f, count);
            break;
        default:
            break;
        }
        f.close();
    }
    // The inner block has ended, so the file is no longer open when it is removed.
    if (count == 0 && mode != 2) removeFile(path);
}

}  // namespace qv
