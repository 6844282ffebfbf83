/*
 * Drives the machine's units through the PLC link, with the unit rows of the tables as shared
 * state. adlc7a reads the status of all units in use, lets supervise end or fault running moves,
 * and then starts new ones through interlock and startRequested, where gogogogo writes the move
 * block. adlc7a2 is a second path for rows in a reference state and carries them through
 * referenceStep to finishReference. A stall marks the unit as faulted and stops the machine. From
 * then on gogogogo refuses the unit until a reference run has succeeded, and both paths start
 * nothing while machineStopped is 1.
 */
#include "machine/UnitMotion.h"

#include "machine/PlcLink.h"
#include "plc/RegisterMap.h"
#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/Values.h"
#include "platform/forms/OperatorAlert.h"
#include "store/MachineTables.h"
#include "store/SequenceCells.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace qv {

namespace {

using namespace unit;

constexpr float kNoValue = -999.0f;  // cell 16 before the first travelled value of a move
constexpr int32_t kBackoffSpeed = 200, kBackoffSteps = 25, kBackoffRamp = 2000;
constexpr int32_t kSearchRamp = 1500, kOffsetRamp = 1000;
constexpr int32_t kFastApproachSpeedLimit = 7000;
constexpr float kFastApproachFrom = 300.0f;  // steps: below this the search starts at once

bool isTurntable(int u) { return u == kTurntable1 || u == kTurntable2; }
bool isHand(int u) { return u == kZ || u == kZ2; }
int16_t handshakeWord(int u) { return u == kTurntable1 ? reg::kTurntableHandshake : reg::kTurntableHandshake2; }
int32_t whole(double v) { return toInt32(v); }

}  // namespace

UnitMotion::UnitMotion(MachineTables& tables, PlcLink& link, const Clock& clock, Timebase& time, Yielder& yielder,
                       OperatorAlert& alert, MessageText messageText)
    : t_(tables), link_(link), clock_(clock), pause_(time, yielder), alert_(alert),
      messageText_(std::move(messageText)) {}

float UnitMotion::now() const { return clock_.secondsSinceMidnight(); }

// Units beyond the table would read past the rows; none means nothing to poll.
int UnitMotion::unitsInUse() const { return std::clamp<int>(t_.unitCount, 0, kUnits); }

int UnitMotion::handInUse() const {
    const float step = t_.gantrySequence[gantry::kStep];
    // The second hand counts only on a six-unit machine and only during gantry steps 20 and 31; in
    // all other cases the first hand is meant.
    return t_.unitCount == 6 && (step == 20 || step == 31) ? kZ2 : kZ;
}

int16_t UnitMotion::requiredHandState() const {
    // The PLC state a hand must report before Y may move in hands mode: 3 on machines with fewer
    // than six units, unless the option string is ten ones, and 0 otherwise.
    return t_.unitCount < 6 && t_.optionString != QByteArrayLiteral("1111111111") ? 3 : 0;
}

bool UnitMotion::poll() {
    int16_t bad = 0;
    adlc7a(0, bad);
    // A missing reply counts as a bad poll as well, although badState stays 0 for it.
    return bad != 0 || statusMissing_;
}

