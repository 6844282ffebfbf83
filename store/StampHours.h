#pragma once

#include <cstdint>

namespace qv {

class BalanceLogs;
class BottleRecord;
class Clock;

// Hours on the real calendar from 1 January 1900 0:00 to (year, month, day,
// hour): whole years, the days of months 1 .. month - 1 of that year (none
// for January or a month - 1 outside 1..12), day - 1 days and the hour.
// Any field value is accepted, so a blank stamp (all 0) lies far in the past.
int64_t calendarHours(int32_t year, int32_t month, int32_t day, int32_t hour);

// Hours from the given time to now, with the minutes as a fraction; 99999
// when 100,000 whole hours or more have passed. A time in the future gives a
// negative result.
void hoursSinceDate(const Clock& clock, int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                    float& hoursOut);

// Hours from a stored stamp to now. fileNo -99: preparedAt of `bottleBuffer`
// ("yyyy/mm/dd hh:mm"; 0 hours when its year, month or day is 0). Any other
// fileNo: characters 1-12 (yyyymmddhhnn) of record recNo of that balance log,
// read through `logs` (a missing record is blank and gives 99999).
void hoursSinceStamp(const Clock& clock, BalanceLogs& logs, const BottleRecord& bottleBuffer, int32_t recNo,
                     int16_t fileNo, float& hoursOut);

// Whether the automatic balance check is due. daysInOut in: the days between
// checks (0 or below means 30); out: 1 when balance log 12 is empty or its last
// record is older than that many days, else 0.
void isCalibrationOverdue(const Clock& clock, BalanceLogs& logs, int16_t unused, int16_t& daysInOut);

}  // namespace qv
