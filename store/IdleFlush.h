#pragma once

#include <cstdint>

namespace qv {

class Clock;

// Idle minutes after which a head must flush a solution of concentration
// `conc` before dosing again: 10 for up to 2 %, rising to 480 above 24 %.
int idleMinutesBeforeFlush(float conc);

// The flush time in s (valve opening) for a bottle last used on day of month
// `savedDay` at `savedTimer` seconds since midnight: 0 when it has not stood
// idle long enough for its concentration, else 0.5 s up to 60 minutes idle,
// rising linearly to 2.0 s at 240 minutes and more. A day change counts as
// at most 2 days.
void idleFlushTime(const Clock& clock, float conc, int16_t savedDay, float savedTimer, float& flushOut);

}  // namespace qv
