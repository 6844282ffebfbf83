// The teach screen's endurance tests: the Z cycle (the hand up and down
// between two heights, counting strokes) and the run-in (Y, X, the hand and
// the turntables through a fixed cycle, counting the times the hand reported
// a non-zero PLC state back at its travel height). One step per timer tick,
// through the request tables only.
//
// Departure from the plain form: with the hand and turntables left out, the
// run-in's step 7 takes the step queued for after the Z check, as the check
// itself does; otherwise the cycle loops 6, 7, 10, 11 for ever and the count
// never advances.
#include "setup/QV09G.h"

#include "platform/Clock.h"
#include "platform/Values.h"
#include "store/MachineTables.h"
#include "store/SequenceCells.h"

#include <cmath>

namespace qv {

namespace {

constexpr float kRunInPace = 1.5f;  // seconds between two run-in step attempts
constexpr int kEventLabels = 29;
constexpr int kTurntable1 = 1, kTurntable2 = 2;

}  // namespace

void QV09G::designTests() {
    // Run-in: cycles left, step, Z events and the short-cycle toggle, under the run-in buttons.
    const int top = 5070, left = 10620;
    const int labels[] = {28, 46, 45};
    for (int k = 0; k < 3; ++k)
        Label2.create(labels[k], ControlSpec::at(left + k * 600, top, 570, 300).withBack(k == 2 ? 9 : 7).aligned(Alignment::Center));
    Label1.create(49, ControlSpec::at(left + 1800, top, 570, 300).withCaption(QStringLiteral("S")).withBack(9).aligned(Alignment::Center));
    // The cycle numbers of the first Z events, below the balances.
    for (int i = 0; i < kEventLabels; ++i)
        Label4.create(i, ControlSpec::at(6420 + (i % 15) * 270, 5010 + (i / 15) * 270, 255, 255).withBack(7).withFont(7).aligned(Alignment::Center));
    // Z cycle start/stop and its stroke count; the turntables left out of the run-in.
    const int zTop = 5160, zLeft = 120;
    Label2.create(0, ControlSpec::at(zLeft, zTop, 600, 300).withCaption(QStringLiteral("Z")).withBack(0).withFore(15).aligned(Alignment::Center));
    Label2.create(1, ControlSpec::at(zLeft + 660, zTop, 600, 300).withBack(7).aligned(Alignment::Center));
    Label2.create(4, ControlSpec::at(zLeft + 1500, zTop, 600, 300).withCaption(QStringLiteral("T1")).withBack(0).withFore(15).aligned(Alignment::Center));
    Label2.create(5, ControlSpec::at(zLeft + 2160, zTop, 600, 300).withCaption(QStringLiteral("T2")).withBack(0).withFore(15).aligned(Alignment::Center));
}

void QV09G::loadTests() {
    for (int c : {kStep, kShortCycle, kCountingOff, kLeaveOutY, kLeaveOutX, kLeaveOutZ}) testState[size_t(c)] = 0;
    turntableExcluded.fill(0);
}

void QV09G::toggleTest(int cell, Label& label) {
    float& v = testState[size_t(cell)];
    v += 1;
    if (v >= 2) v = 0;
    label.setBackColor(v == 1 ? 0 : 9);
}

void QV09G::toggleTurntable(int t) {
    int16_t& v = turntableExcluded[size_t(t)];
    v = int16_t(v + 1);
    if (v >= 2) v = 0;
    Label2[3 + t].setBackColor(v == 1 ? 12 : 0);
}

void QV09G::pickCycles(int32_t value) {
    if (value < 10) return;
    testState[kTargetCycles] = float(value);
    Label2[28].setCaption(numberText(double(value), "##0"));
}

void QV09G::enableUnitButtons(bool on) {
    for (int i = 23; i <= 38; ++i) Command1[i].setEnabled(on);
}

bool QV09G::yieldInStep() {
    yielder_->yieldNow();
    return isLoaded() && testState[kStep] > 0;
}

// Z cycle.

void QV09G::startZCycleOrStop() {
    if (testState[kStep] > 0) {
        testState[kStep] = 0;
        Label2[0].setBackColor(0);
        testKind = 0;
        home(3);
        return;
    }
    Label2[0].setBackColor(12);
    testKind = 1;
    testState[kStep] = 1;
}

void QV09G::zCycleStep() {
    for (int u = 3; u <= 6; ++u)
        if (!unitIdle(u)) return;
    if (tables.transferSequence[transfer::kStep] > 0 || tables.handsState > 0) return;
    float& step = testState[kStep];
    auto both = [this](int32_t v) {
        move(unit::kZ, v);
        if (tables.unitCount == 6) move(unit::kZ2, v);
    };
    switch (int(step)) {
    case 1:
        Label2[0].setCaption(QStringLiteral("-"));
        testState[kTargetCycles] = 0;
        testState[kCycle] = 0;
        home(3);
        step = 2;
        return;
    case 2:
    case 3: {
        // A height that fits no whole number of steps ends the cycle where it stands.
        const int box = step == 2 ? 36 : 37;
        if (!tryInt32(valueOf(Text1[box].text()))) {
            testState[kStep] = 0;  // first: the message may let the timer tick again
            Label2[0].setBackColor(0);
            testKind = 0;
            steps(box);  // tells the operator
            return;
        }
        both(whole(box));
        if (step == 2) {
            step = 3;
            return;
        }
        testState[kTargetCycles] += 1;
        Label2[1].setCaption(numberText(double(testState[kTargetCycles]), "##0"));
        step = 2;
        return;
    }
    default:
        return;
    }
}

// Run-in.

void QV09G::startRunIn() {
    if (testState[kTargetCycles] < 10) return;
    Command1[16].setEnabled(true);
    Command1[1].setEnabled(false);
    testState[kStep] = 1;
}

void QV09G::stopRunIn() {
    enableUnitButtons(true);
    testState[kStep] = 0;
}

void QV09G::moveYX(float y, float x) {
    if (testState[kLeaveOutY] == 0) move(unit::kY, wholeOf(y));
    if (testState[kLeaveOutX] == 0) move(unit::kX, wholeOf(x));
}

void QV09G::moveTurntables(float v) {
    if (turntableExcluded[kTurntable1] == 0) move(kTurntable1, wholeOf(v));
    if (turntableExcluded[kTurntable2] == 0) move(kTurntable2, wholeOf(v));
}

void QV09G::moveHands(float v) {
    move(unit::kZ, wholeOf(v));
    if (tables.unitCount == 6) move(unit::kZ2, wholeOf(v));
}

void QV09G::runInStep() {
    const float now = clock.secondsSinceMidnight();
    if (std::abs(now - testState[kStepTime]) < kRunInPace) return;
    testState[kStepTime] = now;
    for (int u : {unit::kZ, unit::kZ2, kTurntable1, kTurntable2})
        if (!unitIdle(u)) return;
    const int step = int(testState[kStep]);
    Label2[46].setCaption(numberText(double(step), "##0"));
    if (tables.transferSequence[transfer::kStep] > 0) return;
    if (tables.handsMode == 0 && ((step >= 2 && step <= 6) || step >= 10) && unitCell(unit::kZ, unit::kPlcState) != 2) {
        auto& c = tables.transferSequence;  // raise the hand to the travel height and end there
        c[transfer::kRequest] = 10;
        c[transfer::kHandHeight] = tables.gantrySequence[gantry::kTravelHeight];
        c[transfer::kSpare] = 0;
        c[transfer::kRetried] = 0;
        c[transfer::kStep] = 1;
        return;
    }
    while (runInAction()) {
    }
}

bool QV09G::runInAction() {
    float& step = testState[kStep];
    const bool gantryIdle = unitIdle(unit::kY) && unitIdle(unit::kX);
    const bool handsFree = tables.handsState <= 0;
    const float maxY = unitCell(unit::kY, unit::kMaxTravel), maxX = unitCell(unit::kX, unit::kMaxTravel);
    const float travel = tables.gantrySequence[gantry::kTravelHeight];
    // The step after the Z check (or after a left-out Z stroke).
    auto afterZ = [this] {
        float next = 10;
        if (testState[kNextStep] > 0) {
            next = testState[kNextStep];
            testState[kNextStep] = 0;
        }
        if (testState[kShortCycle] == 1) next = 12;
        return next;
    };
    switch (int(step)) {
    case 1:
        if (!gantryIdle) return false;
        testState[kCycle] = testState[kZEvents] = testState[kNextStep] = 0;
        eventLogIndex = 0;
        Label4.forEach([](Label& l) { l.setCaption(QString()); });
        enableUnitButtons(false);
        if (tables.handsMode == 1)
            tables.handsState = 1;
        else
            transferMove(0, 0, travel);
        step = 2;
        return false;
    case 2:
        if (tables.handsMode != 0 && !handsFree) return false;
        moveYX(0, 0);
        step = 3;
        return false;
    case 3: {
        if (!gantryIdle) return false;
        testState[kCycle] += 1;
        Label2[28].setCaption(numberText(double(testState[kTargetCycles] - testState[kCycle]), "##0"));
        if (!yieldInStep()) return false;
        if (testState[kCycle] > testState[kTargetCycles]) {
            enableUnitButtons(true);
            step = 0;
            return false;
        }
        moveYX(maxY - 300, maxX - 300);
        step = 4;
        return false;
    }
    case 4:
        if (!gantryIdle) return false;
        moveYX(maxY / 100, maxX / 80);
        step = 5;
        return false;
    case 5:
        if (!gantryIdle) return false;
        if (unitCell(unit::kY, unit::kPlcState) == 0 || unitCell(unit::kX, unit::kPlcState) == 0) {
            step = 0;  // Y or X at its reference: the run-in ends, the unit buttons stay locked
            return false;
        }
        moveYX(maxY / 2, maxX / 2);
        step = 6;
        return false;
    case 6:
        if (!gantryIdle) return false;
        if (testState[kLeaveOutZ] == 0) {
            move(unit::kZ, 10);
            moveTurntables(3000);
            if (tables.unitCount == 6) move(unit::kZ2, 10);
        }
        step = 7;
        return false;
    case 7:
        if (testState[kLeaveOutZ] != 0) {
            step = afterZ();
            return true;
        }
        moveHands(unitCell(unit::kZ, unit::kMaxTravel) - 10);
        moveTurntables(0);
        step = 8;
        return false;
    case 8:
        moveHands(travel);
        moveTurntables(3000);
        step = 9;
        return false;
    case 9: {
        const bool counted = unitCell(unit::kZ, unit::kPlcState) != 0 && testState[kCountingOff] == 0;
        if (counted) {
            testState[kZEvents] += 1;
            Label2[45].setCaption(numberText(double(testState[kZEvents]), "##0"));
            if (eventLogIndex < kEventLabels) {
                Label4[eventLogIndex].setCaption(numberText(double(testState[kCycle]), "##0"));
                ++eventLogIndex;
            }
            if (!yieldInStep()) return false;
            if (tables.handsMode == 1) {
                tables.handsState = 1;
            } else {
                moveHands(travel);
                moveTurntables(0);
            }
        }
        step = afterZ();
        return !counted;
    }
    case 10:
        if (!handsFree) return false;
        moveYX(unitCell(unit::kY, unit::kPosition) + maxY / 30, unitCell(unit::kX, unit::kPosition) + maxX / 20);
        step = 11;
        return false;
    case 11:
        if (!handsFree) return false;
        moveYX(unitCell(unit::kY, unit::kPosition) - maxY / 15, unitCell(unit::kX, unit::kPosition) - maxX / 10);
        testState[kNextStep] = 12;
        step = 6;
        return false;
    case 12:
        if (!handsFree) return false;
        testState[kNextStep] = 0;
        moveYX(maxY / 100, maxX / 80);
        step = 3;
        return false;
    default:
        return false;
    }
}

}  // namespace qv
