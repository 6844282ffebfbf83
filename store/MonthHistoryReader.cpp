#include "store/MonthHistoryReader.h"

#include "platform/FileError.h"
#include "platform/Values.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {
namespace {

int openFile(const QByteArray& name, int flags) {
    int fd;
    do {
        fd = ::open(name.constData(), flags | O_RDONLY | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

QString lastError() { return QString::fromLocal8Bit(std::strerror(errno)); }

}  // namespace

MonthHistoryReader::MonthHistoryReader(int fd, const QString& path, int recordLength)
    : fd_(fd), path_(path), length_(recordLength) {}

MonthHistoryReader::MonthHistoryReader(const QString& path, int recordLength)
    : MonthHistoryReader(path, QFile::encodeName(path), recordLength) {}

MonthHistoryReader::MonthHistoryReader(const QString& path, const QByteArray& nativePath, int recordLength)
    : path_(path), length_(recordLength) {
    if (recordLength <= 0) throw FileError(QStringLiteral("bad record length for %1").arg(path));
    fd_ = openFile(nativePath, O_CREAT);
    if (fd_ < 0) throw FileError(QStringLiteral("cannot open %1: %2").arg(path, lastError()));
}

std::optional<MonthHistoryReader> MonthHistoryReader::openExisting(const QString& path, int recordLength) {
    return openExisting(path, QFile::encodeName(path), recordLength);
}

std::optional<MonthHistoryReader> MonthHistoryReader::openExisting(const QString& path, const QByteArray& nativePath,
                                                                   int recordLength) {
    const int fd = openFile(nativePath, 0);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        throw FileError(QStringLiteral("cannot open %1: %2").arg(path, lastError()));
    }
    return MonthHistoryReader(fd, path, recordLength);
}

MonthHistoryReader::~MonthHistoryReader() {
    if (fd_ >= 0) ::close(fd_);
}

MonthHistoryReader::MonthHistoryReader(MonthHistoryReader&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), length_(other.length_), size_(other.size_) {
    other.fd_ = -1;
}

int64_t MonthHistoryReader::byteSize() const {
    if (size_ >= 0) return size_;
    struct stat st;
    if (::fstat(fd_, &st) != 0) throw FileError(QStringLiteral("cannot size %1: %2").arg(path_, lastError()));
    // A folder opens read-only as well; it is no record file.
    if (!S_ISREG(st.st_mode)) throw FileError(QStringLiteral("%1 is not a file").arg(path_));
    size_ = int64_t(st.st_size);
    return size_;
}

int64_t MonthHistoryReader::count() const { return roundedRecordCount(byteSize(), length_); }

qsizetype MonthHistoryReader::read(int64_t n, QByteArray& out, char fill) const {
    if (out.size() != length_) out.resize(length_);
    char* data = out.data();
    qsizetype got = 0;
    if (n > 0) {
        const off_t offset = off_t((n - 1) * length_);
        while (got < length_) {
            const ssize_t r = ::pread(fd_, data + got, size_t(length_ - got), offset + got);
            if (r < 0) {
                if (errno == EINTR) continue;
                throw FileError(QStringLiteral("cannot read %1: %2").arg(path_, lastError()));
            }
            if (r == 0) break;
            got += r;
        }
    }
    if (got < length_) std::memset(data + got, fill, size_t(length_ - got));
    return got;
}

}  // namespace qv