// The order matters: all rows are refreshed and judged first, and only then may new moves start,
// so the start conditions see the same poll for each unit.
void UnitMotion::adlc7a(int32_t, int16_t& badState) {
    badState = 0;
    statusMissing_ = false;
    const int n = unitsInUse();
    if (n == 0) return;

    // One transfer for all units; without a good reply the rows keep their
    // last good values and nothing is judged or started on stale ones.
    if (!link_.read(reg::kUnitStatus, int16_t(reg::kUnitStatusItems * n))) {
        statusMissing_ = true;
        return;
    }
    std::array<int32_t, reg::kUnitStatusItems * kUnits + 1> status{};
    // The values are copied out before the loop below, because supervise can write to the same
    // link while later units are still to be read. Index 0 is unused, as the link counts from 1.
    for (int i = 1; i <= reg::kUnitStatusItems * n; ++i) status[size_t(i)] = link_.value(i);

    for (int u = 1; u <= n; ++u) {
        // Each unit has a block of kUnitStatusItems values: unit 1 starts after base 0, unit 2
        // after kUnitStatusItems.
        const int base = reg::kUnitStatusItems * (u - 1);
        const int32_t busy = status[size_t(base + 1)];
        const int32_t plcState = status[size_t(base + 2)];
        const int32_t travelled = status[size_t(base + 3)];
        // A busy word other than 0 or 1 makes the whole block of this unit unusable, so its row
        // keeps the last values and is not supervised.
        if (busy != 0 && busy != 1) continue;
        t_.unitCell(u, kBusy) = float(busy);
        t_.unitCell(u, kPlcState) = float(plcState);
        t_.unitCell(u, kTravelled) = float(travelled);
        if (plcState < 0 || plcState > 5) {
            // An invalid PLC state is stored and supervised all the same; it only keeps new moves
            // from starting in this poll.
            ++t_.badUnitStateCount;
            badState = 1;
        }
        supervise(u, int16_t(busy));
    }
    if (badState == 1) return;
    // A fault found above stopped the machine: nothing more is started.
    if (t_.machineStopped == 1) return;

    // When the interlock reports true, it has started Y or stopped the machine, and no requested
    // move may follow in the same poll.
    if (interlock()) return;
    startRequested();
}

void UnitMotion::supervise(int u, int16_t busy) {
    const float state = t_.unitCell(u, kState);
    // Rows that are idle, only requested, faulted or in a reference run are left alone here.
    if (!(state > 1 && state < 4)) return;
    // Shortly after a command the PLC may still report the state from before it. A unit leaving
    // its reference would show 0 and be taken for arrived.
    if (std::fabs(now() - t_.unitCell(u, kCommandTime)) <= kSupervisionDelay) return;

    // A PLC state of 4 ends nothing by itself: a unit that stops short while
    // reporting it is a stall like any other.
    const bool atReference = t_.unitCell(u, kPlcState) == 0;
    // Progress is needed as well as distance. gogogogo resets kLastTravelled to -999, so the first
    // supervised poll merely records the travel: with a distance of 500 and 500 travelled, the
    // arrival is seen one poll later.
    const bool reached =
        t_.unitCell(u, kTravelled) >= t_.unitCell(u, kDistance) && t_.unitCell(u, kProgress) == 1;
    if (atReference || reached) {
        // The target is reached but the unit still reports busy, so the move is ended by a later
        // poll.
        if (busy != 0) return;
        finishMove(u);
        return;
    }

    if (t_.unitCell(u, kTravelled) != t_.unitCell(u, kLastTravelled)) {
        // Each change of the travelled value restarts the stall time, so a slow unit is not
        // faulted as long as it moves.
        t_.unitCell(u, kLastChangeTime) = now();
        t_.unitCell(u, kLastTravelled) = t_.unitCell(u, kTravelled);
        t_.unitCell(u, kProgress) = 1;
    } else if (elapsedSince(t_.unitCell(u, kLastChangeTime), now()) > kStallTime && busy == 0) {
        stall(u);
    }
}

void UnitMotion::finishMove(int u) {
    if (t_.unitCell(u, kPlcState) == 4) t_.unitCell(u, kPlcState) = 0;
    // Without hands mode, state 0 fixes the position at 0 whatever the target was. Otherwise the
    // target is taken as reached, plus the correction of a forward move: target 1200 with
    // correction 15 gives 1215.
    if (t_.unitCell(u, kPlcState) == 0 && t_.handsMode == 0) {
        t_.unitCell(u, kPosition) = 0;
        t_.unitCell(u, kTarget) = 0;
    } else {
        t_.unitCell(u, kPosition) = t_.unitCell(u, kTarget) + t_.unitCell(u, kCorrectionInEffect);
    }
    for (int k : {kCorrectionInEffect, kState, kBusy, kProgress, kDistance}) t_.unitCell(u, k) = 0;
    t_.unitCell(u, kLastTravelled) = kNoValue;
    // The PLC block is zeroed along with the row, so no direction or distance of the old move
    // stays in it.
    clearMoveBlock(u);
    pause_.hold(kCommandPause);
}

