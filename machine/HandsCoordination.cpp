/*
 * Nudges the hand units with short PLC moves until their reported states suit a reference run,
 * then requests that run through the unit state. PH6921 lets a tick through only when the machine
 * runs, the spacing has passed and the hands are idle, then picks the variant for the machine. The
 * phase lives in the shared tables and the try counters here, so each call does a small part and
 * the next one judges the result.
 */
#include "machine/HandsCoordination.h"

#include "machine/PlcLink.h"
#include "plc/RegisterMap.h"
#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/Values.h"
#include "platform/forms/OperatorAlert.h"
#include "store/MachineTables.h"
#include "store/SequenceCells.h"

#include <cmath>

namespace qv {

namespace {

using namespace unit;

constexpr int32_t kRecoverySpeed = 200, kRecoveryRamp = 2000;
constexpr double kRecoveryPause = 0.45;

const QString kTitle = QStringLiteral(" <<  H6921  >> ") + QStringLiteral("     ");

int32_t whole(double v) { return toInt32(v); }

}  // namespace

HandsCoordination::HandsCoordination(MachineTables& tables, PlcLink& link, const Clock& clock, Timebase& time,
                                     Yielder& yielder, OperatorAlert& alert)
    : t_(tables), link_(link), clock_(clock), pause_(time, yielder), alert_(alert) {}

void HandsCoordination::PH6921() {
    // A unit fault or the interlock may have stopped the machine earlier in this tick.
    if (t_.machineStopped == 1) return;
    // The absolute value matters at midnight: from 86399 to 1 the plain difference is -86398,
    // which would block the hands for the rest of the day.
    if (std::fabs(clock_.secondsSinceMidnight() - handCommandTime) < kSpacing) return;
    for (int u : {kZ, kZ2}) {
        const float s = t_.unitCell(u, kPlcState);
        if (s < 0 || s > 5) return;
    }
    auto idle = [&](int u) { return t_.unitCell(u, kState) <= 0 && t_.unitCell(u, kBusy) <= 0; };
    if (!idle(kZ)) return;
    if (t_.unitCount == 6) {
        if (!idle(kZ2)) return;
        sixUnits();
    } else if (t_.optionString == QByteArrayLiteral("1111111111")) {
        fiveUnitsAlternative();
    } else {
        fiveUnits();
    }
}

void HandsCoordination::handCommand(int u, int32_t handshake, int32_t direction, double speed, double distance) {
    // The waits yield: a stop made meanwhile holds, and no move is sent after it.
    if (t_.machineStopped == 1) return;
    // The unit poll supervises and ends the move; position and target stay.
    t_.unitCell(u, kState) = kMoving;
    link_.write(reg::kHandHandshake, {handshake});
    pause_.yielding(kPause);
    if (t_.machineStopped == 1) {
        t_.unitCell(u, kState) = kIdle;  // nothing was sent
        return;
    }
    link_.write(reg::unitMoveBlock(u), {direction, whole(speed), whole(distance), kHandRamp});
    // Taken before the second pause, which therefore counts towards the spacing: 0.35 s of the 1.5
    // s.
    handCommandTime = clock_.secondsSinceMidnight();
    pause_.yielding(kPause);
}

// The hands were driven by moves the rows do not follow, and no reference run
// came after: their positions are not known.
void HandsCoordination::notHomed(std::initializer_list<int> hands) {
    for (int u : hands) t_.unitFaults[u] = unitFault::kNotHomed;
    qCWarning(lcMachine) << "hands coordination gave up: hands not homed";
}

void HandsCoordination::stopMachine(int16_t reason, int triples) {
    notHomed({kZ});
    // Each round fills three neighbouring cells, so 2 triples cover the six cells from kFirst on.
    for (int k = 0; k < triples; ++k) {
        t_.plcTripleRequests[3 * k + triple::kFirst] = 20;
        t_.plcTripleRequests[3 * k + triple::kFirst + 1] = 1;
        t_.plcTripleRequests[3 * k + triple::kFirst + 2] = 1;
    }
    t_.handsState = 0;
    handTries = 0;
    t_.machineStopped = 1;
    t_.stopReason = reason;
    qCWarning(lcMachine) << "hands coordination stopped the machine, reason" << reason;
}

void HandsCoordination::sixUnits() {
    if (t_.handsState == 1) {
        ++handTries;
        // Each try moves the hands that still report 0, first in direction 1, then twice in
        // direction 2. The fourth call counts a failed cycle: the first failure brings a slow push
        // and three new tries, the second gives up.
        if (handTries <= 3) {
            const bool any = t_.unitCell(kZ, kPlcState) == 0 || t_.unitCell(kZ2, kPlcState) == 0;
            if (!any) {
                handTries = 0;
                t_.handsState = 2;
                return;
            }
            for (int u : {kZ, kZ2}) {
                if (t_.unitCell(u, kPlcState) != 0) continue;
                handCommand(u, 1, handTries == 1 ? 1 : 2, t_.unitCell(u, kTopSpeed) / 2.0,
                            t_.unitCell(u, kMaxTravel) / 5.0);
            }
            return;
        }
        ++handCycleFailures;
        if (handCycleFailures == 1) {
            // Once: a slow push out of the state before the next cycle.
            for (int u : {kZ, kZ2}) {
                pause_.yielding(kPause);
                handTries = 0;
                if (t_.unitCell(u, kPlcState) == 0) {
                    pause_.yielding(kPause);
                    if (t_.machineStopped == 1) return;
                    // This bypasses handCommand, so the unit state is not set to moving and the
                    // spacing does not restart; the pauses around it provide the wait.
                    link_.write(reg::unitMoveBlock(u), {1, kRecoverySpeed, whole(t_.unitCell(u, kMaxTravel) / 7.0),
                                                        kRecoveryRamp});
                    pause_.yielding(kRecoveryPause);
                }
            }
            return;
        }
        alert_.alert(kTitle + QString::fromUtf8("<<<   5+6  手 運行位置不正常  >>>"), AlertButtons::Ok);
        notHomed({kZ, kZ2});
        handCycleFailures = 0;
        handTries = 0;
        t_.handsState = 0;
        return;
    }
    if (t_.handsState == 2) {
        handCycleFailures = 0;
        link_.write(reg::kHandHandshake, {0});
        t_.unitCell(kZ, kState) = kReferenceRequested;
        t_.unitCell(kZ2, kState) = kReferenceRequested;
        t_.handsState = 0;
        handTries = 0;
    }
}

void HandsCoordination::fiveUnitsAlternative() {
    if (t_.handsState != 1) return;
    ++handTries;
    const float plcState = t_.unitCell(kZ, kPlcState);
    if (plcState != 0) {
        t_.handsState = 0;
        t_.unitCell(kZ, kState) = kReferenceRequested;
        handTries = 0;
        return;
    }
    // Direction 1 is tried first, then direction 2, each over a quarter of the travel. A third
    // call that still finds state 0 stops the machine.
    if (handTries <= 2) {
        handCommand(kZ, 1, handTries == 1 ? 1 : 2, t_.unitCell(kZ, kTopSpeed) / 2.0,
                    t_.unitCell(kZ, kMaxTravel) / 4.0);
        return;
    }
    stopMachine(stopCode::kHandsNoProgress, 1);
}

void HandsCoordination::fiveUnits() {
    const float travelHeight = t_.gantrySequence[gantry::kTravelHeight];
    const float topSpeed = t_.unitCell(kZ, kTopSpeed);
    const float maxTravel = t_.unitCell(kZ, kMaxTravel);
    // Read once per call. The phases below can follow each other within one call, and all of them
    // judge this same reading.
    const float plcState = t_.unitCell(kZ, kPlcState);

    if (t_.handsState == 1) {
        if (plcState != 3) {
            t_.handsState = 2;
        } else {
            ++handTries;
            if (handTries > 3) {
                stopMachine(stopCode::kHandsTries, 2);
                return;
            }
            int32_t direction = handTries == 1 ? 1 : 2;
            if (t_.unitCell(kZ, kPosition) > travelHeight) {
                direction = 1;
                handTries = 2;
            }
            handCommand(kZ, 1, direction, topSpeed / 2.0, travelHeight / 5.0);
            return;
        }
    }
    if (t_.handsState == 2) {
        // Held at 0 throughout this phase, so the third phase starts with its full three tries.
        handTries = 0;
        if (plcState != 0) {
            // The move covers two thirds of the travel, 6000 of 9000, and the phase repeats it
            // until the hand reports 0.
            handCommand(kZ, 0, plcState == 1 ? 2 : 1, topSpeed / 2.0, maxTravel / 1.5);
            return;
        }
        t_.handsState = 3;
    }
    if (t_.handsState == 3) {
        if (plcState == 1) {
            // The row did not follow the short moves, so position and target are set to travel
            // height before the reference run is requested.
            t_.unitCell(kZ, kPosition) = travelHeight;
            t_.unitCell(kZ, kTarget) = travelHeight;
            t_.unitCell(kZ, kState) = kReferenceRequested;
            t_.handsState = 0;
            handTries = 0;
            return;
        }
        ++handTries;
        if (handTries <= 3) {
            handCommand(kZ, 1, 1, topSpeed, maxTravel / 10.0);
            return;
        }
        alert_.alert(kTitle + QString::fromUtf8("<<<   5 手 運行位置不正常  >>>"), AlertButtons::Ok);
        notHomed({kZ});
        handTries = 0;
        t_.unitCell(kZ, kState) = kIdle;
        t_.handsState = 0;
    }
}

}  // namespace qv
