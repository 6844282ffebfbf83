/*
 * Reads fixed-length records from one file descriptor, either straight from disk or out of a block
 * held in memory. read() takes the block path once readAhead() has set a block size, and both
 * paths end in preadFully(). The file's size is measured once and kept, so byteSize() and count()
 * do not follow a file that grows while the reader is open. Size, block and last record number
 * change inside const methods, so even const calls on one reader must not run at the same time.
 */
#include "store/MonthHistoryReader.h"

#include "platform/FileError.h"
#include "platform/Values.h"
#include "store/PlainFile.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {
MonthHistoryReader::MonthHistoryReader(int fd, const QString& path, int recordLength)
    : fd_(fd), path_(path), length_(recordLength) {}

MonthHistoryReader::MonthHistoryReader(const QString& path, int recordLength)
    : MonthHistoryReader(path, QFile::encodeName(path), recordLength) {}

MonthHistoryReader::MonthHistoryReader(const QString& path, const QByteArray& nativePath, int recordLength)
    : path_(path), length_(recordLength) {
    // Checked before the opening: a constructor that throws here runs no destructor, so a
    // descriptor already opened would stay open.
    if (recordLength <= 0) throw FileError(QStringLiteral("bad record length for %1").arg(path));
    fd_ = openPlainFile(nativePath, O_RDONLY | O_CREAT);
    if (fd_ < 0) throw FileError(QStringLiteral("cannot open %1: %2").arg(path, lastFileError()));
}

std::optional<MonthHistoryReader> MonthHistoryReader::openExisting(const QString& path, int recordLength) {
    return openExisting(path, QFile::encodeName(path), recordLength);
}

std::optional<MonthHistoryReader> MonthHistoryReader::openExisting(const QString& path, const QByteArray& nativePath,
                                                                   int recordLength) {
    const int fd = openPlainFile(nativePath, O_RDONLY);
    if (fd < 0) {
        // errno still comes from the open. ENOENT is also what a missing folder on the way gives,
        // so that case ends as nullopt too.
        if (errno == ENOENT) return std::nullopt;
        throw FileError(QStringLiteral("cannot open %1: %2").arg(path, lastFileError()));
    }
    return MonthHistoryReader(fd, path, recordLength);
}

MonthHistoryReader::~MonthHistoryReader() {
    if (fd_ >= 0) ::close(fd_);
}

MonthHistoryReader::MonthHistoryReader(MonthHistoryReader&& other) noexcept
    : fd_(other.fd_),
      path_(std::move(other.path_)),
      length_(other.length_),
      size_(other.size_),
      ahead_(other.ahead_),
      block_(std::move(other.block_)),
      blockFirst_(other.blockFirst_),
      blockGot_(other.blockGot_),
      lastRead_(other.lastRead_) {
    // The descriptor has one owner; without this the destructor of the moved-from reader would
    // close it under the new one.
    other.fd_ = -1;
}

int64_t MonthHistoryReader::byteSize() const {
    if (size_ >= 0) return size_;
    struct stat st;
    if (::fstat(fd_, &st) != 0) throw FileError(QStringLiteral("cannot size %1: %2").arg(path_, lastFileError()));
    // A folder opens read-only as well; it is no record file.
    if (!S_ISREG(st.st_mode)) throw FileError(QStringLiteral("%1 is not a file").arg(path_));
    size_ = int64_t(st.st_size);
    return size_;
}

// An incomplete last record counts when it is more than half there: at length 100, 260 bytes give
// 3, and read(3) then finds 60 bytes and fills 40.
int64_t MonthHistoryReader::count() const { return roundedRecordCount(byteSize(), length_); }

qsizetype MonthHistoryReader::readAt(int64_t offset, char* data, qsizetype size) const {
    return preadFully(fd_, offset, data, size, path_);
}

void MonthHistoryReader::readAhead(int records) {
    // A block of one record would save nothing, so 1 or less means direct reads. The old block is
    // dropped because its extent is judged by ahead_.
    ahead_ = records > 1 ? records : 0;
    blockFirst_ = 0;
}

qsizetype MonthHistoryReader::readFromBlock(int64_t n, char* data) const {
    // With blocks of 10, a step from record 50 down to 40 loads 31 to 40, and a step up from 50 to
    // 51 loads 51 to 60. Near the start the block is held at record 1, so going down to 4 loads 1
    // to 10. The first read counts as going up, since lastRead_ is 0.
    if (blockFirst_ == 0 || n < blockFirst_ || n >= blockFirst_ + ahead_) {
        // A walk towards the start takes the block that ends at n.
        const int64_t first = n < lastRead_ ? std::max<int64_t>(1, n - ahead_ + 1) : n;
        block_.resize(qsizetype(ahead_) * length_);
        blockGot_ = readAt((first - 1) * length_, block_.data(), block_.size());
        blockFirst_ = first;
    }
    lastRead_ = n;
    const qsizetype at = qsizetype(n - blockFirst_) * length_;
    // The block may reach past the end of the file. At length 100 with 250 bytes got, the third
    // record has 50 bytes, and the fourth would have -50, which becomes 0.
    const qsizetype got = std::clamp<qsizetype>(blockGot_ - at, 0, length_);
    std::memcpy(data, block_.constData() + at, size_t(got));
    return got;
}

qsizetype MonthHistoryReader::read(int64_t n, QByteArray& out, char fill) const {
    if (out.size() != length_) out.resize(length_);
    char* data = out.data();
    qsizetype got = 0;
    // A record number of 0 or less reads nothing, so the whole record becomes fill.
    if (n > 0) got = ahead_ > 0 ? readFromBlock(n, data) : readAt((n - 1) * length_, data, length_);
    if (got < length_) std::memset(data + got, fill, size_t(length_ - got));
    return got;
}

}  // namespace qv