// The unit stopped short of its target: its row takes the place where it
// stopped, and nothing may take the move for an arrival.
void UnitMotion::stall(int u) {
    float& position = t_.unitCell(u, kPosition);
    const float travelled = t_.unitCell(u, kTravelled);
    // Without progress the travelled value says nothing about this move and the position stays.
    // With it, a move from 1000 towards 3000 that stops after 400 ends at 1400, and one towards
    // 200 ends at 600.
    if (t_.unitCell(u, kProgress) == 1) {
        if (t_.unitCell(u, kTarget) > position)
            position += travelled;
        else
            position -= travelled;
    }
    t_.unitCell(u, kTarget) = position;
    if (t_.unitCell(u, kDistance) <= 0) {
        // A hand command: it has no distance to fall short of and leaves the
        // row's position alone, so the next polls simply end it.
        for (int k : {kBusy, kProgress, kDistance, kTravelled}) t_.unitCell(u, k) = 0;
        t_.unitCell(u, kLastTravelled) = kNoValue;
        return;
    }
    for (int k : {kBusy, kProgress, kDistance, kTravelled, kCorrectionInEffect}) t_.unitCell(u, k) = 0;
    t_.unitCell(u, kLastTravelled) = kNoValue;
    // The fault mark makes gogogogo refuse this unit; finishReference removes it after a
    // successful run.
    t_.unitFaults[u] = unitFault::kStalled;
    // A turntable keeps the faulted state in its row, which adlc7a2 skips, so a new reference
    // request must replace it. Other units go back to idle and carry only the fault mark.
    t_.unitCell(u, kState) = isTurntable(u) ? kFaulted : kIdle;
    clearMoveBlock(u);
    pause_.hold(kCommandPause);
    stopForUnitFault(u, "move stalled");
}

void UnitMotion::stopForUnitFault(int u, const char* why) {
    qCWarning(lcMachine) << "unit" << u << why << "at" << t_.unitCell(u, kPosition) << ": machine stopped";
    // Two groups of three cells, 1..3 and 4..6, each receive 20, 1, 1.
    for (int c : {1, 4}) {
        t_.plcTripleRequests[c] = 20;
        t_.plcTripleRequests[c + 1] = 1;
        t_.plcTripleRequests[c + 2] = 1;
    }
    // The gantry step and the pending targets are dropped, so that no half-finished sequence goes
    // on once the stop is lifted.
    t_.gantrySequence[gantry::kStep] = 0;
    t_.unitCell(kY, kPendingTarget) = 0;
    t_.unitCell(kZ, kPendingTarget) = 0;
    t_.machineStopped = 1;
    t_.stopReason = stopCode::kUnitFault;
}

// The four words are direction, speed, distance and ramp, in the order gogogogo writes them.
void UnitMotion::clearMoveBlock(int u) { link_.write(reg::unitMoveBlock(u), {0, 0, 0, 0}); }

