/*
 * Reads, writes and finds test files by mapping their system paths into the temporary root.
 */
#include "tests/support/TempRoot.h"

#include <QFile>

namespace qv::test {

QByteArray TempRoot::bytesOf(const QString& systemPath) const {
    QFile f(root.map(systemPath));
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.readAll();
}

void TempRoot::writeBytes(const QString& systemPath, const QByteArray& bytes) const {
    QFile f(root.map(systemPath));
    // QFile makes no folders, so a path whose folder is missing ends here with an exception.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write test file");
    f.write(bytes);
}

bool TempRoot::exists(const QString& systemPath) const { return QFile::exists(root.map(systemPath)); }

}  // namespace qv::test
