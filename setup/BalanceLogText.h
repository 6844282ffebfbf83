#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace qv {

class Clock;

// Text helpers of the balance screens and their logs.
namespace balancelog {

// A value with a picture pattern, as the balance screens show it.
QString shown(double value, const char* pattern);
QString shown(float value, const char* pattern);
// Characters 1-12 of a log record: year "0000", month, day, hour, minute "00".
QByteArray stamp(const Clock& clock);
// A stamp as the screens show it: "yyyy mm dd  hh:nn".
QString shownStamp(const QByteArray& record);
// Characters from..to (1-based) of a record.
QByteArray field(const QByteArray& record, int from, int to);
// Whether a text starts with a number (after blanks, an optional sign, then
// digits or a point and a digit); a text without one is not a value.
bool hasLeadingNumber(const QString& text);

}  // namespace balancelog
}  // namespace qv
