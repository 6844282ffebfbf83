/*
 * Works out from a bottle's last use how long it stood idle and, if that exceeds the limit for its
 * concentration, how long to flush.
 */
#include "store/IdleFlush.h"

#include "platform/Clock.h"
#include "platform/Values.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qv {

int idleMinutesBeforeFlush(float conc) {
    struct Row {
        float upTo;
        int minutes;
    };
    static constexpr Row kRows[] = {{2, 10},   {3, 20},   {4, 30},   {5, 40},   {6, 50},   {7, 60},
                                    {8, 80},   {9, 100},  {10, 120}, {12, 140}, {14, 160}, {16, 180},
                                    {18, 240}, {20, 300}, {22, 360}, {24, 420}};
    // Upper bounds are inclusive: 2.0 gives 10 minutes, 2.5 gives 20.
    for (const Row& r : kRows)
        if (conc <= r.upTo) return r.minutes;
    return 480;
}

void idleFlushTime(const Clock& clock, float conc, int16_t savedDay, float savedTimer, float& flushOut) {
    flushOut = 0.0f;
    const DateParts today = clock.parts();
    const int d = std::min(std::abs(int(savedDay) - today.day), 2);
    const double now = clock.secondsSinceMidnight();
    // Last used yesterday at 86000 s and now 400 s: 86400 - 86000 + 400 = 800 s, about 13 minutes.
    const double elapsed = d == 0 ? now - double(savedTimer) : double(d) * 86400.0 - double(savedTimer) + now;
    const double m = std::fabs(roundHalfEven(elapsed)) / 60.0;
    if (m < 10.0) return;
    if (m < double(idleMinutesBeforeFlush(conc))) return;
    // 120 idle minutes give 120 / 60 x 0.5 = 1.0 s.
    flushOut = float(std::min(std::min(std::max(m, 60.0), 480.0) / 60.0 * 0.5, 2.0));
}

}  // namespace qv
