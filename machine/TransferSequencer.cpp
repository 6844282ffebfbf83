/*
 * Moves the gantry step by step through t_.transferSequence, one step per call of ttccwto at most.
 * Steps 1 to 3 lift and check the hands, and step 10 chooses between the requested target (step
 * 16) and the long way over homing and parking (steps 11 to 15). Both ways end in step 17, which
 * clears the step. A failed hand check leads back to step 1, and a repeated one is shown to the
 * operator. Each call first needs guardHolds, so the moves requested by one step have ended before
 * the next step runs.
 */
#include "machine/TransferSequencer.h"

#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/Values.h"
#include "platform/forms/OperatorAlert.h"
#include "store/MachineTables.h"
#include "store/SequenceCells.h"
#include "store/PositionHelpers.h"

#include <cmath>
#include <exception>

namespace qv {

namespace {
using namespace unit;
}  // namespace

TransferSequencer::TransferSequencer(MachineTables& tables, SettingsDatabase& settings, const Clock& clock,
                                     OperatorAlert& alert)
    : t_(tables), settings_(settings), clock_(clock), alert_(alert) {}

float TransferSequencer::now() const { return clock_.secondsSinceMidnight(); }

QString TransferSequencer::handCheckText() {
    return QStringLiteral(" ttccwto  3 -  ") + QStringLiteral("5   <<<   手 運行位置不正常  >>>");
}

// With hands mode on, the result is built from the states: 1 when the second hand of a six-unit
// machine is not at 0, 2 when the hands are at 0, and 0 when the first hand is not. With hands
// mode off, the PLC state of kZ is the result itself, so there the check needs a state of 2.
int16_t TransferSequencer::handCheckValue() const {
    const float z = t_.unitCell(kZ, kPlcState);
    if (t_.handsMode > 0) {
        if (t_.unitCount == 6 && t_.unitCell(kZ2, kPlcState) != 0) return 1;
        return z == 0 ? 2 : 0;
    }
    return int16_t(z);
}

bool TransferSequencer::handStateInRange() const {
    const float s = t_.unitCell(kZ, kPlcState);
    return s >= 0 && s <= 5;
}

bool TransferSequencer::guardHolds() const {
    if (t_.handsState > 0 || t_.gantrySequence[gantry::kStep] > 0) return false;
    for (int u = kY; u <= kZ2; ++u)
        if (t_.unitCell(u, kState) > 0 || t_.unitCell(u, kBusy) > 0) return false;
    for (int u : {kZ, kZ2}) {
        const float s = t_.unitCell(u, kPlcState);
        if (s < 0 || s > 5) return false;
    }
    return true;
}

// Without a stamp the old step time stays, so the wait that has already passed also counts for the
// new step and it can run at the next call.
void TransferSequencer::go(float step, bool stamp) {
    t_.transferSequence[transfer::kStep] = step;
    if (stamp) t_.transferSequence[transfer::kStepTime] = now();
}

void TransferSequencer::request(int u, double target) {
    int32_t v = toInt32(target);
    // A refused request is only logged. The sequence goes on to its next step, where the hand
    // checks or the prompts of step 11 notice a unit that did not move.
    if (requestUnitMove(t_, int16_t(u), v) != 0)
        qCWarning(lcMachine) << "transfer step" << t_.transferSequence[transfer::kStep] << ": unit" << u << "request" << target
                             << "refused";
}

void TransferSequencer::prompt(float code) {
    // A prompt that is still open is not overwritten. The caller leaves its step unchanged, so the
    // condition is tested again at later calls.
    if (t_.alarmRequest[prompt::kState] != 0) return;
    t_.alarmRequest[prompt::kState] = 1;
    t_.alarmRequest[prompt::kCode] = code;
}

void TransferSequencer::handCheckFailed() {
    auto& c = t_.transferSequence;
    // The first failure repeats the lift from step 1 and the second one alerts. In teach mode the
    // request then ends through step 17; otherwise the step stays as it is and the check runs
    // again at a later call.
    if (c[transfer::kRetried] == 0) {
        c[transfer::kRetried] = 1;
        go(1, false);
        return;
    }
    c[transfer::kRetried] = 0;
    qCWarning(lcMachine) << "transfer: hand check failed twice";
    alert_.alert(handCheckText(), AlertButtons::Ok);
    if (t_.teachMode == 1) {
        c[transfer::kRequest] = kHonoured;
        go(17);
    }
}

void TransferSequencer::ttccwto() {
    auto& c = t_.transferSequence;
    if (!guardHolds()) return;
    // The stop is looked at after the guard, so the step is cleared only once the units and hands
    // are at rest.
    if (t_.machineStopped > 0) {
        c[transfer::kStep] = 0;
        parkCheckFailures_ = 0;
        return;
    }
    const float step = c[transfer::kStep];
    // The absolute value covers midnight: a stamp of 86399 against a clock of 0.5 differs by
    // 86398.5, so the step runs at once and does not wait for a day.
    if (step != 1 && !(std::fabs(now() - c[transfer::kStepTime]) > kStepTime)) return;

    const float z5 = t_.unitCell(kZ, kPlcState);
    const float z6 = t_.unitCell(kZ2, kPlcState);
    const float travelHeight = t_.gantrySequence[gantry::kTravelHeight];

    if (step == 1) {
        // Targets left pending for Y and the hand would be started by the interlock of UnitMotion
        // in the middle of this sequence.
        t_.unitCell(kY, kPendingTarget) = 0;
        t_.unitCell(kZ, kPendingTarget) = 0;
        // In hands mode the hands coordination does the lift, and handsState above 0 keeps
        // guardHolds false until it is done. Otherwise the hand is sent to 0 by a unit request.
        if (t_.handsMode == 1)
            t_.handsState = 1;
        else
            request(kZ, 0);
        go(2);
    } else if (step == 2) {
        if (t_.handsMode == 1) {
            if (t_.handsState > 0) return;
            // Hands that already report 0 need no second lift, so step 3 is skipped.
            if (z5 == 0 && z6 == 0) return go(10, false);
            t_.handsState = 1;
            go(3, false);
        } else {
            // State 2 is the value the check in step 10 asks for, so the move to the travel height
            // is needed only for other states.
            if (z5 == 2) return go(10, false);
            request(kZ, travelHeight);
            go(3);
        }
    } else if (step == 3) {
        if (t_.handsMode == 1) {
            if (t_.handsState > 0) return;
            if (z5 == 0 && z6 == 0) return go(10);
        } else if (z5 == 2) {
            return go(10);
        }
        handCheckFailed();
    } else if (step == 10) {
        if (!handStateInRange()) return;
        if (handCheckValue() != 2) {
            // Setting the retry flag here means that a failure in step 3 after this restart alerts
            // at once.
            c[transfer::kRetried] = 1;
            return go(1, false);
        }
        if (c[transfer::kRequest] == kStopAfterCheck) {
            c[transfer::kRequest] = kHonoured;
            return go(17, false);
        }
        c[transfer::kRetried] = 0;
        // A negative target leaves its axis alone. Y = -1 with X = 1200 moves only X and goes to
        // step 16; 0 for both requests the home position and goes on to step 11.
        if (c[transfer::kTargetY] >= 0) request(kY, roundHalfEven(c[transfer::kTargetY]));
        if (c[transfer::kTargetX] >= 0) request(kX, roundHalfEven(c[transfer::kTargetX]));
        go(c[transfer::kTargetY] != 0 || c[transfer::kTargetX] != 0 ? 16 : 11);
    } else if (step == 11) {
        // The midpoints are approached only from the reference, so both axes must report state 0
        // before the next moves.
        if (t_.unitCell(kY, kPlcState) != 0) return prompt(kYPrompt);
        if (t_.unitCell(kX, kPlcState) != 0) return prompt(kXPrompt);
        int32_t midX = 0, midY = 0;
        try {
            derivePositionMidpoints(settings_, midX, midY);
        } catch (const std::exception& e) {
            // Without the midpoints the gantry stays where it is; tried again in a second.
            qCWarning(lcMachine) << "transfer: position midpoints not read:" << e.what();
            c[transfer::kStepTime] = now();
            return;
        }
        request(kY, midY);
        request(kX, midX);
        go(12);
    } else if (step == 12) {
        if (t_.handsMode == 1)
            t_.handsState = 1;
        else
            request(kZ, 0);
        go(13);
    } else if (step == 13) {
        request(kZ, travelHeight);
        // Only a machine with six units has a second hand to lift.
        if (t_.unitCount == 6) request(kZ2, travelHeight);
        go(14);
    } else if (step == 14) {
        request(kY, 0);
        request(kX, 0);
        go(15);
    } else if (step == 15) {
        if (!handStateInRange()) return;
        if (handCheckValue() != 2) {
            c[transfer::kRetried] = 1;
            // Step 10 passes again on the way back and clears the retry flag, so
            // a hand that never shows its travel height would home the gantry
            // over and over without a word: the second failure here tells the
            // operator, as a second failure of the lift does.
            if (++parkCheckFailures_ >= 2) {
                parkCheckFailures_ = 0;
                qCWarning(lcMachine) << "transfer: hand check after parking failed twice";
                alert_.alert(handCheckText(), AlertButtons::Ok);
                if (t_.teachMode == 1) {
                    c[transfer::kRetried] = 0;
                    c[transfer::kRequest] = kHonoured;
                    return go(17);
                }
            }
            return go(1, false);
        }
        parkCheckFailures_ = 0;
        // Half the travel is rounded to the even neighbour: a travel of 8001 gives 4000.5 and
        // parks at 4000.
        request(kY, roundHalfEven(t_.unitCell(kY, kMaxTravel) / 2.0));
        request(kX, roundHalfEven(t_.unitCell(kX, kMaxTravel) / 2.0));
        go(17, false);
    } else if (step == 16) {
        // This request ends with the hand still lifted; without it the hand moves on to the
        // requested height.
        if (c[transfer::kRequest] == kStopAfterMove) {
            c[transfer::kRequest] = kHonoured;
            return go(17, false);
        }
        request(kZ, c[transfer::kHandHeight]);
        go(17);
    } else if (step == 17) {
        // The pending targets are cleared again, so nothing is left for the interlock to start
        // after the sequence. The failure count starts afresh for the next request.
        for (int u : {kY, kZ, kZ2}) t_.unitCell(u, kPendingTarget) = 0;
        c[transfer::kStep] = 0;
        parkCheckFailures_ = 0;
    }
}

}  // namespace qv
