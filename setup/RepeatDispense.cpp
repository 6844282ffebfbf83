/*
 * Carries one bottle over heads 1 to 4 and weighs it at each, as a state machine whose step number
 * and last step time live in the screen's repeatTestState. AA11 picks the step; a step posts a
 * request to the gantry, turntable or valve and calls next, and a later tick checks that the
 * request is done. A condition not yet met goes through wait, which leaves the step alone so the
 * next tick tries it again. A cycle runs 2, 333, 3 for each head, then 100, 101, 102, or 4, 5, 6
 * after the last cycle.
 */
#include "setup/RepeatDispense.h"

#include "platform/Clock.h"
#include "platform/Values.h"
#include "setup/BalanceLogText.h"
#include "setup/QV09A5.h"
#include "store/MachineTables.h"
#include "store/SequenceCells.h"

#include <cmath>

namespace qv {

namespace {

using balancelog::shown;

}  // namespace

// The absolute difference keeps the test moving over midnight, when the clock falls back to 0:
// stamped at 86399 and read at 1, the difference is 86398 and the pause counts as over.
bool RepeatDispense::waited() const {
    return std::fabs(s_.clock.secondsSinceMidnight() - s_.repeatTestState[seqcell::kStepTime]) > kStepWait;
}

bool RepeatDispense::gantryIdle() const { return s_.tables.gantrySequence[gantry::kStep] == 0; }

bool RepeatDispense::balanceStable(int head) const {
    return s_.tables.balanceCell(head, balance::kStatus) != balance::kUnstable;
}

void RepeatDispense::wait(const QString& what) {
    const float since = std::fabs(s_.clock.secondsSinceMidnight() - s_.repeatTestState[seqcell::kStepTime]);
    waiting_ = QStringLiteral("Step %1 waits for %2 (%3 s)")
                   .arg(int(s_.repeatTestState[seqcell::kStep]))
                   .arg(what)
                   .arg(QString::fromLatin1(formatPicture(since, "###0")));
}

// With stamp false the old time stays, so the new step gets no fresh pause.
void RepeatDispense::next(float step, bool stamp) {
    s_.repeatTestState[seqcell::kStep] = step;
    if (stamp) s_.repeatTestState[seqcell::kStepTime] = s_.clock.secondsSinceMidnight();
}

void RepeatDispense::AA11() {
    auto& st = s_.repeatTestState;
    s_.Label2[1].setCaption(shown(st[seqcell::kStep], "#0"));
    s_.Label2[15].setCaption(shown(s_.tables.gantrySequence[gantry::kStep], "#0"));
    // Written before any return, so the automatic check's step stays 0 for as long as this test is
    // ticked.
    s_.autoCheckState[seqcell::kStep] = 0;
    waiting_.clear();
    if (s_.tables.transferSequence[transfer::kStep] > 0) {
        wait(QStringLiteral("the transfer run to end"));
        return;
    }
    const int step = int(st[seqcell::kStep]);
    // Steps 1 and 100 act at once. The others let 2 s pass from the last stamp, which gives a
    // request just posted time to show in the tables before its idle check is read.
    if (step != 1 && step != 100 && !waited()) return;
    switch (step) {
    case 1: step1(); break;
    case 2: step2(); break;
    case 333:
        if (!gantryIdle()) return wait(QStringLiteral("gantry run step %1").arg(int(s_.tables.gantrySequence[gantry::kStep])));
        step333();
        break;
    case 3:
        if (!gantryIdle()) return wait(QStringLiteral("gantry run step %1").arg(int(s_.tables.gantrySequence[gantry::kStep])));
        step3();
        break;
    case 4: step4(); break;
    case 5:
        if (!gantryIdle()) return wait(QStringLiteral("gantry run step %1").arg(int(s_.tables.gantrySequence[gantry::kStep])));
        s_.startTransferRun();
        next(6);
        break;
    case 6:
        s_.Command1[1].setEnabled(true);
        s_.Command1[3].setEnabled(false);
        s_.Command1[4].setEnabled(true);
        st[seqcell::kStep] = 0;
        s_.Label4[0].setCaption(QString());
        break;
    case 100: step100(); break;
    case 101:
        if (s_.tables.unitCell(unit::kTurntable2, unit::kState) > 0 || s_.tables.unitCell(unit::kTurntable2, unit::kBusy) > 0)
            return wait(QStringLiteral("turntable 2 to stop"));
        s_.tables.outputTimers[kValveOfHead4] = kDispenseSeconds;
        next(102);
        break;
    case 102:
        // The opening is requested in cell 6, but the closing is seen in the cell outputCount
        // places further on, which stays above 0 until the valve has closed.
        if (s_.tables.outputTimers[s_.tables.outputCount + kValveOfHead4] > 0)
            return wait(QStringLiteral("the valve of head 4 to close"));
        s_.Label1_Click(0);
        next(2);
        break;
    default:
        // A step this test does not have: stop rather than guess.
        s_.Command1[3].setEnabled(true);
        s_.Command1_Click(3);
        break;
    }
}

void RepeatDispense::step1() {
    auto& st = s_.repeatTestState;
    const double n = roundHalfEven(leadingValue(s_.text(QV09A5::kBottleBox).toLatin1()));
    // Written as a negated range so that NaN is refused too. The value is already rounded: 180.5
    // becomes the even 180 and passes, 0.5 becomes 0 and is refused.
    if (!(n >= 1 && n <= kLastBottle)) {
        s_.Command1[3].setEnabled(true);
        st[seqcell::kStep] = 0;
        s_.Command1_Click(3);
        waiting_.clear();
        s_.Label4[0].setCaption(QStringLiteral("No test: bottle number %1 is not 1..180").arg(s_.text(QV09A5::kBottleBox).trimmed()));
        return;
    }
    // Kept for step 4, so the bottle goes back to the place it came from even if the box is edited
    // during the test.
    bottle_ = int32_t(n);
    s_.Label1_Click(0);
    st[seqcell::kCycle] = 0;
    s_.startTransferRun();
    next(2);
}

void RepeatDispense::step2() {
    auto& st = s_.repeatTestState;
    auto& g = s_.tables.gantrySequence;
    const int head = int(st[seqcell::kHead]);
    // The bottle stands in its own place only before the first set-down of the test. In later
    // cycles head 1 takes it from head 4, the last destination.
    if (head == 1 && st[seqcell::kCycle] == 0) {
        s_.clearGantryTargets();
        s_.setFirstHand(gantry::kFirstSourceX, s_.position(bottle_));
    } else {
        // Must come before the new destination is set, which overwrites these cells. For head 3
        // the source becomes place 182 and the destination 183.
        for (int k = 0; k < 3; ++k) g[gantry::kFirstSourceX + k] = g[gantry::kFirstDestinationX + k];
    }
    s_.setFirstHand(gantry::kFirstDestinationX, s_.position(180 + head));
    // The run stops at gantry step 21, before the set-down, so that step 333 can take the empty
    // reading; step 333 then runs 21 to 31.
    s_.startGantryRun(5, 21);
    next(333);
}

void RepeatDispense::step333() {
    const int head = int(s_.repeatTestState[seqcell::kHead]);
    // This caption is also the store for the empty reading: step 3 parses it back, so the weight
    // is based on the value rounded to two decimals. It is rewritten on each retry, and the last
    // one written is the settled reading.
    s_.Label1[head + 7].setCaption(shown(s_.tables.balanceCell(head, balance::kReading), "###0.00"));
    if (!balanceStable(head)) return wait(QStringLiteral("balance %1 to settle").arg(head));
    s_.parkRamp();
    s_.startGantryRun(21, 31);
    next(3);
}

void RepeatDispense::step3() {
    auto& st = s_.repeatTestState;
    // Undoes the parkRamp of step 333. It runs again on each retry while the balance settles, so
    // it has to bear repeated calls.
    s_.restoreRamp();
    int head = int(st[seqcell::kHead]);
    if (!balanceStable(head)) return wait(QStringLiteral("balance %1 to settle").arg(head));
    const float weight = s_.tables.balanceCell(head, balance::kReading) - float(leadingValue(s_.Label1[head + 7].caption().toLatin1()));
    s_.Label1[head + 11].setCaption(shown(weight, "###0.00"));
    // Counts on to 5 after head 4. This class only counts the cell up, and step 2 needs it back in
    // 1..4 when the next cycle starts.
    st[seqcell::kHead] = float(++head);
    if (head <= 4) {
        next(2);
        return;
    }
    s_.auto33(1);
    const double r = roundHalfEven(leadingValue(s_.text(QV09A5::kCyclesBox).toLatin1()));
    if (r <= 1) {
        next(4, false);
        step4();  // the test ends in this tick
        return;
    }
    // The box itself is the countdown, read again after each cycle. A typed 80 becomes 49 after
    // the first cycle, which makes 50 in all; 1 or less ends the test after the current cycle.
    s_.setText(QV09A5::kCyclesBox, shown(std::min(r, double(kMaxCycles)) - 1, "#0"));
    next(100, false);
}

void RepeatDispense::step4() {
    auto& g = s_.tables.gantrySequence;
    for (int k = 0; k < 3; ++k) g[gantry::kFirstSourceX + k] = g[gantry::kFirstDestinationX + k];
    s_.setFirstHand(gantry::kFirstDestinationX, s_.position(bottle_));
    s_.startGantryRun(5, 31);
    next(5);
}

void RepeatDispense::step100() {
    auto& st = s_.repeatTestState;
    // A cycle count above 0 also tells step 2 that the bottle is on a head. The first pass asks
    // for turntable position 81.
    st[seqcell::kCycle] += 1;
    int32_t target = s_.turntableTarget(int16_t(80 + int(st[seqcell::kCycle])));
    requestUnitMove(s_.tables, unit::kTurntable2, target);
    next(101);
}

}  // namespace qv
