/*
 * Turns a pause in seconds into a nanosecond deadline and waits for it, whole or in slices.
 */
#include "machine/MotionPause.h"

#include "platform/Yield.h"
#include "platform/serial/Timebase.h"

#include <algorithm>

namespace qv {

void MotionPause::hold(double seconds) { time_.waitUntilNs(time_.nowNs() + qint64(seconds * 1e9)); }

void MotionPause::yielding(double seconds) {
    const qint64 end = time_.nowNs() + qint64(seconds * 1e9);
    do {
        yielder_.yieldNow();
        const qint64 now = time_.nowNs();
        if (now >= end) break;
        // The last slice is cut to the deadline: with instant yields, 12 ms is waited as 5, 5 and
        // 2.
        time_.waitUntilNs(std::min(end, now + qint64(kSliceMs) * 1'000'000));
    } while (time_.nowNs() < end);
}

}  // namespace qv
