#pragma once

#include <cstdint>

namespace qv {

class BalanceLogs;
class BottleFile;
class Clock;
class SettingsDatabase;

// Serves the bottle-date request of another program: settings file 96,
// record 1 holding the request time "yyyy/mm/dd hh:mm". A request less than
// 4 hours old (or without a valid date) copies the preparation date of
// bottles 1..N (N = settings file 44 record 6, at most the 180 rack places)
// from the bottle file into characters 1-16 of settings file 87 record i, and
// countOut := the number of bottles handled. The request
// file is deleted once read, however old. File errors throw.
void copyBottleDatesOnRequest(SettingsDatabase& db, BottleFile& bottles, BalanceLogs& logs, const Clock& clock,
                              int16_t& countOut);

}  // namespace qv
