/*
 * Wraps open and pread so that an interrupting signal is not seen as a failure by the callers.
 */
#include "store/PlainFile.h"

#include "platform/FileError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qv {

int openPlainFile(const QByteArray& nativePath, int flags) {
    int fd;
    do {
        fd = ::open(nativePath.constData(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Must run before another call can change errno.
QString lastFileError() { return QString::fromLocal8Bit(std::strerror(errno)); }

qsizetype preadFully(int fd, int64_t offset, char* data, qsizetype size, const QString& path) {
    qsizetype got = 0;
    while (got < size) {
        // pread may give less than asked for, so each turn continues behind the bytes already got;
        // only 0 means the end of the file.
        const ssize_t r = ::pread(fd, data + got, size_t(size - got), off_t(offset + got));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw FileError(QStringLiteral("cannot read %1: %2").arg(path, lastFileError()));
        }
        if (r == 0) break;
        got += r;
    }
    return got;
}

}  // namespace qv