// Orders the pending moves of Y and the hand: the hand goes first, then Y, and then the hand is
// sent to the travel height. True tells adlc7a to start nothing else in this poll. While Y or X is
// active, nothing pending is touched.
bool UnitMotion::interlock() {
    auto idle = [&](int u) { return t_.unitCell(u, kState) <= 0; };
    if (!idle(kY) || !idle(kX)) return false;

    const int hand = handInUse();
    float& pendingHand = t_.unitCell(kZ, kPendingTarget);
    float& pendingY = t_.unitCell(kY, kPendingTarget);

    if (pendingHand > 0 && idle(hand)) {
        t_.unitCell(hand, kTarget) = pendingHand;
        t_.unitCell(hand, kState) = kMoveRequested;
        // The slow hand move is needed only further out on Y. With a threshold of 2000, a Y
        // position of 2700 cancels it and 2800 keeps it.
        if (t_.unitCell(kY, kPosition) < float(t_.yThreshold) + 800.0f) t_.slowHandMove = 0;
        gogogogo(int16_t(hand), 0);
        // The target is in the row now. Clearing the pending cell lets Y have its turn once the
        // hand is idle again.
        pendingHand = 0;
        return false;
    }
    if (pendingHand <= 0 && idle(hand) && pendingY > 0) {
        t_.unitCell(kY, kTarget) = pendingY;
        // In hands mode Y may move only while the hand reports the required state. A mismatch
        // stops the machine and drops both pending moves, so Y does not start later by itself.
        if (t_.handsMode > 0 && t_.unitCell(hand, kPlcState) != float(requiredHandState())) {
            // The hand is not where the Y slide is safe.
            qCWarning(lcMachine) << "Y/hand interlock: hand" << hand << "reports" << t_.unitCell(hand, kPlcState)
                                 << "instead of" << requiredHandState() << ": machine stopped";
            for (int c : {1, 4}) {
                t_.plcTripleRequests[c] = 20;
                t_.plcTripleRequests[c + 1] = 1;
                t_.plcTripleRequests[c + 2] = 1;
            }
            t_.gantrySequence[gantry::kStep] = 0;
            pendingY = 0;
            pendingHand = 0;
            t_.machineStopped = 1;
            t_.stopReason = stopCode::kInterlock;
            return true;
        }
        t_.unitCell(kY, kState) = kMoveRequested;
        gogogogo(kY, 0);
        // gogogogo stops the machine when Y carries a fault mark; the hand must then get no new
        // target.
        if (t_.machineStopped == 1) return true;
        pendingY = 0;
        // The hand's next target is the travel height. The branch above takes it up in a later
        // poll, when Y and X are idle.
        pendingHand = t_.gantrySequence[gantry::kTravelHeight];
        return true;
    }
    return false;
}

void UnitMotion::startRequested() {
    const int n = unitsInUse();
    auto active = [&](int u) { return t_.unitCell(u, kState) > 0; };
    for (int u = 1; u <= n; ++u) {
        // An earlier unit in this loop may have stopped the machine through its fault mark.
        if (t_.machineStopped == 1) return;
        if (t_.unitCell(u, kState) != kMoveRequested) continue;
        if (t_.unitCell(u, kBusy) > 0) continue;
        // Y and X wait while either hand is active, and the hands wait for Y and X in turn, unless
        // handOverlapAllowed is 1. A start in this loop already counts for the units after it,
        // because gogogogo sets their state to moving.
        if ((u == kY || u == kX) && (active(kZ) || active(kZ2))) continue;
        if (isHand(u) && handOverlapAllowed != 1 && (active(kY) || active(kX))) continue;

        // Hand moves in hands mode need the handshake raised. It is written only when the last
        // known status is not 1, which saves the write and the pause on later moves.
        if (isHand(u) && t_.handsMode > 0 && t_.plcStatusD310 != 1) {
            link_.write(reg::kHandHandshake, {1});
            pause_.hold(kCommandPause);
        }
        if (isTurntable(u)) {
            // A turntable gets its handshake raised before each move; the reference run takes it
            // down again.
            link_.write(handshakeWord(u), {1});
            pause_.hold(kCommandPause);
        }
        gogogogo(int16_t(u), 0);
    }
}

