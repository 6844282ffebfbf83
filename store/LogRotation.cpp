/*
 * Limits the size of an append-only log by renaming a full one to its ".old" copy, so that the
 * caller's next open starts a new file. One form passes a failed rename on as an error, the other
 * logs it and lets the append go ahead.
 */
#include "store/LogRotation.h"

#include "platform/FileError.h"
#include "platform/Logging.h"
#include "platform/Values.h"
#include "store/RecordFile.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qv {

QString rotatedLogPath(const QString& logPath) { return logPath + QStringLiteral(".old"); }

bool rotateBeforeAppend(const QString& logPath, int recordLength, int64_t maxRecords) {
    const QFileInfo info(logPath);
    if (!info.exists()) return false;
    // With 640-byte records and a maximum of 3, a file of 1280 bytes stays and one of 1920 is
    // moved.
    if (roundedRecordCount(info.size(), recordLength) < maxRecords) return false;
    const QString old = rotatedLogPath(logPath);
    // rename() replaces the older copy in one step: there is always either the
    // old copy or the new one, never neither.
    if (std::rename(QFile::encodeName(logPath).constData(), QFile::encodeName(old).constData()) != 0)
        throw FileError(QStringLiteral("cannot move %1 aside: %2").arg(logPath, QString::fromLocal8Bit(std::strerror(errno))));
    // The rename changes the folder's entries, not the file's contents, so it is the folder that
    // must be synced.
    syncFolderOf(logPath);
    qCInfo(lcStore) << "log" << logPath << "reached" << maxRecords << "records, kept as" << old;
    return true;
}

bool rotateBeforeAppendOrKeep(const QString& logPath, int recordLength, int64_t maxRecords) {
    try {
        return rotateBeforeAppend(logPath, recordLength, maxRecords);
    } catch (const FileError& e) {
        qCWarning(lcStore) << "log kept past its limit:" << e.what();
        return false;
    }
}

}  // namespace qv
