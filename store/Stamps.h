#pragma once

#include "platform/Clock.h"

#include <QByteArray>

namespace qv {

// Time stamps that accessors write into records, from the clock's date parts:
// year "0000", every other part "00".

// "dd  hh:mm:ss" (12 characters): the anomaly log.
QByteArray dayTimeStamp(const DateParts& p);
// "hhmm": the daily event log.
QByteArray hourMinuteStamp(const DateParts& p);
// "yyyymmddhhnn" (12 characters): the balance logs.
QByteArray minuteStamp(const DateParts& p);
// "ddhhmmss" (8 characters): the print-job files.
QByteArray daySecondStamp(const DateParts& p);

}  // namespace qv