void UnitMotion::gogogogo(int16_t u, int32_t targetOverride) {
    if (t_.machineStopped == 1 || u < 1 || u > kUnits) return;
    if (t_.unitFaults[u] != unitFault::kNone) {
        // Its position is not known: only a reference run may move it.
        if (isTurntable(u)) t_.unitCell(u, kState) = kFaulted;
        else t_.unitCell(u, kState) = kIdle;
        stopForUnitFault(u, "is faulted and was not moved");
        return;
    }

    const int32_t p = whole(t_.unitCell(u, kPosition));
    // A positive override replaces the target of the row for this call; the calls in this class
    // pass 0 and use the row.
    const int32_t target = targetOverride > 0 ? targetOverride : whole(t_.unitCell(u, kTarget));
    // Nothing to travel: the request is dropped without a write, since supervise would have no
    // distance to watch.
    if (target == p) {
        t_.unitCell(u, kState) = kIdle;
        return;
    }
    int32_t direction = 2;
    // Direction 2 runs towards the origin, 1 away from it, and the distance is always positive:
    // from 1200 to 500 gives direction 2 and 700 steps. Only a forward move takes the correction
    // into effect, which finishMove adds to the position.
    int32_t distance = p - target;
    if (target > p) {
        direction = 1;
        distance = target - p;
        t_.unitCell(u, kCorrectionInEffect) = t_.unitCell(u, kForwardCorrection);
    }
    if (u == kY) ++t_.unit3MoveCount;
    if (u == kZ) ++t_.unit5MoveCount;

    int32_t speed = whole(t_.unitCell(u, kTopSpeed));
    int32_t ramp = toInt16(t_.unitCell(u, kRamp));
    // The slow move applies to one forward hand move and is then used up. Speed is halved and the
    // ramp doubled to at least 20: a ramp of 8 becomes 20, and 15 becomes 30.
    if (isHand(u) && direction == 1 && t_.slowHandMove > 0) {
        t_.slowHandMove = 0;
        speed = whole(speed / 2.0);
        ramp = std::max(ramp * 2, 20);
    }
    // The limit applies after the doubling: 40 doubles to 80, is cut to 50 and goes out as 5000.
    ramp = std::clamp(ramp, 2, 50);

    t_.unitCell(u, kDistance) = float(distance);
    link_.write(reg::unitMoveBlock(u), {direction, speed, distance, ramp * 100});

    // The row is prepared for supervise: the command time starts its delay, and cleared progress
    // with no last travelled value keeps the figures of the last move from counting as an arrival.
    t_.unitCell(u, kCommandTime) = now();
    t_.unitCell(u, kState) = kMoving;
    t_.unitCell(u, kTravelled) = 0;
    t_.unitCell(u, kLastChangeTime) = now();
    t_.unitCell(u, kLastTravelled) = kNoValue;
    t_.unitCell(u, kProgress) = 0;
    pause_.hold(kCommandPause);
}

void UnitMotion::adlc7a2(int32_t) {
    if (t_.machineStopped == 1) return;
    const int n = unitsInUse();
    for (int u = 1; u <= n; ++u) {
        // The waits below yield: a stop made meanwhile holds for the rest of the call.
        if (t_.machineStopped == 1) return;
        const float state = t_.unitCell(u, kState);
        // States below 5 belong to normal moves and are handled by adlc7a. Busy units wait, so a
        // reference step never overlaps the approach before it.
        if (t_.unitCell(u, kBusy) != 0 || state < 5 || state == kFaulted) continue;
        // A true result ends the call, so that the unit's action can take effect before anything
        // else is done; false lets the next unit have its turn.
        if (referenceStep(u)) return;
    }
}

