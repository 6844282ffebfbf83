/*
 * Cuts a record file back to its last good record, so that the next append starts on a record
 * boundary. For line records the search runs backwards from the end, any larger piece to be cut is
 * copied first, and only then is the file truncated.
 */
#include "store/TornTail.h"

#include "platform/Clock.h"
#include "platform/FileError.h"
#include "platform/Logging.h"
#include "store/LineRecord.h"
#include "store/RecordFile.h"

#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace qv {
namespace {

QString lineCut(const QString& path, qint64 from, qint64 to) {
    return QStringLiteral("%1 bytes %2..%3 of %4").arg(to - from).arg(from).arg(to).arg(path);
}

// Copies bytes [from, end) of the file to a new file and syncs it.
void keepCopy(QFile& source, qint64 from, const QString& copyPath) {
    if (!source.seek(from)) throw FileError(QStringLiteral("cannot seek in %1").arg(source.fileName()));
    const QByteArray bytes = source.readAll();
    QFile copy(copyPath);
    // NewOnly refuses a name that is already there. The flush must come before fdatasync, which
    // sees only what has left QFile's own buffer.
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly) || copy.write(bytes) != bytes.size() || !copy.flush() ||
        ::fdatasync(copy.handle()) != 0) {
        // Taken before close, which resets the error string.
        const QString why = copy.errorString();
        copy.close();
        QFile::remove(copyPath);
        throw FileError(QStringLiteral("cannot keep the cut tail of %1 in %2: %3").arg(source.fileName(), copyPath, why));
    }
    copy.close();
    // Syncing the file's data does not cover its new entry in the folder.
    syncFolderOf(copyPath);
}

}  // namespace

void cutTornTail(const QString& path, int length) {
    const QFileInfo info(path);
    if (!info.exists() || info.size() % length == 0) return;
    RecordFile f(path, length);
    // The division drops the part record: 1000 bytes at length 364 go back to 2 records, 728
    // bytes.
    f.truncate(info.size() / length);
    f.close();
    qCWarning(lcStore) << path << "ended in a torn record; cut back to" << info.size() / length << "records";
}

QString cutCopyPath(const QString& path, const QDateTime& at) {
    const QString base = path + QStringLiteral(".cut-") + at.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    for (int k = 2; QFileInfo::exists(name); ++k) name = base + QLatin1Char('-') + QString::number(k);
    return name;
}

void cutTornLineTail(const QString& path, int64_t from, const Clock& clock) {
    QFile f(path);
    if (!f.exists()) return;
    if (!f.open(QIODevice::ReadOnly)) throw FileError(QStringLiteral("cannot open %1: %2").arg(path, f.errorString()));
    const qint64 size = f.size();
    constexpr int L = LineRecord::kLength;
    const int64_t whole = size / L;
    int64_t n = whole;
    // Stops at the first record from the end that has its CR LF; those before it are not looked
    // at. When from is past the last whole record the loop does not run, and only a part record is
    // cut.
    while (n >= from && n >= 1) {
        if (!f.seek((n - 1) * L)) throw FileError(QStringLiteral("cannot seek in %1").arg(path));
        if (f.read(L).endsWith("\r\n")) break;
        --n;
    }
    const qint64 keep = n * L;
    if (keep == size) return;
    QString copy;
    // A single torn record, whole or part, goes without a copy. One bad whole record plus a part
    // of the next is more than L bytes and is kept.
    if (size - keep > L) {
        copy = cutCopyPath(path, clock.now());
        keepCopy(f, keep, copy);
    }
    f.close();
    RecordFile cut(path, L);
    cut.truncate(n);
    cut.close();
    if (copy.isEmpty())
        qCWarning(lcStore) << "cut back to" << n << "records:" << lineCut(path, keep, size);
    else
        qCWarning(lcStore) << "cut back to" << n << "records:" << lineCut(path, keep, size) << "; the cut bytes are kept in"
                           << copy;
}

}  // namespace qv
