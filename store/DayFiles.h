#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

namespace qv {

class RecordFile;
struct DateParts;

// The files of one day under C:\qvdate, a new file each day: the daily event
// log and the minute map.

// "C:\qvdate\<prefix><yyyymm>.<dd>" of `day`; a date part out of range throws FileError.
QString dayFileSystemPath(const char* prefix, const DateParts& day);

// One access of the day file at `path` (mapped), records of `length` bytes,
// opened and closed within the call. Mode 0: recNo := the record count (at
// most 32,767). 1: `read` receives record recNo when it exists. 2: `write`
// receives the open file and its record count. Other modes do nothing. A
// file that held no record is removed again unless the mode was 2. File
// errors throw.
void accessDayFile(const QString& path, int length, int16_t mode, int16_t& recNo,
                   const std::function<void(const QByteArray& record)>& read,
                   const std::function<void(RecordFile& file, int64_t count)>& write);

}  // namespace qv