// Takes one unit a part of its reference run further: the request leads to an optional fast
// approach, state 6 waits and starts the search, state 7 watches it and state 8 finishes. state
// and plcState refer to the row itself, so each assignment is kept for the next call.
bool UnitMotion::referenceStep(int u) {
    float& state = t_.unitCell(u, kState);
    float& plcState = t_.unitCell(u, kPlcState);
    // PLC state 4 is treated like 0 during a reference run, which means that the reference has
    // been found.
    if (plcState == 4) plcState = 0;

    if (isTurntable(u)) {
        // The turntable's own handshake must be down before its reference run.
        pause_.yielding(kCommandPause);
        if (t_.machineStopped == 1) return true;
        // The handshake is read back before the run goes on. If it is still up, it is written to 0
        // and a later call reads it again.
        if (!link_.read(handshakeWord(u), 1)) return true;
        if (link_.value(1) != 0) {
            pause_.yielding(kCommandPause);
            link_.write(handshakeWord(u), {0});
            return true;
        }
    }

    if (isHand(u) && state == kReferenceRequested && t_.handsMode > 0) {
        if (t_.handsState > 0) return true;
        if (plcState == 2 && t_.handsState == 0) {
            // The hands coordination takes the run over.
            t_.handsState = 1;
            state = kIdle;
            return true;
        }
        if (!link_.read(reg::kHandHandshake, 1)) return true;
        // The same rule holds for a hand in hands mode: the run starts only after a read has shown
        // the handshake down.
        if (link_.value(1) != 0) {
            link_.write(reg::kHandHandshake, {0});
            return true;
        }
    }

    // A unit already at its reference skips the approach and the search.
    if (plcState == 0) state = 8;

    if (state == kReferenceRequested) {
        if (u == kY) t_.unit3MoveCount = 0;
        if (isHand(u)) t_.unit5MoveCount = 0;
        t_.unitCell(u, kTravelled) = -999;
        const float position = t_.unitCell(u, kPosition);
        // The fast approach stops 2 % of the travel before the origin: position 5000 with a travel
        // of 10000 gives 4800 steps. The rest is left to the slow search.
        const int32_t approach = whole(position) - whole(0.02 * t_.unitCell(u, kMaxTravel));
        // A unit already within 2 % of its travel of the origin searches at once.
        if (position > kFastApproachFrom && approach > 0) {
            const int32_t speed = std::min(whole(t_.unitCell(u, kTopSpeed)), kFastApproachSpeedLimit);
            const int32_t ramp = std::clamp(whole(t_.unitCell(u, kRamp)), 7, 60) * 100;
            link_.write(reg::unitMoveBlock(u), {2, speed, approach, ramp});
            t_.unitCell(u, kCommandTime) = now();
            // State 6 is set together with a fresh command time, so the delay before the search
            // counts from the approach.
            state = 6;
            return true;
        }
        state = 6;
    }

    if (state == 6) {
        if (elapsedSince(t_.unitCell(u, kCommandTime), now()) <= kSearchDelay) return false;
        t_.unitCell(u, kTravelled) = -999;
        // The search may run 5 % beyond the full travel, 10500 steps for a travel of 10000, so it
        // reaches the origin even if the position in the row was wrong.
        link_.write(reg::unitMoveBlock(u), {2, whole(t_.unitCell(u, kStartSpeed)),
                                            whole(1.05 * t_.unitCell(u, kMaxTravel)), kSearchRamp});
        t_.unitCell(u, kCommandTime) = now();
        state = 7;
        return true;
    }

    // The unqualified kReferenceCheck is a time in seconds, while unit::kReferenceCheck below is
    // the cell that holds the travelled value of the last check.
    if (state == 7 && elapsedSince(t_.unitCell(u, kCommandTime), now()) > kReferenceCheck) {
        if (plcState == 4) plcState = 0;
        if (plcState == 0) {
            state = 8;
            return true;
        }
        // The unit has moved since the last check, so the search goes on. The new value and time
        // are kept for the next comparison, and false lets the other units continue.
        if (t_.unitCell(u, kTravelled) != t_.unitCell(u, unit::kReferenceCheck)) {
            t_.unitCell(u, unit::kReferenceCheck) = t_.unitCell(u, kTravelled);
            t_.unitCell(u, kCommandTime) = now();
            return false;
        }
        if (isTurntable(u)) {
            // The PLC homes a turntable itself and its travelled value may
            // stay still: the run ends here and the handshake confirms it.
            state = 8;
        } else {
            pause_.yielding(kCommandPause);
            if (t_.machineStopped == 1) return true;
            // The search stands still without a reference: a short slow move is sent and the try
            // is counted. Below kReferenceTries the check time starts again and the unit stays in
            // state 7.
            link_.write(reg::unitMoveBlock(u), {2, kBackoffSpeed, kBackoffSteps, kBackoffRamp});
            ++referenceRetries[size_t(u)];
            if (referenceRetries[size_t(u)] < kReferenceTries) {
                t_.unitCell(u, unit::kReferenceCheck) = t_.unitCell(u, kTravelled);
                t_.unitCell(u, kCommandTime) = now();
                return true;
            }
            QString text;
            try {
                // The message text is an extra: if it cannot be read, the alert still appears with
                // the unit number.
                if (messageText_) text = messageText_(kNoProgressText);
            } catch (const std::exception& e) {
                qCWarning(lcMachine) << "message" << kNoProgressText << "not read:" << e.what();
            }
            alert_.alert(QStringLiteral(" adlc7a2 ") + text + QStringLiteral("  no. ") +
                             QString::fromLatin1(formatPicture(double(u), "000")),
                         AlertButtons::Ok);
            // The failed run still goes through state 8, so that finishReference clears the row
            // and the PLC block, and the flag then makes it mark the unit as not homed.
            referenceFailed_[size_t(u)] = true;
            state = 8;
        }
        t_.unitCell(u, unit::kReferenceCheck) = t_.unitCell(u, kTravelled);
        t_.unitCell(u, kCommandTime) = now();
    }

    // Also reached in the same call when the state was set to 8 above, for a unit already at its
    // reference or a search that ended without one.
    if (state == 8) finishReference(u);
    return false;
}

