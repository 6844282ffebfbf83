/*
 * Each timer tick takes the blink phase from the clock, paints the problem boxes that hold a
 * number, and stops the timer once none does. The start of the count and of the blink period live
 * in the shared station state between ticks; a count start of 0 means that no count is running.
 */
#include "station/AlarmCountdown.h"

#include "platform/Clock.h"
#include "platform/Values.h"
#include "station/StationState.h"
#include "store/MachineTables.h"

#include <cmath>

namespace qv {

void requestSignalTriples(MachineTables& t, float a) {
    // The first value last: it marks the triple as requested.
    for (int base : {1, 4}) {
        t.plcTripleRequests[base + 1] = a;
        t.plcTripleRequests[base + 2] = 0;
        t.plcTripleRequests[base] = a;
    }
}

AlarmCountdown::AlarmCountdown(StationState& state, MachineTables& tables, const Clock& clock,
                               AlarmCountdownView& view)
    : state_(state), t_(tables), clock_(clock), view_(view) {}

void AlarmCountdown::Timer2_Timer() {
    const float now = clock_.secondsSinceMidnight();
    if (state_.alarmCountdownStart == 0) state_.alarmCountdownStart = now;
    // When the clock falls back to 0 at midnight, fabs turns the jump into a large c, which starts
    // a new blink period.
    const float c = std::fabs(now - state_.problemBlinkTime);
    if (c >= kBlinkPeriod) state_.problemBlinkTime = now;

    int colour = 9;
    // In the first 2 s of a period the boxes get 9; after that 12 during the count, or 0 once it
    // is over.
    if (c > kBlinkPeriod / 2) {
        const float b = std::fabs(now - state_.alarmCountdownStart);
        view_.showCountdown(QString::fromLatin1(formatPicture(kCountdown - b, "##0.0")));
        colour = 0;
        if (b < kCountdown) {
            requestSignalTriples(t_, kSignal);
            colour = 12;
        }
    }

    bool any = false;
    for (int box = kFirstBox; box <= kLastBox; ++box) {
        if (leadingValue(view_.problemBoxText(box).toLatin1()) > 0) {
            view_.setProblemBoxBack(box, colour);
            any = true;
        }
    }
    if (any) return;
    for (int box = kFirstBox; box <= kLastBox; ++box) view_.setProblemBoxBack(box, 0);
    state_.alarmCountdownStart = 0;
    view_.stopCountdownTimer();
}

}  // namespace qv
