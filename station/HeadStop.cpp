/*
 * Runs a short timed sequence that lifts a bottle off a dosing head and then stops the machine,
 * and separately colours the four channel boxes. start() arms the sequence in s_.headStopMove, and
 * Timer5_Timer waits for the gantry and its units to be idle before it takes the next step. The
 * steps are a transfer move, a gantry pick at the head, and the stop. A timeout, a head that is
 * not taught or an exception ends in the same stopMachine(). swap99() stands apart and uses only
 * the bottle choice and the queue lines.
 */
#include "station/HeadStop.h"

#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/Values.h"
#include "station/BottleChoice.h"
#include "station/StationState.h"
#include "store/MachineTables.h"
#include "store/SequenceCells.h"

#include <cmath>

namespace qv {

HeadStop::HeadStop(StationState& state, MachineTables& tables, const Clock& clock, SupervisorView& view,
                   const BottleChoice& choice)
    : s_(state), t_(tables), clock_(clock), view_(view), choice_(choice) {}

// The reading falls back to zero at midnight, so two of them cannot simply be subtracted.
float HeadStop::now() const { return clock_.secondsSinceMidnight(); }

void HeadStop::start(int position) {
    s_.headStopMove[headMove::kPosition] = float(position);
    s_.headStopMove[headMove::kStep] = headMove::kStepStart;
    s_.headStopStepStart = now();
    view_.holdMainLoop(true);
    view_.runHeadStop(true);
}

// Clears the pick source that the lifting step may have filled, and releases the main loop that
// start() held.
void HeadStop::stopMachine() {
    auto& g = t_.gantrySequence;
    g[gantry::kFirstSourceX] = g[gantry::kFirstSourceY] = g[gantry::kFirstSourceZ] = 0;
    view_.holdMainLoop(false);
    view_.runHeadStop(false);
    s_.headStopMove[headMove::kStep] = headMove::kStepStart;
    const float pattern[] = {20, 1, 1, 20, 1, 1};
    for (int i = 0; i < 6; ++i) t_.plcTripleRequests[triple::kFirst + i] = pattern[i];
    t_.machineStopped = 1;
    t_.stopReason = stopCode::kHeadStop;
}

void HeadStop::Timer5_Timer() {
    try {
        auto& g = t_.gantrySequence;
        auto& x = t_.transferSequence;
        const int step = int(s_.headStopMove[headMove::kStep]);
        bool idle = g[gantry::kStep] <= 0;
        for (int u = unit::kY; u <= unit::kZ; ++u)
            idle = idle && t_.unitCell(u, unit::kState) <= 0 && t_.unitCell(u, unit::kBusy) <= 0;
        // The transfer is waited for only in the step after this sequence has started it.
        if (step == headMove::kStepRehoming) idle = idle && x[transfer::kStep] <= 0;
        if (!idle) {
            // The start time is renewed at each step, so every step has its own 300 s: one begun
            // at 1000 gives up on the first busy tick after 1300.
            if (elapsedSince(s_.headStopStepStart, now()) > kStepTimeoutSeconds) {
                qCWarning(lcStation) << "head stop: the gantry or the transfer did not finish within"
                                     << kStepTimeoutSeconds << "s in step" << step << "; the machine is stopped";
                // The machine is stopped before the operator is told, so the message cannot delay
                // the stop.
                stopMachine();
                view_.tellOperator(view_.message(supervisorText::kHeadStopTimeout));
            }
            return;
        }
        const int p = int(roundHalfEven(s_.headStopMove[headMove::kPosition]));
        if (step == headMove::kStepStart) {
            x[transfer::kTargetY] = 0;
            x[transfer::kTargetX] = 0;
            x[transfer::kHandHeight] = g[gantry::kTravelHeight];
            x[transfer::kRetried] = 0;
            x[transfer::kStep] = 2;
            s_.headStopMove[headMove::kStep] = headMove::kStepRehoming;
            s_.headStopStepStart = now();
        } else if (step == headMove::kStepRehoming) {
            // Tested before p is used as an index into the position tables.
            if (p < BottleChoice::kHeadBase + 1 || p > BottleChoice::kHeadBase + 4 || !choice_.taught(p)) {
                qCWarning(lcStation) << "head stop: head position" << p
                                     << "is not a taught head; the machine stops without picking";
                stopMachine();
                return;
            }
            // Only the first source is filled below, so places left over from an earlier move are
            // zeroed.
            for (int k = gantry::kFirstDestinationX; k <= gantry::kFirstDestinationZ; ++k) g[k] = 0;
            for (int k = gantry::kSecondPlace; k <= gantry::kSecondOrigin; ++k) g[k] = 0;
            g[gantry::kFirstSourceX] = float(t_.positionX[p]);
            g[gantry::kFirstSourceY] = float(t_.positionY[p]);
            g[gantry::kFirstSourceZ] = float(t_.positionZ1[p]);
            g[gantry::kAbort] = code::kAbort;
            g[gantry::kEndCode] = 31;
            // A step above zero fails the idle test, so later ticks wait for the gantry to finish
            // the lift.
            g[gantry::kStep] = 5;
            s_.headStopMove[headMove::kStep] = headMove::kStepLifting;
            s_.headStopStepStart = now();
        } else {
            stopMachine();
        }
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "head stop failed, the machine is stopped:" << e.what();
        stopMachine();
    }
}

// The order of the three passes decides the colour. A channel with a bottle starts at 12, a
// pending line that uses the bottle sets it to 0, and the same number in one of boxes 4 to 28 sets
// it back to 12. With bottle 17 in channel 1, a pending line for 17 and another 17 in box 9, the
// result is 12.
void HeadStop::swap99() {
    int16_t b[5] = {0, 0, 0, 0, 0};
    int colour[5] = {0, 0, 0, 0, 0};
    for (int c = 1; c <= 4; ++c) {
        b[c] = choice_.boxNumber(c - 1);
        colour[c] = b[c] > 0 ? 12 : 0;
    }
    for (int slot = 1; slot <= StationState::kSlots; ++slot) {
        if (s_.queueSlotPosition[slot] <= 0) continue;
        for (int line = 1; line <= StationState::kLinesPerSlot; ++line) {
            const int row = StationState::lineRow(slot, line);
            if (!choice_.linePending(row)) continue;
            for (int c = 1; c <= 4; ++c) {
                if (b[c] == s_.slotLineBottle[row]) {
                    colour[c] = 0;
                    break;
                }
            }
        }
    }
    for (int box = 4; box <= 28; ++box) {
        const int16_t n = choice_.boxNumber(box);
        if (n <= 0) continue;
        for (int c = 1; c <= 4; ++c)
            if (b[c] > 0 && b[c] == n) colour[c] = 12;
    }
    for (int c = 1; c <= 4; ++c) view_.setBoxColour(c - 1, colour[c]);
}

}  // namespace qv
