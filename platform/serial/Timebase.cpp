/*
 * Provides the serial layer's time from the machine's steady clock or from a fake clock.
 */
#include "platform/serial/Timebase.h"

#include "platform/Clock.h"

#include <chrono>
#include <thread>

namespace qv {

qint64 SteadyTimebase::nowNs() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SteadyTimebase::waitUntilNs(qint64 t) {
    const qint64 now = nowNs();
    if (t > now) std::this_thread::sleep_for(std::chrono::nanoseconds(t - now));
}

qint64 FakeTimebase::nowNs() const { return clock_.now().toMSecsSinceEpoch() * 1'000'000; }

void FakeTimebase::waitUntilNs(qint64 t) {
    const qint64 now = nowNs();
    // Rounding down would stop short of t: 1,200,000 ns left must advance 2 ms, not 1.
    if (t > now) clock_.advanceMs((t - now + 999'999) / 1'000'000);
}

}  // namespace qv
