/*
 * Formats numbers as file-name parts after checking their range, throwing FileError instead of
 * shortening or wrapping a value that does not fit.
 */
#include "store/FileNameFields.h"

#include "platform/FileError.h"

namespace qv {
namespace {

[[noreturn]] void refuse(int value, int lo, int hi, QByteArrayView what) {
    throw FileError(QStringLiteral("%1 %2 outside %3..%4 cannot name a file")
                        .arg(QString::fromLatin1(what))
                        .arg(value)
                        .arg(lo)
                        .arg(hi));
}

}  // namespace

QByteArray digitsField(int value, int width, int lo, int hi, QByteArrayView what) {
    // Negative values are refused even if lo allows them, because a minus sign would enter the
    // name.
    if (value < lo || value > hi || value < 0) refuse(value, lo, hi, what);
    QByteArray s = QByteArray::number(value);
    if (s.size() > width) refuse(value, lo, hi, what);
    // 7 in width 2 becomes "07"; 100 in width 2 was refused above.
    return QByteArray(width - s.size(), '0') + s;
}

QByteArray plainNumberField(int value, int lo, int hi, QByteArrayView what) {
    if (value < lo || value > hi || value < 0) refuse(value, lo, hi, what);
    return QByteArray::number(value);
}

}  // namespace qv