void UnitMotion::finishReference(int u) {
    if (isTurntable(u)) {
        link_.write(handshakeWord(u), {1});
        pause_.yielding(kCommandPause);
    }
    referenceRetries[size_t(u)] = 0;
    // The row starts again from 0 as idle. The counter above is reset too, so the next run has all
    // its tries.
    for (int k : {kState, kPosition, kTarget, kDistance, kBusy, kProgress, kTravelled}) t_.unitCell(u, k) = 0;
    t_.unitCell(u, kLastTravelled) = kNoValue;
    clearMoveBlock(u);

    if (referenceFailed_[size_t(u)]) {
        // Declared ended, but the unit's place is not known.
        referenceFailed_[size_t(u)] = false;
        // The position now reads 0 without being true, so the mark keeps gogogogo from moving the
        // unit on the strength of it.
        t_.unitFaults[u] = unitFault::kNotHomed;
        qCWarning(lcMachine) << "unit" << u << "reference run found no reference point: not homed";
        return;
    }
    t_.unitFaults[u] = unitFault::kNone;

    const int16_t offset = t_.homeOffsets[u];
    // A hand in hands mode is then moved off the reference by its home offset at half speed: -120
    // gives direction 1 and 120 steps, 120 gives direction 2.
    if (isHand(u) && t_.handsMode > 0 && offset != 0) {
        pause_.hold(kCommandPause);
        link_.write(reg::unitMoveBlock(u), {offset < 0 ? 1 : 2, whole(t_.unitCell(u, kTopSpeed) / 2.0),
                                            std::abs(int32_t(offset)), kOffsetRamp});
        // The place after the offset move is entered as the travel height, and the target with it,
        // so the row shows no open distance. The state stays 0, so supervise does not watch this
        // move.
        t_.unitCell(u, kPosition) = t_.gantrySequence[gantry::kTravelHeight];
        t_.unitCell(u, kTarget) = t_.gantrySequence[gantry::kTravelHeight];
    }
}

}  // namespace qv
