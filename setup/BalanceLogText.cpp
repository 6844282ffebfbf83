/*
 * Formats balance values by picture pattern, and writes and takes apart the 12-character time
 * stamp that opens a log record.
 */
#include "setup/BalanceLogText.h"

#include "platform/Clock.h"
#include "platform/Values.h"

#include <QRegularExpression>

namespace qv::balancelog {

QString shown(double value, const char* pattern) { return QString::fromLatin1(formatPicture(value, pattern)); }
QString shown(float value, const char* pattern) { return QString::fromLatin1(formatPicture(value, pattern)); }

QByteArray stamp(const Clock& clock) {
    const QDateTime now = clock.now();
    return now.toString(QStringLiteral("yyyyMMddHHmm")).toLatin1();
}

// Positions count from 1, so characters 5 to 6 become mid(4, 2). A record that is too short gives
// fewer characters or none.
QByteArray field(const QByteArray& record, int from, int to) { return record.mid(from - 1, to - from + 1); }

QString shownStamp(const QByteArray& r) {
    return QString::fromLatin1(field(r, 1, 4) + ' ' + field(r, 5, 6) + ' ' + field(r, 7, 8) + "  " + field(r, 9, 10) +
                               ':' + field(r, 11, 12));
}

bool hasLeadingNumber(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^ *[+-]?([0-9]|\\.[0-9])"));
    return number.match(text).hasMatch();
}

}  // namespace qv::balancelog
