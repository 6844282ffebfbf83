#include "store/RecordFile.h"

#include "platform/FileError.h"
#include "platform/Values.h"

#include <QFileInfo>
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace qv {

RecordFile::RecordFile(const QString& path, int recordLength) : path_(path), length_(recordLength), file_(path) {
    if (recordLength <= 0) throw FileError(QStringLiteral("bad record length for %1").arg(path));
    if (!file_.open(QIODevice::ReadWrite))
        throw FileError(QStringLiteral("cannot open %1: %2").arg(path, file_.errorString()));
}

RecordFile::~RecordFile() {
    try {
        close();
    } catch (...) {
        // A destructor must not throw; callers that need to know call close().
    }
}

int64_t RecordFile::byteSize() const { return file_.size(); }

int64_t RecordFile::count() const { return roundedRecordCount(file_.size(), length_); }

bool RecordFile::read(int64_t n, QByteArray& out, char fill) const {
    out = QByteArray(length_, fill);
    if (n <= 0) return false;
    const int64_t offset = (n - 1) * length_;
    if (offset >= file_.size()) return false;
    if (!file_.seek(offset)) throw FileError(QStringLiteral("cannot seek in %1").arg(path_));
    const QByteArray got = file_.read(length_);
    if (got.isEmpty() && length_ > 0) throw FileError(QStringLiteral("cannot read %1: %2").arg(path_, file_.errorString()));
    out.replace(0, got.size(), got);
    return true;
}

QByteArray RecordFile::read(int64_t n, char fill) const {
    QByteArray out;
    read(n, out, fill);
    return out;
}

QByteArray RecordFile::readSpan(int64_t first, int64_t count) const {
    if (first <= 0 || count <= 0) return QByteArray();
    const int64_t offset = (first - 1) * length_;
    const int64_t size = file_.size();
    if (offset >= size) return QByteArray();
    const int64_t want = std::min<int64_t>(count * length_, size - offset);
    if (!file_.seek(offset)) throw FileError(QStringLiteral("cannot seek in %1").arg(path_));
    const QByteArray got = file_.read(want);
    if (got.size() != want) throw FileError(QStringLiteral("cannot read %1: %2").arg(path_, file_.errorString()));
    return got;
}

QByteArray RecordFile::readAll() const {
    if (!file_.seek(0)) throw FileError(QStringLiteral("cannot seek in %1").arg(path_));
    QByteArray all = file_.readAll();
    if (all.size() != file_.size()) throw FileError(QStringLiteral("cannot read %1: %2").arg(path_, file_.errorString()));
    return all;
}

void RecordFile::write(int64_t n, QByteArrayView record, char fill) {
    if (n <= 0) throw FileError(QStringLiteral("record %1 of %2 is not a record").arg(n).arg(path_));
    const int64_t offset = (n - 1) * length_;
    const int64_t size = file_.size();
    if (offset > size) {
        if (!file_.seek(size)) throw FileError(QStringLiteral("cannot seek in %1").arg(path_));
        const QByteArray gap(offset - size, fill);
        if (file_.write(gap) != gap.size()) throw FileError(QStringLiteral("cannot write %1: %2").arg(path_, file_.errorString()));
    }
    QByteArray rec = record.first(std::min<qsizetype>(record.size(), length_)).toByteArray();
    if (rec.size() < length_) rec.append(length_ - rec.size(), fill);
    if (!file_.seek(offset)) throw FileError(QStringLiteral("cannot seek in %1").arg(path_));
    if (file_.write(rec) != rec.size()) throw FileError(QStringLiteral("cannot write %1: %2").arg(path_, file_.errorString()));
    dirty_ = true;
}

void RecordFile::fill(int64_t records, char fill) {
    if (records <= 0) return;
    const QByteArray all(records * length_, fill);
    if (!file_.seek(0) || file_.write(all) != all.size())
        throw FileError(QStringLiteral("cannot write %1: %2").arg(path_, file_.errorString()));
    dirty_ = true;
}

void RecordFile::truncate(int64_t records) {
    if (!file_.resize(std::max<int64_t>(0, records) * length_))
        throw FileError(QStringLiteral("cannot cut %1: %2").arg(path_, file_.errorString()));
    dirty_ = true;
}

void RecordFile::sync() {
    if (!dirty_ || !file_.isOpen()) return;
    if (!file_.flush()) throw FileError(QStringLiteral("cannot write %1: %2").arg(path_, file_.errorString()));
    if (::fdatasync(file_.handle()) != 0) throw FileError(QStringLiteral("cannot sync %1").arg(path_));
    dirty_ = false;
}

void RecordFile::close() {
    if (!file_.isOpen()) return;
    sync();
    file_.close();
}

void removeFile(const QString& path) {
    QFile f(path);
    if (!f.exists()) return;
    if (!f.remove()) throw FileError(QStringLiteral("cannot delete %1: %2").arg(path, f.errorString()));
    syncFolderOf(path);
}

void syncFolderOf(const QString& path) {
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace qv
