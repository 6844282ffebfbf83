#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace qv {

// The few system calls the record files are read and written with, retried
// when a signal breaks them off.

// open(2) with O_CLOEXEC and mode 0666 added; -1 with errno on failure.
int openPlainFile(const QByteArray& nativePath, int flags);
// strerror(errno), as a text for a FileError.
QString lastFileError();
// Up to `size` bytes at `offset` into `data`, short only at the end of the
// file. Throws FileError naming `path`.
qsizetype preadFully(int fd, int64_t offset, char* data, qsizetype size, const QString& path);

}  // namespace qv
