/*
 * Carries bottles through up to two picks and two places by advancing one step number kept in the
 * shared machine tables. Each tick, to5555as handles a machine stop, the idle guard and the end
 * code, then runs the block of the step that is due. A block that commands motion stores the
 * following step and ends the tick, while a skipped pick or place passes on within it. Hand moves
 * and Y slides are either stepped here or left as pending targets, which hold back later steps
 * until they are cleared.
 */
#include "machine/GantrySequencer.h"

#include "machine/PlcLink.h"
#include "plc/RegisterMap.h"
#include "machine/UnitMotion.h"
#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/Values.h"
#include "store/MachineTables.h"
#include "store/SequenceCells.h"

#include <cmath>

namespace qv {

namespace {

using namespace unit;

constexpr float kDay = 86400.0f;

int32_t whole(double v) { return toInt32(v); }

}  // namespace

GantrySequencer::GantrySequencer(MachineTables& tables, UnitMotion& units, PlcLink& link, const Clock& clock,
                                 ReloadSettings reloadSettings)
    : t_(tables), units_(units), link_(link), clock_(clock), reloadSettings_(std::move(reloadSettings)) {}

float GantrySequencer::now() const { return clock_.secondsSinceMidnight(); }

// With six units the second bottle has its own hand, kZ2; with any other count kZ does the work of
// both hands.
int GantrySequencer::hand() const { return t_.unitCount == 6 ? kZ2 : kZ; }

float GantrySequencer::approach() const { return std::fabs(t_.gantrySequence[gantry::kApproachY]); }

void GantrySequencer::writeCommandWord(int32_t value) { link_.write(reg::kCommandWord, {value}); }

// Everything here must hold before a step may run. A failed guard changes neither the step nor its
// time, so the same step is tried again on the next tick.
bool GantrySequencer::guardHolds() const {
    auto& t = t_;
    for (int u = kY; u <= kZ2; ++u)
        if (t.unitCell(u, kState) > 0 || t.unitCell(u, kBusy) > 0) return false;
    if (!handStatesInRange()) return false;
    if (t.handsState > 0) return false;
    const bool pending = t.unitCell(kY, kPendingTarget) > 0 || t.unitCell(kZ, kPendingTarget) > 0;
    // Pending targets block the steps after 5, so step 10 cannot send X and Y while those of the
    // first pick remain. Step 5 may still run, and clears them itself.
    if (pending && t.gantrySequence[gantry::kStep] > 5) return false;
    if (t.gantrySequence[gantry::kPause] > 0) return false;
    if (t.transferSequence[transfer::kStep] > 0) return false;
    return true;
}

bool GantrySequencer::handStatesInRange() const {
    for (int u : {kZ, kZ2}) {
        const float s = t_.unitCell(u, kPlcState);
        if (s < 0 || s > 5) return false;
    }
    return true;
}

void GantrySequencer::to5555as(int32_t) {
    auto& g = t_.gantrySequence;
    const float at = now();
    elapsed_ = at - g[gantry::kStepTime];
    // A negative difference means midnight has passed: a step stored at 86399.5 and looked at 0.75
    // s into the new day gives 86400 - 86399.5 + 0.75 = 1.25 s.
    if (elapsed_ < 0) elapsed_ = kDay - g[gantry::kStepTime] + at;

    if (t_.machineStopped > 0) {
        g[gantry::kStep] = 0;
        g[gantry::kFirstPlace] = 0;
        g[gantry::kSecondPlace] = 0;
        return;
    }
    if (!guardHolds()) return;

    // A tick that starts on the step named by the end code ends the run instead of doing that
    // step, so 20 ends it before the first place. kEndToEnd is left out because step 31 must pass
    // its hand checks before it calls finish().
    if (g[gantry::kEndCode] != kEndToEnd && g[gantry::kEndCode] == g[gantry::kStep]) {
        g[gantry::kEndCode] = 0;
        g[gantry::kStep] = 0;
        g[gantry::kApproachSide] = 0;
        units_.handOverlapAllowed = 0;
        t_.unitCell(kY, kPendingTarget) = 0;
        t_.unitCell(kZ, kPendingTarget) = 0;
        writeCommandWord(0);
        return;
    }

    // Exactly 1 s is not yet due. elapsed_ stays fixed for the tick while the step is read afresh,
    // so a pick skipped in step 5 sets step 10 and that block runs at once.
    auto due = [&](float step) { return g[gantry::kStep] == step && elapsed_ > kStepTime; };
    // A block that only changes the step lets the following blocks run now.
    if (due(5) && step5() == Flow::Return) return;
    // Steps 6 to 8 do the first pick without the interlock: lower the hand, slide Y into the
    // bottle, raise the hand. With the interlock the step goes from 5 straight to 10, and likewise
    // from 10 to 20, 20 to 26 and 26 to 31.
    if (due(6) && handStep(kZ, g[gantry::kFirstSourceZ], 7) == Flow::Return) return;
    if (due(7) && slideStep(kZ, true, 8) == Flow::Return) return;
    if (due(8) && handStep(kZ, g[gantry::kTravelHeight], 10) == Flow::Return) return;
    if (due(10) && step10() == Flow::Return) return;
    if (due(11) && handStep(hand(), g[gantry::kSecondSourceZ], 12) == Flow::Return) return;
    if (due(12) && slideStep(hand(), true, 13) == Flow::Return) return;
    if (due(13) && handStep(hand(), g[gantry::kTravelHeight], 20) == Flow::Return) return;
    if (due(20) && step20() == Flow::Return) return;
    if (due(21) && handStep(kZ, g[gantry::kFirstDestinationZ], 22) == Flow::Return) return;
    if (due(22) && slideStep(kZ, false, 23) == Flow::Return) return;
    if (due(23) && handStep(kZ, g[gantry::kTravelHeight], 26) == Flow::Return) return;
    if (due(26) && step26() == Flow::Return) return;
    if (due(27) && handStep(hand(), g[gantry::kSecondDestinationZ], 28) == Flow::Return) return;
    if (due(28) && slideStep(hand(), false, 29) == Flow::Return) return;
    if (due(29) && handStep(hand(), g[gantry::kTravelHeight], 31) == Flow::Return) return;
    if (due(31) && step31() == Flow::Return) return;
    if (due(33)) {
        writeCommandWord(0);
        g[gantry::kStep] = 0;
    }
}

GantrySequencer::Flow GantrySequencer::step5() {
    auto& g = t_.gantrySequence;
    if (units_.handOverlapAllowed != 1 && (t_.unitCell(kZ, kState) > 0 || t_.handsState > 0)) return Flow::Return;
    g[gantry::kApproachSide] = 0;
    t_.unitCell(kY, kPendingTarget) = 0;
    t_.unitCell(kZ, kPendingTarget) = 0;

    return pick({.x = whole(g[gantry::kFirstSourceX]),
                 .y = g[gantry::kFirstSourceY],
                 .z = g[gantry::kFirstSourceZ],
                 .hand = kZ,
                 .approachAtOrigin = true,
                 .lowerStep = 6,
                 .nextStep = 10});
}

GantrySequencer::Flow GantrySequencer::step10() {
    auto& g = t_.gantrySequence;
    if (g[gantry::kAbort] == code::kAbort) {
        g[gantry::kAbort] = 0;
        g[gantry::kStep] = 0;
        return Flow::Return;
    }
    if (units_.handOverlapAllowed != 1) {
        if (t_.unitCell(kZ, kState) > 0 || t_.handsState > 0) return Flow::Return;
        t_.unitCell(kY, kPendingTarget) = 0;
        t_.unitCell(kZ, kPendingTarget) = 0;
    }
    if (!handCheck()) return Flow::Return;
    handCheckFailures = 0;
    g[gantry::kApproachSide] = 0;
    units_.handOverlapAllowed = 0;

    // The interlock serves the second hand here, with the first hand's pending target cell.
    return pick({.x = whole(g[gantry::kSecondSourceX] - g[gantry::kSecondHandOffsetX]),
                 .y = g[gantry::kSecondSourceY],
                 .z = g[gantry::kSecondSourceZ],
                 .hand = hand(),
                 .approachAtOrigin = false,
                 .lowerStep = 11,
                 .nextStep = 20});
}

GantrySequencer::Flow GantrySequencer::pick(const Pick& p) {
    auto& g = t_.gantrySequence;
    const float d = approach();
    // The approach lies before the source, on the near side, unless that
    // falls below the axis origin: then beyond it (cell 30 = 1).
    int32_t y = whole(p.y - d);
    // With d 600, a source at Y 2000 is approached at 1400 and the side flag stays 0. A source at
    // 500 would give -100, so the gantry goes to 1100 and the flag becomes 1. A source at 600
    // gives 0, which step 5 accepts and step 10 turns into 1200.
    if (p.y > 0 && (y < 0 || (y == 0 && !p.approachAtOrigin))) {
        y = whole(p.y + d);
        g[gantry::kApproachSide] = 1;
    }
    if (!(p.y != 0 && p.y < float(t_.yThreshold))) writeCommandWord(0);
    if (p.y <= 0 || p.x < 0) {
        g[gantry::kStep] = p.nextStep;
        return Flow::Continue;
    }
    // The approach decides here, not the source: with yThreshold 1000, an approach at 1400 is
    // below 1800 and sets the word.
    if (y < t_.yThreshold + kSlowZone) writeCommandWord(1);
    if (throughInterlock()) {
        // This turns the approach back into the source, 1400 + 600 or 1100 - 600. Both limits are
        // checked before a pending cell is filled, because handStep and slideStep, which check
        // them otherwise, are passed over on this path.
        const float sourceY = g[gantry::kApproachSide] == 0 ? float(y) + d : float(y) - d;
        if (!withinTravel(p.hand, p.z)) return refuse(p.hand, p.z), Flow::Return;
        if (!withinTravel(kY, sourceY)) return refuse(kY, sourceY), Flow::Return;
        t_.unitCell(kZ, kPendingTarget) = p.z;
        t_.unitCell(kY, kPendingTarget) = sourceY;
        g[gantry::kStep] = p.nextStep;
        units_.handOverlapAllowed = 0;
    } else {
        g[gantry::kStep] = p.lowerStep;
    }
    // The step is stored before this call because a refusal inside it sets the step to 0; storing
    // it afterwards would bring a stopped sequence back to life.
    sendXY(p.x, y);
    g[gantry::kStepTime] = now();
    return Flow::Return;
}

GantrySequencer::Flow GantrySequencer::step20() {
    auto& g = t_.gantrySequence;
    if (t_.unitCell(kZ, kState) > 0 || t_.unitCell(kZ2, kState) > 0 || t_.handsState > 0) return Flow::Return;
    if (t_.unitCount == 6) {
        if (!handStatesInRange()) return Flow::Return;
        if (!handCheck()) return Flow::Return;
    }
    g[gantry::kApproachSide] = 0;
    handCheckFailures = 0;
    writeCommandWord(0);

    const float d = approach();
    const int32_t x = whole(g[gantry::kFirstDestinationX]);
    const int32_t y = whole(g[gantry::kFirstDestinationY]);
    if (x < 0 || y <= 0) {
        g[gantry::kStep] = 26;
        return Flow::Continue;
    }
    g[gantry::kStep] = 21;
    t_.slowHandMove = 2;
    if (y < t_.yThreshold + kSlowZone) {
        writeCommandWord(1);
        t_.slowHandMove = 0;
    }
    if (throughInterlock()) {
        // X and Y go to the place itself, so the pending Y is the point d away for the slide out
        // of the bottle.
        const float outY = approachFrom(y, d);
        if (!withinTravel(kZ, g[gantry::kFirstDestinationZ])) return refuse(kZ, g[gantry::kFirstDestinationZ]), Flow::Return;
        if (!withinTravel(kY, outY)) return refuse(kY, outY), Flow::Return;
        t_.unitCell(kZ, kPendingTarget) = g[gantry::kFirstDestinationZ];
        t_.unitCell(kY, kPendingTarget) = outY;
        g[gantry::kStep] = 26;
    }
    g[gantry::kStepTime] = now();
    sendXY(x, y);
    return Flow::Return;
}

// The hand check stands last because it counts failures: hands that are still moving or out of
// range return false without bringing the reset closer.
bool GantrySequencer::sixUnitHandsReady() {
    if (t_.unitCell(kZ, kState) > 0 || t_.unitCell(kZ2, kState) > 0 || t_.handsState > 0) return false;
    return handStatesInRange() && handCheck();
}

bool GantrySequencer::throughInterlock() const {
    // The interlock slides Y only while the hand reports the state it requires.
    // Where that is the state of a raised hand (coordinated hands of six-unit
    // machines and of the single-bottle build), a hand lowered through the
    // pending target can never pass it: the machine would stop at the first
    // slide. There the sequence moves the hands and slides itself.
    return t_.targetZMode == 1 && !(t_.handsMode > 0 && units_.requiredHandState() == 0);
}

float GantrySequencer::approachFrom(int32_t y, float d) {
    // The slide comes from the near side unless that lies before the axis start.
    float outY = float(y) - d;
    // With d 600, Y 2000 gives 1400, while Y 500 gives -100 and so becomes 1100. A result of 0
    // also goes to the far side; as a pending target, 0 would count as none in guardHolds.
    if (outY <= 0) {
        outY = float(y) + d;
        t_.gantrySequence[gantry::kApproachSide] = 1;
    }
    return outY;
}

GantrySequencer::Flow GantrySequencer::step26() {
    auto& g = t_.gantrySequence;
    if (t_.unitCount == 6 && !sixUnitHandsReady()) return Flow::Return;
    handCheckFailures = 0;
    g[gantry::kApproachSide] = 0;
    units_.handOverlapAllowed = 0;
    writeCommandWord(1);

    const float d = approach();
    // Taking off the offset puts the second hand over the place: a destination of 5000 with an
    // offset of 300 sends X to 4700.
    const int32_t x = whole(g[gantry::kSecondDestinationX] - g[gantry::kSecondHandOffsetX]);
    const int32_t y = whole(g[gantry::kSecondDestinationY]);
    if (x < 0 || y <= 0) {
        // Without a second place, a run with no end code or with 31 goes on to step 31, and a code
        // between 0 and 31 ends it here.
        if (g[gantry::kEndCode] <= 0 || g[gantry::kEndCode] >= kEndToEnd) {
            g[gantry::kStep] = 31;
            return Flow::Continue;
        }
        g[gantry::kEndCode] = 0;
        g[gantry::kStep] = 0;
        return Flow::Return;
    }
    g[gantry::kStep] = 27;
    t_.slowHandMove = 2;
    if (y < t_.yThreshold + kSlowZone) {
        writeCommandWord(1);
        t_.slowHandMove = 0;
    }
    if (throughInterlock()) {
        const float outY = approachFrom(y, d);
        // The interlock serves the hand of step 31, the second hand.
        if (!withinTravel(hand(), g[gantry::kSecondDestinationZ])) return refuse(hand(), g[gantry::kSecondDestinationZ]), Flow::Return;
        if (!withinTravel(kY, outY)) return refuse(kY, outY), Flow::Return;
        t_.unitCell(kZ, kPendingTarget) = g[gantry::kSecondDestinationZ];
        t_.unitCell(kY, kPendingTarget) = outY;
        units_.handOverlapAllowed = 1;
        g[gantry::kStep] = 31;
    }
    g[gantry::kStepTime] = now();
    sendXY(x, y);
    return Flow::Return;
}

GantrySequencer::Flow GantrySequencer::step31() {
    auto& g = t_.gantrySequence;
    if (t_.unitCount == 6 && !sixUnitHandsReady()) return Flow::Return;
    handCheckFailures = 0;
    // An end-to-end run finishes where it stands. Otherwise Y and X go to the middle of their
    // travel, 4500 for a maximum of 9000, and step 33 closes the run.
    if (g[gantry::kEndCode] == kEndToEnd) {
        finish();
        return Flow::Return;
    }
    units_.handOverlapAllowed = 0;
    int32_t y = whole(t_.unitCell(kY, kMaxTravel) / 2.0);
    int32_t x = whole(t_.unitCell(kX, kMaxTravel) / 2.0);
    requestUnitMove(t_, int16_t(kY), y);
    requestUnitMove(t_, int16_t(kX), x);
    g[gantry::kStep] = 33;
    g[gantry::kStepTime] = now();
    return Flow::Return;
}

void GantrySequencer::finish() {
    auto& g = t_.gantrySequence;
    t_.unitCell(kY, kPendingTarget) = 0;
    t_.unitCell(kZ, kPendingTarget) = 0;
    g[gantry::kEndCode] = 0;
    g[gantry::kStep] = 0;
    g[gantry::kApproachSide] = 0;
    writeCommandWord(0);
}

GantrySequencer::Flow GantrySequencer::handStep(int u, float target, float next) {
    auto& g = t_.gantrySequence;
    if (!withinTravel(u, target)) return refuse(u, target), Flow::Return;
    int32_t z = whole(target);
    // A refused request leaves the step as it is: the next steps would move
    // the gantry with the hand where it is not expected.
    if (requestUnitMove(t_, int16_t(u), z) != 0) {
        qCWarning(lcMachine) << "gantry step" << g[gantry::kStep] << ": hand" << u << "move to" << target << "refused";
        // Restarting the time spaces the retries by more than kStepTime instead of one per tick.
        g[gantry::kStepTime] = now();
        return Flow::Return;
    }
    g[gantry::kStep] = next;
    g[gantry::kStepTime] = now();
    return Flow::Return;
}

GantrySequencer::Flow GantrySequencer::slideStep(int u, bool intoBottle, float next) {
    auto& g = t_.gantrySequence;
    if (t_.unitCell(u, kState) > 0 || t_.handsState > 0) return Flow::Return;
    const float d = approach();
    // Into the bottle towards larger Y from the near side, out of it back again.
    const bool larger = intoBottle == (g[gantry::kApproachSide] == 0);
    // On the near side, going in adds d and coming out subtracts it: 1400 to 2000 and back. With
    // the side flag 1 it is the reverse: 1100 to 500 and back. The start is the present Y, so Y
    // must have arrived.
    const float target = t_.unitCell(kY, kPosition) + (larger ? d : -d);
    if (!withinTravel(kY, target)) return refuse(kY, target), Flow::Return;
    int32_t y = whole(target);
    if (requestUnitMove(t_, int16_t(kY), y) != 0) {
        qCWarning(lcMachine) << "gantry step" << g[gantry::kStep] << ": Y slide to" << target << "refused";
        g[gantry::kStepTime] = now();
        return Flow::Return;
    }
    g[gantry::kStep] = next;
    g[gantry::kStepTime] = now();
    return Flow::Return;
}

bool GantrySequencer::handCheck() {
    if (t_.unitCount != 6) return true;
    if (t_.unitCell(kZ2, kPlcState) == 0 && t_.unitCell(kZ, kPlcState) <= 0) return true;
    ++handCheckFailures;
    // The next attempt is thereby more than 1 s away, so passing disturbances get time to clear
    // before the third failure in a row resets the machine state.
    t_.gantrySequence[gantry::kStepTime] = now();
    qCWarning(lcMachine) << "gantry step" << t_.gantrySequence[gantry::kStep] << ": hand check failed (" << handCheckFailures
                         << ")";
    if (handCheckFailures >= kHandCheckLimit) {
        // Counted afresh once the machine has been restarted.
        handCheckFailures = 0;
        resetMachineState(t_, reloadSettings_);
    }
    return false;
}

// Both limits are checked before either axis is commanded, so a bad Y does not leave X moving
// alone.
bool GantrySequencer::sendXY(int32_t x, int32_t y) {
    if (!withinTravel(kX, x)) return refuse(kX, x), false;
    if (!withinTravel(kY, y)) return refuse(kY, y), false;
    t_.unitCell(kX, kTarget) = float(x);
    t_.unitCell(kY, kTarget) = float(y);
    units_.gogogogo(int16_t(kX), 0);
    if (t_.machineStopped != 0) return false;
    units_.gogogogo(int16_t(kY), 0);
    return t_.machineStopped == 0;
}

bool GantrySequencer::withinTravel(int u, double target) const {
    return target <= double(t_.unitCell(u, kMaxTravel));
}

// Clearing the step and the pending cells leaves neither the sequence nor the interlock a move to
// finish. Callers must return at once, since a step stored after this call would undo the reset.
void GantrySequencer::refuse(int u, double target) {
    qCWarning(lcMachine) << "gantry step" << t_.gantrySequence[gantry::kStep] << ": unit" << u << "target" << target
                         << "beyond its travel" << t_.unitCell(u, kMaxTravel) << ": refused, machine stopped";
    for (int c : {triple::kFirst, triple::kSecond}) {
        t_.plcTripleRequests[c] = 20;
        t_.plcTripleRequests[c + 1] = 1;
        t_.plcTripleRequests[c + 2] = 1;
    }
    t_.gantrySequence[gantry::kStep] = 0;
    t_.gantrySequence[gantry::kEndCode] = 0;
    t_.unitCell(kY, kPendingTarget) = 0;
    t_.unitCell(kZ, kPendingTarget) = 0;
    units_.handOverlapAllowed = 0;
    t_.machineStopped = 1;
    t_.stopReason = stopCode::kUnitFault;
}

}  // namespace qv
