#pragma once

#include <QString>
#include <cstdint>

namespace qv {

// Size limits of append-only logs. Instead of deleting a log that has grown
// to its limit (and the record being appended with it), the log is moved
// aside to one ".old" copy just before the append, and the append starts a
// new file. Reads and counts never call this, so they never lose a log.

// The copy kept of a rotated log: the log's own path with ".old" added.
QString rotatedLogPath(const QString& logPath);

// Call with the log closed, right before opening it for an append. When the
// file at `logPath` already holds `maxRecords` records or more (length /
// recordLength, rounded), it is renamed to rotatedLogPath(logPath), replacing
// an older copy, and the rename is made durable. Returns true when it rotated.
// Throws FileError when the rename fails (the log is then left as it was).
bool rotateBeforeAppend(const QString& logPath, int recordLength, int64_t maxRecords);

// The same for appends that must not be lost: a failed rename is logged and
// the append then goes to the full log, past its limit. Returns true when it
// rotated.
bool rotateBeforeAppendOrKeep(const QString& logPath, int recordLength, int64_t maxRecords);

}  // namespace qv
