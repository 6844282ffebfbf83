#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace qv {

class Clock;

// What a power cut leaves at the end of a record file that was being
// appended to, and how it is cut back before the append is made again.

// A part of a record at the end: the file goes back to its last whole record.
void cutTornTail(const QString& path, int length);

// The same for a file of line records, each of which ends in CR LF: whole
// records at or after record `from` that do not are cut as well (the file's
// length was kept, its bytes were not). When more than one record's bytes
// would go (a whole file of garbage, say), they are first kept in a dated
// copy beside the file (cutCopyPath) and made durable; a copy that cannot be
// written leaves the file as it was and throws FileError.
void cutTornLineTail(const QString& path, int64_t from, const Clock& clock);

// "<path>.cut-yyyyMMdd-hhmmss", with "-2", "-3", ... added when taken.
QString cutCopyPath(const QString& path, const QDateTime& at);

}  // namespace qv
