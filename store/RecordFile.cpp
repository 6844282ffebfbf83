/*
 * Keeps fixed-length records in a file through one plain descriptor, using positioned reads and
 * writes, so no file position is shared between calls. Reads measure the file first and then fetch
 * only what it holds; writes go through writeAt, which marks the object dirty until sync has
 * flushed it. close syncs before it gives up the descriptor, and the destructor is the fallback
 * that swallows errors. The free functions at the end read a file in one go, or delete one and
 * flush its folder.
 */
#include "store/RecordFile.h"

#include "platform/FileError.h"
#include "platform/Values.h"
#include "store/PlainFile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

int64_t sizeOf(int fd, const QString& path) {
    struct stat st;
    if (::fstat(fd, &st) != 0) throw FileError(QStringLiteral("cannot read the size of %1: %2").arg(path, lastFileError()));
    return int64_t(st.st_size);
}

// Up to `want` bytes at `offset`, fewer where the file ends.
QByteArray preadUpTo(int fd, int64_t offset, int64_t want, const QString& path) {
    QByteArray out(qsizetype(want), Qt::Uninitialized);
    // The buffer starts uninitialized, so it must be cut to the bytes really read or garbage would
    // reach the caller.
    out.truncate(preadFully(fd, offset, out.data(), out.size(), path));
    return out;
}

// Exactly `want` bytes at `offset`, which the caller measured the file to hold.
QByteArray preadExactly(int fd, int64_t offset, int64_t want, const QString& path) {
    QByteArray out = preadUpTo(fd, offset, want, path);
    if (out.size() != want) throw FileError(QStringLiteral("cannot read %1: the file ended").arg(path));
    return out;
}

}  // namespace

RecordFile::RecordFile(const QString& path, int recordLength) : path_(path), length_(recordLength) {
    // Checked before the open, because O_CREAT would otherwise leave an empty file behind for a
    // bad length.
    if (recordLength <= 0) throw FileError(QStringLiteral("bad record length for %1").arg(path));
    fd_ = openPlainFile(QFile::encodeName(path), O_RDWR | O_CREAT);
    if (fd_ < 0) throw FileError(QStringLiteral("cannot open %1: %2").arg(path, lastFileError()));
}

RecordFile::~RecordFile() {
    try {
        close();
    } catch (...) {
        // A destructor must not throw; callers that need to know call close().
    }
    // Still open only when sync threw inside close(); the descriptor is released here so that it
    // does not leak.
    if (fd_ >= 0) ::close(fd_);
}

int64_t RecordFile::size() const { return sizeOf(fd_, path_); }

QByteArray RecordFile::readAt(int64_t offset, int64_t want) const { return preadUpTo(fd_, offset, want, path_); }

// pwrite may take only part of the data, so the loop goes on from the bytes already done. An
// interrupted call is repeated, and a call that writes nothing is an error, which keeps the loop
// from spinning forever.
void RecordFile::writeAt(int64_t offset, QByteArrayView bytes) {
    int64_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd_, bytes.data() + done, size_t(bytes.size() - done), off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw FileError(QStringLiteral("cannot write %1: %2").arg(path_, n < 0 ? lastFileError() : QStringLiteral("nothing written")));
        done += n;
    }
    dirty_ = true;
}

int64_t RecordFile::byteSize() const { return size(); }

// A partial record can count or not: with length 20, 30 bytes (1.5) give 2, 50 bytes (2.5) also
// give 2, and 10 bytes (0.5) give 0.
int64_t RecordFile::count() const { return roundedRecordCount(size(), length_); }

// The output is filled to full length first, so it is usable even when the result is false. With
// length 20 and a 50-byte file, record 3 gets 10 bytes from the file and 10 of fill and returns
// true; record 4 starts at 60 and returns false.
bool RecordFile::read(int64_t n, QByteArray& out, char fill) const {
    out = QByteArray(length_, fill);
    if (n <= 0) return false;
    const int64_t offset = (n - 1) * length_;
    if (offset >= size()) return false;
    const QByteArray got = readAt(offset, length_);
    // The size check found data here, so an empty read means the file shrank in between.
    if (got.isEmpty()) throw FileError(QStringLiteral("cannot read %1: the file ended").arg(path_));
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
    const int64_t size = this->size();
    if (offset >= size) return QByteArray();
    // With length 20 and a 50-byte file, five records from record 2 ask for 100 bytes at offset 20
    // and get the 30 that remain.
    const int64_t want = std::min<int64_t>(count * length_, size - offset);
    return preadExactly(fd_, offset, want, path_);
}

QByteArray RecordFile::readAll() const {
    return preadExactly(fd_, 0, size(), path_);
}

void RecordFile::write(int64_t n, QByteArrayView record, char fill) {
    if (n <= 0) throw FileError(QStringLiteral("record %1 of %2 is not a record").arg(n).arg(path_));
    const int64_t offset = (n - 1) * length_;
    const int64_t size = this->size();
    // The gap is filled before the record is written, since the file system would make skipped
    // bytes read as zeros. With length 20 and a 50-byte file, writing record 5 (offset 80) first
    // puts 30 fill bytes at 50, which also completes record 3.
    if (offset > size) writeAt(size, QByteArray(offset - size, fill));
    QByteArray rec = record.first(std::min<qsizetype>(record.size(), length_)).toByteArray();
    if (rec.size() < length_) rec.append(length_ - rec.size(), fill);
    writeAt(offset, rec);
}

void RecordFile::fill(int64_t records, char fill) {
    if (records <= 0) return;
    writeAt(0, QByteArray(records * length_, fill));
}

void RecordFile::truncate(int64_t records) {
    int rc;
    do {
        // A negative count empties the file. A count beyond the end lengthens it with zero bytes,
        // not with a fill character.
        rc = ::ftruncate(fd_, off_t(std::max<int64_t>(0, records) * length_));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) throw FileError(QStringLiteral("cannot cut %1: %2").arg(path_, lastFileError()));
    dirty_ = true;
}

void RecordFile::sync() {
    if (!dirty_ || fd_ < 0) return;
    if (::fdatasync(fd_) != 0) throw FileError(QStringLiteral("cannot sync %1: %2").arg(path_, lastFileError()));
    // Cleared only after a successful flush, so a failed sync can be tried again.
    dirty_ = false;
}

void RecordFile::close() {
    if (fd_ < 0) return;
    // Must come before fd_ is cleared: if it throws, the object still owns the descriptor and the
    // destructor can close it.
    sync();
    const int fd = fd_;
    fd_ = -1;
    // The data is on the disk already; a failed close loses nothing.
    ::close(fd);
}

QByteArray readFileBytes(const QString& path, int64_t maxBytes, bool createMissing) {
    const int fd = openPlainFile(QFile::encodeName(path), createMissing ? O_RDONLY | O_CREAT : O_RDONLY);
    if (fd < 0) throw FileError(QStringLiteral("cannot open %1: %2").arg(path, lastFileError()));
    // Closes the descriptor on every way out, including the throws from sizeOf and preadExactly.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    const int64_t size = sizeOf(fd, path);
    // A negative limit reads nothing, and a limit above the size reads the whole file.
    const int64_t want = std::clamp<int64_t>(maxBytes, 0, size);
    return preadExactly(fd, 0, want, path);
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
    // The folder flush is best effort: neither a failed open nor a failed fsync is reported to the
    // caller.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace qv
