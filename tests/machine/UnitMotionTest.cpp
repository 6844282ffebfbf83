/*
 * Checks how a unit move is carried out, from the request in the unit table through the blocks
 * written to the PLC to the position stored at the end. A test places units, posts a request and
 * ticks the cycle until a condition holds, then reads both the table and the log of PLC exchanges.
 * The case table covers plain moves, stalls, reference runs, slow hand moves and interlocks. The
 * later tests look at the status poll, at handlers that run while a step waits, at refused unit
 * numbers and at the wiring into the controller.
 */
#include "machine/QV09PLC.h"
#include "store/SettingsDatabase.h"
#include "tests/machine/UnitRig.h"
#include "platform/DataRoot.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::blocksText;
using test::UnitRig;
using B = std::vector<std::vector<int32_t>>;
// The turntables have no short name here and appear below as plain 1 and 2.
constexpr int X = unit::kX, Y = unit::kY, Z = unit::kZ, Z2 = unit::kZ2;

// Takes the target by value so that cases can pass plain numbers; whatever requestUnitMove does to
// its argument stays in this copy. It returns 0 for an accepted request and -1 for a refused one.
int16_t request(MachineTables& t, int16_t u, int32_t target) { return requestUnitMove(t, u, target); }

// One row of the unit state table: a set-up and request, the condition that
// ends the run, and what the rows and the PLC must show then.
struct MotionCase {
    const char* name;
    MachineProfile profile;
    // ASSERT macros need a function returning void, and a failed one leaves only the lambda it
    // stands in, not the test that called it.
    std::function<void(UnitRig&)> start;
    std::function<bool(UnitRig&)> done;
    std::function<void(UnitRig&)> check;
    // Limit for reaching the end condition; cases that go through several reference searches raise
    // it to 120.
    double seconds = 60;
};
void PrintTo(const MotionCase& c, std::ostream* os) { *os << c.name; }

class UnitStates : public ::testing::TestWithParam<MotionCase> {};

TEST_P(UnitStates, EndAsTheTableSays) {
    const MotionCase& c = GetParam();
    UnitRig r(c.profile);
    c.start(r);
    ASSERT_TRUE(r.runUntil([&] { return c.done(r); }, c.seconds)) << "did not end";
    c.check(r);
}

// X asked from 1000 to 2000 with a forward correction of 5; it stops after 400 steps.
void startForwardStall(UnitRig& r) {
    // The correction of 5 is there to be left out: a stalled move ends at 1000 + 400 = 1400, not
    // at 1405 or 2005.
    r.place(X, 1000);
    r.t.unitCell(X, unit::kForwardCorrection) = 5;
    r.units->stallNextMove(X, 400);
    ASSERT_EQ(request(r.t, X, 2000), 0);
}
// The target is pulled back to the place of the stall, so the row is left with no distance still
// to travel.
void expectStalledAt1400(UnitRig& r) {
    EXPECT_EQ(r.t.stopReason, stopCode::kUnitFault);
    EXPECT_EQ(r.t.unitFaults[X], unitFault::kStalled);
    EXPECT_EQ(r.t.unitCell(X, unit::kPosition), 1400) << "where it stopped: not the target, and no correction";
    EXPECT_EQ(r.t.unitCell(X, unit::kTarget), 1400);
}

// Rows are filled by position, in the order of the MotionCase members. A block reads direction (1
// forward, 2 backward), speed, steps and ramp; the block of four zeros is written when a move is
// over.
const MotionCase kCases[] = {
    {"TargetAtThePositionIsSatisfiedWithoutAWrite", MachineProfile::FiveUnits,
     [](UnitRig& r) {
         r.place(X, 1000);
         ASSERT_EQ(request(r.t, X, 1000), 0);
         // The end condition holds at once, so the case makes the tick it wants to judge itself.
         r.tick();
     },
     [](UnitRig&) { return true; },
     [](UnitRig& r) {
         EXPECT_EQ(r.t.unitCell(X, unit::kState), 0);
         EXPECT_TRUE(r.rig.plc.writes().empty()) << "no PLC write at all";
     }},

    {"ForwardMoveEndsAtTargetPlusCorrection", MachineProfile::FiveUnits,
     [](UnitRig& r) {
         r.place(X, 1000);
         r.t.unitCell(X, unit::kForwardCorrection) = 5;
         ASSERT_EQ(request(r.t, X, 2000), 0);
     },
     [](UnitRig& r) { return r.idle(X) && r.t.unitCell(X, unit::kPosition) != 1000; },
     [](UnitRig& r) {
         // The correction is added to the position only: 2000 + 5 = 2005, while the target keeps
         // the 2000 that was asked for.
         EXPECT_EQ(r.t.unitCell(X, unit::kPosition), 2005);
         EXPECT_EQ(r.t.unitCell(X, unit::kTarget), 2000);
         EXPECT_EQ(r.t.unitCell(X, unit::kCorrectionInEffect), 0);
         EXPECT_EQ(r.t.unitFaults[X], 0);
         // The following backward move takes no correction.
         ASSERT_EQ(request(r.t, X, 500), 0);
         ASSERT_TRUE(r.runUntil([&] { return r.idle(X); }));
         EXPECT_EQ(r.t.unitCell(X, unit::kPosition), 500);
         // The way back is counted from the corrected position, so it takes 2005 - 500 = 1505
         // steps, not 1500.
         EXPECT_EQ(blocksText(r.blocks(X)), blocksText(B{{1, 3000, 1000, 200}, {0, 0, 0, 0},
                                                          {2, 3000, 1505, 200}, {0, 0, 0, 0}}));
         EXPECT_EQ(r.t.machineStopped, 0);
     }},

    {"MoveEndingOnTheReferenceSwitchWithoutCoordinatedHandsIsAtZero", MachineProfile::ReferenceBuild,
     [](UnitRig& r) {
         r.place(X, 1000);
         // The row asks for 1000 - 100 = 900 steps back, but the unit stands at 300 and meets its
         // switch long before that. The end on the switch outweighs the calculated 100, and the
         // row is put to 0.
         r.units->setPosition(X, 300);  // the row is 700 steps off
         ASSERT_EQ(request(r.t, X, 100), 0);
     },
     [](UnitRig& r) { return r.idle(X) && r.t.unitCell(X, unit::kPosition) != 1000; },
     [](UnitRig& r) {
         EXPECT_EQ(r.t.unitCell(X, unit::kPosition), 0);
         EXPECT_EQ(r.t.unitCell(X, unit::kTarget), 0);
         EXPECT_EQ(r.units->position(X), 0);
     }},

    {"MoveEndingWithPlcState4WithoutCoordinatedHandsIsAtZero", MachineProfile::ReferenceBuild,
     [](UnitRig& r) {
         r.place(X, 1000);
         r.units->forcePlcState(X, 4);
         ASSERT_EQ(request(r.t, X, 3000), 0);
     },
     [](UnitRig& r) { return r.idle(X) && !r.units->moving(X) && r.blocks(X).size() >= 2; },
     [](UnitRig& r) {
         // The state at the end decides, not the distance asked for: the request was for 3000, yet
         // a 4 puts both position and target at 0.
         EXPECT_EQ(r.t.unitCell(X, unit::kPosition), 0);
         EXPECT_EQ(r.t.unitCell(X, unit::kTarget), 0);
         EXPECT_EQ(r.t.unitCell(X, unit::kPlcState), 0) << "4 is rewritten as 0";
         EXPECT_EQ(r.t.machineStopped, 0);
     }},

    {"ForwardStallStopsTheMachineWhereTheUnitStopped", MachineProfile::FiveUnits, startForwardStall,
     [](UnitRig& r) { return r.t.machineStopped == 1; },
     [](UnitRig& r) {
         expectStalledAt1400(r);
         EXPECT_EQ(r.t.unitCell(X, unit::kState), 0);
         // The block carries the 1000 steps asked for, not the 400 travelled, and no second
         // attempt follows the stall.
         EXPECT_EQ(blocksText(r.blocks(X)), blocksText(B{{1, 3000, 1000, 200}, {0, 0, 0, 0}}));
         EXPECT_EQ(r.writtenTo(reg::signalTriple(1)), std::vector<int32_t>{200});
         EXPECT_EQ(r.writtenTo(reg::signalTriple(2)), std::vector<int32_t>{200});
         // Only a reference run moves it now.
         r.t.machineStopped = 0;
         // Clearing machineStopped does not clear the unit's fault, so a position is still refused
         // while target 0, the reference run, is accepted.
         EXPECT_EQ(request(r.t, X, 1500), -1);
         EXPECT_EQ(request(r.t, X, 0), 0);
         EXPECT_EQ(r.t.unitCell(X, unit::kState), unit::kReferenceRequested);
     }},

    {"StallWhileReportingState4IsAStall", MachineProfile::FiveUnits,
     [](UnitRig& r) {
         // Must not be mistaken for the case above in which a 4 at the end of a move means zero:
         // this move fell short, so the row keeps the 1400 steps it reached.
         r.units->forcePlcState(X, 4);
         startForwardStall(r);
     },
     [](UnitRig& r) { return r.t.machineStopped == 1; },
     [](UnitRig& r) {
         expectStalledAt1400(r);
         EXPECT_EQ(r.t.unitCell(X, unit::kPlcState), 4) << "kept: the move did not end";
     }},

    {"BackwardStallSubtractsTheTravelledSteps", MachineProfile::FiveUnits,
     [](UnitRig& r) {
         r.place(Y, 3000);
         r.units->stallNextMove(Y, 500);
         ASSERT_EQ(request(r.t, Y, 1000), 0);
     },
     [](UnitRig& r) { return r.t.machineStopped == 1; },
     [](UnitRig& r) {
         // Travelled steps carry no sign, so the direction has to be applied: 3000 - 500 = 2500.
         EXPECT_EQ(r.t.unitCell(Y, unit::kPosition), 2500);
         EXPECT_EQ(r.t.unitCell(Y, unit::kTarget), 2500);
         EXPECT_EQ(r.t.unitFaults[Y], unitFault::kStalled);
     }},

    {"StalledTurntableHoldsItsStation", MachineProfile::FiveUnits,
     [](UnitRig& r) {
         r.place(1, 1000);
         r.units->stallNextMove(1, 300);
         ASSERT_EQ(request(r.t, 1, 4000), 0);
     },
     [](UnitRig& r) { return r.t.machineStopped == 1; },
     [](UnitRig& r) {
         EXPECT_EQ(r.t.stopReason, stopCode::kUnitFault);
         // Unlike X, whose state goes back to 0 after a stall, a turntable stays in kFaulted, and
         // only the request for its reference run takes it out again.
         EXPECT_EQ(r.t.unitCell(1, unit::kState), unit::kFaulted);
         EXPECT_EQ(r.t.unitCell(1, unit::kPosition), 1300);
         EXPECT_EQ(r.writtenTo(reg::kTurntableHandshake), std::vector<int32_t>{1});
         r.t.machineStopped = 0;
         EXPECT_EQ(request(r.t, 1, 500), -1);
         EXPECT_EQ(r.t.unitCell(1, unit::kState), unit::kFaulted);
         EXPECT_EQ(request(r.t, 1, 0), 0);
         EXPECT_EQ(r.t.unitCell(1, unit::kState), unit::kReferenceRequested);
     }},

    {"ReferenceRunNearTheOriginSearchesAtOnce", MachineProfile::FiveUnits,
     [](UnitRig& r) {
         r.place(X, 250);
         ASSERT_EQ(request(r.t, X, 0), 0);
     },
     [](UnitRig& r) { return r.idle(X) && r.blocks(X).size() >= 2; },
     [](UnitRig& r) {
         // The search is slow and has far more steps than the 250 needed, so it is the reference
         // switch that ends it, not the step count.
         EXPECT_EQ(blocksText(r.blocks(X)), blocksText(B{{2, 500, 21000, 1500}, {0, 0, 0, 0}}));
         EXPECT_EQ(r.t.unitCell(X, unit::kPosition), 0);
         EXPECT_EQ(r.units->position(X), 0);
         EXPECT_EQ(r.t.unitFaults[X], 0);
         EXPECT_TRUE(r.alert.shown().empty());
     }},

    {"ReferenceRunWithinTwoPercentOfTheTravelSearchesAtOnce", MachineProfile::FiveUnits,
     [](UnitRig& r) {
         r.place(X, 350);  // a fast approach would be 350 - 400 steps
         ASSERT_EQ(request(r.t, X, 0), 0);
     },
     [](UnitRig& r) { return r.idle(X) && r.blocks(X).size() >= 2; },
     [](UnitRig& r) {
         // The fast approach stops 400 steps short of zero. From 350 that would be -50 steps, so
         // it is left out and the block list equals that of the nearer start.
         EXPECT_EQ(blocksText(r.blocks(X)), blocksText(B{{2, 500, 21000, 1500}, {0, 0, 0, 0}}));
         EXPECT_EQ(r.units->position(X), 0);
         EXPECT_TRUE(r.rig.plc.violations().empty());
     }},

    {"ReferenceRunFarOutApproachesFastFirst", MachineProfile::FiveUnits,
     [](UnitRig& r) {
         r.place(Y, 1000);
         // Set to a value other than 0 so that its reset by the reference run can be seen.
         r.t.unit3MoveCount = 12;
         ASSERT_EQ(request(r.t, Y, 0), 0);
     },
     [](UnitRig& r) { return r.idle(Y) && r.blocks(Y).size() >= 3; },
     [](UnitRig& r) {
         // From 1000 the fast part covers 1000 - 400 = 600 steps at 3000, and the slow search
         // takes over for the rest.
         EXPECT_EQ(blocksText(r.blocks(Y)),
                   blocksText(B{{2, 3000, 600, 700}, {2, 500, 21000, 1500}, {0, 0, 0, 0}}));
         EXPECT_EQ(r.t.unitCell(Y, unit::kPosition), 0);
         EXPECT_EQ(r.units->position(Y), 0);
         EXPECT_EQ(r.t.unit3MoveCount, 0);
     }},

    {"ReferenceWithoutItsSwitchGivesUpAfterFourRetriesNotHomed", MachineProfile::FiveUnits,
     [](UnitRig& r) {
         r.place(X, 250);
         r.units->breakReferencePoint(X);
         ASSERT_EQ(request(r.t, X, 0), 0);
     },
     [](UnitRig& r) { return r.t.unitFaults[X] != 0; },
     [](UnitRig& r) {
         // Giving up clears the state but leaves the not-homed mark, which is what blocks later
         // moves; the machine itself is not stopped.
         EXPECT_EQ(r.t.unitFaults[X], unitFault::kNotHomed);
         EXPECT_EQ(r.t.unitCell(X, unit::kState), 0);
         ASSERT_EQ(r.alert.shown().size(), 1u);
         EXPECT_EQ(r.alert.lastText(), QStringLiteral(" adlc7a2 Reference run makes no progress, unit  no. 004"));
         int backoffs = 0;
         // Searches lie between the back-offs, so the short blocks are picked out of the whole
         // list by their exact content.
         for (const auto& b : r.blocks(X)) backoffs += b == std::vector<int32_t>{2, 200, 25, 2000};
         EXPECT_EQ(backoffs, 4);
         EXPECT_EQ(r.motion.referenceRetries[X], 0);
         EXPECT_EQ(r.t.machineStopped, 0);
         // Nothing moves it to positions: not a request, not a row written directly.
         EXPECT_EQ(request(r.t, X, 1000), -1);
         const size_t from = r.mark();
         // Goes around requestUnitMove, so the refusal has to come from the tick: it sends no
         // block and stops the machine instead.
         r.t.unitCell(X, unit::kTarget) = 1000;
         r.t.unitCell(X, unit::kState) = unit::kMoveRequested;
         r.rig.clock.advanceMs(10);
         r.tick();
         EXPECT_TRUE(r.blocks(X, from).empty());
         EXPECT_EQ(r.t.machineStopped, 1);
         EXPECT_EQ(r.t.stopReason, stopCode::kUnitFault);
         // A good run clears the mark.
         r.units->breakReferencePoint(X, false);
         r.t.machineStopped = 0;
         // Rig and row are set to the same 800, away from zero, so the run has a real way to go
         // before it finds the switch.
         r.units->setPosition(X, 800);
         r.t.unitCell(X, unit::kPosition) = 800;
         ASSERT_EQ(request(r.t, X, 0), 0);
         ASSERT_TRUE(r.runUntil([&] { return r.idle(X) && r.t.unitFaults[X] == 0; }));
         EXPECT_EQ(request(r.t, X, 1000), 0);
     },
     120},

    {"TurntableHomingWithAStillTravelledValueEndsHomed", MachineProfile::FiveUnits,
     [](UnitRig& r) {
         // Only the rig is moved, so the reference run starts from a row that is 6000 steps wrong.
         r.units->setPosition(2, 6000);  // the row says 0, as at start-up
         ASSERT_EQ(request(r.t, 2, 0), 0);
     },
     [](UnitRig& r) { return r.idle(2) && r.blocks(2).size() >= 2; },
     [](UnitRig& r) {
         EXPECT_EQ(blocksText(r.blocks(2)), blocksText(B{{2, 500, 21000, 1500}, {0, 0, 0, 0}}));
         // Goes through the log for an exchange that starts four registers into the unit's status
         // and carries a value other than 0; none may be there. With no travelled steps to show,
         // the run must still end as homed.
         const auto& log = r.rig.plc.exchanges();
         EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const SimExchange& e) {
             return e.firstRegister == reg::unitStatus(2) + 4 && !e.values.empty() && e.values[0] != 0;
         }));
         EXPECT_EQ(r.t.unitFaults[2], 0) << "no not-homed mark";
         EXPECT_EQ(r.t.unitCell(2, unit::kState), 0);
         EXPECT_EQ(r.t.unitCell(2, unit::kPosition), 0);
         EXPECT_TRUE(r.alert.shown().empty()) << "no retry, no message";
         EXPECT_EQ(r.motion.referenceRetries[2], 0);
         EXPECT_EQ(r.writtenTo(reg::kTurntableHandshake2), std::vector<int32_t>{1}) << "the reference confirmed";
         EXPECT_EQ(r.units->position(2), 0);
         EXPECT_TRUE(r.rig.plc.violations().empty());
         EXPECT_EQ(r.t.machineStopped, 0);
         // The station can turn it.
         ASSERT_EQ(request(r.t, 2, 700), 0);
         ASSERT_TRUE(r.runUntil([&] { return r.idle(2); }));
         EXPECT_EQ(r.t.unitCell(2, unit::kPosition), 700);
         EXPECT_EQ(r.units->position(2), 700);
     },
     120},

    {"TurntableReferenceTakesItsHandshakeDownFirst", MachineProfile::FiveUnits,
     [](UnitRig& r) {
         r.place(1, 2000);
         r.rig.plc.setItem(reg::kTurntableHandshake, 1);
         ASSERT_EQ(request(r.t, 1, 0), 0);
     },
     [](UnitRig& r) { return r.idle(1) && r.blocks(1).size() >= 3; },
     [](UnitRig& r) {
         // The word was up, so it has to go to 0 before the search and back to 1 as confirmation.
         // When it is not up beforehand, as in the previous case, the 1 is the only write.
         EXPECT_EQ(r.writtenTo(reg::kTurntableHandshake), (std::vector<int32_t>{0, 1}));
         EXPECT_EQ(r.units->position(1), 0);
         EXPECT_EQ(r.t.unitFaults[1], 0);
     }},

    {"SlowHandMoveHalvesTheSpeedAndDoublesTheRamp", MachineProfile::ReferenceBuild,
     [](UnitRig& r) {
         r.place(Z, 1500);
         r.t.unitCell(Z, unit::kRamp) = 8;
         r.t.slowHandMove = 2;
         ASSERT_EQ(request(r.t, Z, 2500), 0);
     },
     [](UnitRig& r) { return r.idle(Z) && !r.blocks(Z).empty(); },
     [](UnitRig& r) {
         // Half of the usual 3000 gives 1500; the steps stay 2500 - 1500 = 1000, as only speed and
         // ramp are changed.
         EXPECT_EQ(blocksText({r.blocks(Z).at(0)}), blocksText(B{{1, 1500, 1000, 2000}}));
         // One forward move uses the setting up; the next one runs at normal speed again.
         EXPECT_EQ(r.t.slowHandMove, 0);
         EXPECT_EQ(r.t.unit5MoveCount, 1);
     }},

    {"SlowHandMoveWithALongRampIsClamped", MachineProfile::ReferenceBuild,
     [](UnitRig& r) {
         r.place(Z, 1500);
         // In proportion to the 2000 that a ramp of 8 gives above, 30 would come to 7500; the
         // block must carry 5000.
         r.t.unitCell(Z, unit::kRamp) = 30;
         r.t.slowHandMove = 2;
         ASSERT_EQ(request(r.t, Z, 2500), 0);
     },
     [](UnitRig& r) { return !r.blocks(Z).empty(); },
     [](UnitRig& r) { EXPECT_EQ(blocksText({r.blocks(Z).at(0)}), blocksText(B{{1, 1500, 1000, 5000}})); }},

    {"SlowHandMoveWaitsForAForwardMove", MachineProfile::ReferenceBuild,
     [](UnitRig& r) {
         r.place(Z, 2500);
         r.t.slowHandMove = 2;
         ASSERT_EQ(request(r.t, Z, 1500), 0);
     },
     [](UnitRig& r) { return !r.blocks(Z).empty(); },
     [](UnitRig& r) {
         // A backward move runs at full speed and leaves the 2 in place for the next forward one.
         EXPECT_EQ(blocksText({r.blocks(Z).at(0)}), blocksText(B{{2, 3000, 1000, 200}}));
         EXPECT_EQ(r.t.slowHandMove, 2);
     }},

    {"InterlockMismatchStopsTheMachine", MachineProfile::FiveUnits,
     [](UnitRig& r) {
         r.place(Z, 3000);
         // At 3000 this build should report state 3, so the forced 2 contradicts the row while Y
         // has a move waiting.
         r.units->forcePlcState(Z, 2);
         r.t.gantrySequence[1] = 6;
         r.t.unitCell(Y, unit::kPendingTarget) = 5000;
     },
     [](UnitRig& r) { return r.t.machineStopped == 1; },
     [](UnitRig& r) {
         EXPECT_EQ(r.t.stopReason, stopCode::kInterlock);
         // Sequence step and pending targets are wiped as well, so the Y move does not start once
         // the machine is released.
         EXPECT_EQ(r.t.gantrySequence[1], 0);
         EXPECT_EQ(r.t.unitCell(Y, unit::kPendingTarget), 0);
         EXPECT_EQ(r.t.unitCell(Z, unit::kPendingTarget), 0);
         EXPECT_TRUE(r.blocks(Y).empty());
         EXPECT_EQ(r.writtenTo(reg::signalTriple(1)), std::vector<int32_t>{200});
         EXPECT_EQ(r.writtenTo(reg::signalTriple(2)), std::vector<int32_t>{200});
     }},

    {"InterlockSlidesYWhenTheHandIsDownThenLiftsIt", MachineProfile::FiveUnits,
     [](UnitRig& r) {
         r.place(Y, 4000);
         r.place(Z, 3000);  // at the bottle: state 3 on this build
         r.t.unitCell(Y, unit::kPendingTarget) = 4500;
     },
     [](UnitRig& r) { return r.blocks(Z).size() >= 2 && r.idle(Z); },
     [](UnitRig& r) {
         // Nothing was posted for the hand. Y slides its 4500 - 4000 = 500 steps, and the lift of
         // 3000 - 1500 = 1500 steps back to travel height is ordered by the interlock.
         EXPECT_EQ(blocksText({r.blocks(Y).at(0)}), blocksText(B{{1, 3000, 500, 200}}));
         EXPECT_EQ(blocksText({r.blocks(Z).at(0)}), blocksText(B{{2, 3000, 1500, 200}}));
         EXPECT_EQ(r.t.unitCell(Z, unit::kPosition), UnitRig::kTravelHeight);
         EXPECT_EQ(r.t.unitCell(Z, unit::kPendingTarget), 0);
         EXPECT_EQ(r.t.machineStopped, 0);
     }},

    {"PendingHandTargetGoesFirstAndLowYCancelsTheSlowMove", MachineProfile::FiveUnits,
     [](UnitRig& r) {
         r.place(Y, 1000);
         r.place(Z, 1500);
         r.t.slowHandMove = 2;
         r.t.unitCell(Z, unit::kPendingTarget) = 3000;
         r.t.unitCell(Y, unit::kPendingTarget) = 1400;
     },
     [](UnitRig& r) { return !r.blocks(Y).empty(); },
     [](UnitRig& r) {
         // The run ends with the first Y block, and at(0) throws if the hand has none by then,
         // which is how its precedence is checked. The speed is the full 3000 although a slow move
         // had been set.
         EXPECT_EQ(blocksText({r.blocks(Z).at(0)}), blocksText(B{{1, 3000, 1500, 200}}));
         EXPECT_EQ(blocksText({r.blocks(Y).at(0)}), blocksText(B{{1, 3000, 400, 200}}));
         EXPECT_EQ(r.t.slowHandMove, 0);
     }},

    {"SixUnitsSecondHandStepsServeUnit6", MachineProfile::SixUnits,
     [](UnitRig& r) {
         r.place(Z, 1500);
         r.place(Z2, 1500);
         r.t.gantrySequence[1] = 20;
         // Written to the first hand's row, yet at this gantry step it is the second hand that has
         // to travel the 2500 - 1500 = 1000 steps.
         r.t.unitCell(Z, unit::kPendingTarget) = 2500;
     },
     [](UnitRig& r) { return !r.blocks(Z2).empty(); },
     [](UnitRig& r) {
         EXPECT_EQ(blocksText({r.blocks(Z2).at(0)}), blocksText(B{{1, 3000, 1000, 200}}));
         EXPECT_TRUE(r.blocks(Z).empty());
     }},

    {"SixUnitsStep31ServesUnit6AndChecksItBeforeY", MachineProfile::SixUnits,
     [](UnitRig& r) {
         r.place(Z, 3000);   // the first hand down: it must not count
         r.place(Z2, 500);  // the second hand up: PLC state 0 on this build
         r.t.gantrySequence[1] = 31;
         r.t.unitCell(Y, unit::kPendingTarget) = 3000;
     },
     [](UnitRig& r) { return !r.blocks(Y).empty() || r.t.machineStopped == 1; },
     [](UnitRig& r) {
         // The end condition also accepts a stop, so an interlock that looked at the wrong hand
         // fails here at once and not by running out of time.
         EXPECT_EQ(r.t.machineStopped, 0);
         EXPECT_EQ(blocksText({r.blocks(Y).at(0)}), blocksText(B{{1, 3000, 3000, 200}}));
         EXPECT_EQ(r.t.unitCell(Z, unit::kPendingTarget), UnitRig::kTravelHeight);
     }},
};

INSTANTIATE_TEST_SUITE_P(Units, UnitStates, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class Poll : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so no rows or PLC log carry over.
    UnitRig r{MachineProfile::FiveUnits};
};

TEST_F(Poll, LeavesAUnitReportingBusyFlag2Untouched) {
    // Both values differ from what the PLC would report, so a row that was overwritten would show.
    r.t.unitCell(X, unit::kPlcState) = 1;
    r.t.unitCell(X, unit::kTravelled) = 77;
    r.units->forceBusyFlag(X, 2);
    r.units->forcePlcState(X, 3);
    r.tick();
    EXPECT_EQ(r.t.unitCell(X, unit::kBusy), 0);
    EXPECT_EQ(r.t.unitCell(X, unit::kPlcState), 1);
    EXPECT_EQ(r.t.unitCell(X, unit::kTravelled), 77);
    EXPECT_EQ(r.t.unitCell(Y, unit::kPlcState), 0) << "the others are read";
    // One unit's flag 2 does not count as a failed poll: the sequencers still get their turn in
    // this tick.
    EXPECT_EQ(r.gantryCalls, 1);
}

TEST_F(Poll, APlcStateOutside0To5IsCountedEveryTickAndSkipsTheSequencers) {
    r.units->forcePlcState(X, 7);
    // The same bad state over three ticks has to give 3: each tick counts, not only the change to
    // a bad state.
    for (int i = 0; i < 3; ++i) {
        r.rig.clock.advanceMs(10);
        r.tick();
    }
    EXPECT_EQ(r.t.badUnitStateCount, 3);
    EXPECT_EQ(r.t.unitCell(X, unit::kPlcState), 7) << "stored all the same";
    EXPECT_EQ(r.gantryCalls, 0);
}

TEST_F(Poll, WithoutAStatusReplyKeepsTheRowsAndSkipsTheSequencers) {
    r.place(X, 1000);
    ASSERT_EQ(request(r.t, X, 2000), 0);
    r.tick();
    r.runFor(0.2);
    const float travelled = r.t.unitCell(X, unit::kTravelled);
    const float busy = r.t.unitCell(X, unit::kBusy);
    const int calls = r.gantryCalls;
    // Hits the status read while X is under way. A lost reply must not be taken as zeros, since a
    // busy flag of 0 would make the move look finished.
    r.rig.plc.injectFault(SimFault::noReply().at(reg::kUnitStatus));
    r.rig.clock.advanceMs(10);
    r.tick();
    EXPECT_EQ(r.t.unitCell(X, unit::kTravelled), travelled);
    EXPECT_EQ(r.t.unitCell(X, unit::kBusy), busy);
    EXPECT_EQ(r.gantryCalls, calls);
    EXPECT_TRUE(r.motion.statusReplyMissing());
    // The move goes on once the replies are back.
    r.rig.settle();
    ASSERT_TRUE(r.runUntil([&] { return r.idle(X); }));
    EXPECT_EQ(r.t.unitCell(X, unit::kPosition), 2000);
    EXPECT_EQ(r.t.machineStopped, 0);
}

TEST_F(Poll, StartsHandsOnlyWhenXAndYStandUnlessOverlapIsAllowed) {
    r.place(X, 1000);
    r.place(Z, 1500);
    ASSERT_EQ(request(r.t, X, 4000), 0);
    r.tick();
    // Accepted although it cannot start yet: the request waits in its row while X is moving, and
    // goes out later without being posted again.
    ASSERT_EQ(request(r.t, Z, 2500), 0);
    r.rig.clock.advanceMs(10);
    r.tick();
    EXPECT_TRUE(r.blocks(Z).empty());
    r.motion.handOverlapAllowed = 1;
    r.rig.clock.advanceMs(10);
    r.tick();
    EXPECT_EQ(r.blocks(Z).size(), 1u);
}

TEST_F(Poll, ASearchCheckComparesWithTheLastCheckAndLeavesThePositionAlone) {
    r.place(X, 5000);
    r.t.unitCell(X, unit::kState) = 7;
    // Four seconds back is past the 3.5 s after which a search is checked, so the check falls due
    // in the very next tick.
    r.t.unitCell(X, unit::kCommandTime) = r.rig.clock.secondsSinceMidnight() - 4;
    r.t.unitCell(X, unit::kReferenceCheck) = 123;  // the travelled value at the last check
    r.tick();
    EXPECT_EQ(r.t.unitCell(X, unit::kReferenceCheck), 0) << "the new travelled value is remembered";
    EXPECT_EQ(r.t.unitCell(X, unit::kPosition), 5000);
    EXPECT_TRUE(r.blocks(X).empty()) << "it moved since the last check: no back-off";
    // No change by the next check: the back-off.
    r.runFor(3.6);
    EXPECT_EQ(blocksText(r.blocks(X)), blocksText(B{{2, 200, 25, 2000}}));
    EXPECT_EQ(r.motion.referenceRetries[X], 1);
    EXPECT_EQ(r.t.unitCell(X, unit::kPosition), 5000);
}

TEST_F(Poll, WhileTheNoProgressMessageIsOpenTheCycleIsHeld) {
    r.place(X, 250);
    r.units->breakReferencePoint(X);
    ASSERT_EQ(request(r.t, X, 0), 0);
    size_t exchangesAtShow = 0;
    long ticksAtShow = 0;
    // Runs while the message box is open, that is, inside the tick that showed it; the counts
    // taken here are the ones that must stand still.
    r.alert.whileShown([&](const RecordingAlert::Shown&) {
        exchangesAtShow = r.mark();
        ticksAtShow = r.cycle.ticks();
        // The program's timer keeps firing while the box waits.
        for (int i = 0; i < 5; ++i) {
            r.rig.clock.advanceMs(10);
            r.cycle.Timer1_Timer();
        }
        EXPECT_EQ(r.cycle.ticks(), ticksAtShow);
        EXPECT_EQ(r.mark(), exchangesAtShow) << "no PLC exchange while the box is open";
        EXPECT_EQ(r.t.unitFaults[X], 0) << "the run is not finished before the box is closed";
    });
    ASSERT_TRUE(r.runUntil([&] { return r.t.unitFaults[X] != 0; }, 120));
    EXPECT_EQ(r.alert.shown().size(), 1u);
    // The interrupted tick has work left, so new exchanges must appear after the box is closed.
    EXPECT_GT(r.mark(), exchangesAtShow) << "the tick goes on once it is closed";
}

// A handler stops the machine while a reference step waits (the waits
// yield): no move may be sent after that stop, and the run goes on once the
// machine runs again.
struct StopCase {
    const char* name;
    std::function<void(UnitRig&)> start;
    std::function<bool(UnitRig&)> when;  // the yield at which the stop comes
    // Must come true after the stop is lifted, which shows that the interrupted step was kept and
    // not lost.
    std::function<bool(UnitRig&)> resumed;
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }
class StopWhileAReferenceStepWaits : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopWhileAReferenceStepWaits, SendsNoMoveAfterTheStop) {
    const StopCase& c = GetParam();
    UnitRig r(MachineProfile::FiveUnits);
    c.start(r);
    // The stop arrives inside the single tick below, at the first yield for which the case's
    // condition holds.
    r.stopAtYield([&] { return c.when(r); });
    r.tick();
    // Without this check the test would pass on a tick that never yielded and so was never
    // stopped.
    ASSERT_EQ(r.t.machineStopped, 1);
    EXPECT_FALSE(r.movedSince(r.stopMark));
    // Nothing else is repaired or posted again: the rows alone must be enough to carry the run on.
    r.t.machineStopped = 0;
    EXPECT_TRUE(r.runUntil([&] { return c.resumed(r); }, 60));
}

const StopCase kStopCases[] = {
    {"TurntableHandshakeWait",
     [](UnitRig& r) {
         r.place(1, 2000);
         ASSERT_EQ(request(r.t, 1, 0), 0);
     },
     [](UnitRig&) { return true; },
     [](UnitRig& r) { return r.idle(1) && r.units->position(1) == 0 && r.t.unitFaults[1] == 0; }},

    {"WaitBeforeABackoff",
     [](UnitRig& r) {
         // A search that has made no progress for more than 3.5 s.
         r.place(X, 5000);
         r.t.unitCell(X, unit::kState) = 7;
         r.t.unitCell(X, unit::kCommandTime) = r.rig.clock.secondsSinceMidnight() - 4;
         // Equal to the travelled value, so the check finds no progress and a back-off is due; it
         // waits first, and the stop comes in that wait.
         r.t.unitCell(X, unit::kReferenceCheck) = 0;
     },
     [](UnitRig&) { return true; },
     [](UnitRig& r) { return r.motion.referenceRetries[X] == 1 && r.blocks(X).size() == 1; }},

    {"TurntableFinishThenASearchDue",
     [](UnitRig& r) {
         r.place(1, 0);
         r.units->forcePlcState(1, 0);  // at its reference: the run ends at once
         ASSERT_EQ(request(r.t, 1, 0), 0);
         // Y has a search due in the same tick in which the turntable finishes. The stop comes
         // once the turntable's handshake is written, and the search must then not be sent.
         r.place(Y, 250);
         r.t.unitCell(Y, unit::kState) = 6;
         r.t.unitCell(Y, unit::kCommandTime) = r.rig.clock.secondsSinceMidnight() - 2;
     },
     [](UnitRig& r) { return !r.writtenTo(reg::kTurntableHandshake).empty(); },
     [](UnitRig& r) { return r.idle(Y) && r.units->position(Y) == 0; }},
};

INSTANTIATE_TEST_SUITE_P(Units, StopWhileAReferenceStepWaits, ::testing::ValuesIn(kStopCases),
                         [](const auto& info) { return std::string(info.param.name); });

class RefusedUnits : public ::testing::TestWithParam<int16_t> {};
TEST_P(RefusedUnits, AreRefusedByTheMoveRequestAndChangeNothing) {
    MachineTables t;
    // The travel limit lies below the 12000 asked for, so a target cut down to 9000 in spite of
    // the refusal would be noticed.
    for (int u = 1; u <= 6; ++u) t.unitCell(u, unit::kMaxTravel) = 9000;
    const auto before = t.unitBlocks;
    int32_t target = 12000;
    EXPECT_EQ(requestUnitMove(t, GetParam(), target), -1);
    EXPECT_EQ(target, 12000);
    // Zero is tried separately because for a valid unit it asks for a reference run, not for a
    // position.
    int32_t home = 0;
    EXPECT_EQ(requestUnitMove(t, GetParam(), home), -1);
    EXPECT_TRUE(t.unitBlocks == before);
    EXPECT_EQ(t.handsState, 0);
}
// 0 and 7 lie directly outside the units 1 to 6; -1 and 32767 would reach far outside the table if
// used as an index.
INSTANTIATE_TEST_SUITE_P(Units, RefusedUnits, ::testing::Values(int16_t(0), int16_t(7), int16_t(-1), int16_t(32767)));

TEST(ReferenceYield, LetsAnotherHandlerRunInTheMiddleOfTheStep) {
    UnitRig r(MachineProfile::FiveUnits);
    r.place(1, 2000);
    r.place(X, 1000);
    ASSERT_EQ(request(r.t, 1, 0), 0);
    bool ran = false;
    size_t exchangesWhenRun = 0;
    // Handed over before the tick, the handler gets its turn at a yield inside it, while the
    // turntable's reference step is still waiting.
    r.rig.yielder.schedule([&] {
        ran = true;
        EXPECT_TRUE(r.cycle.tickInProgress());
        // The waiting step has not moved its state on yet, so a handler sees the request as if it
        // were untouched.
        EXPECT_EQ(r.t.unitCell(1, unit::kState), unit::kReferenceRequested);
        exchangesWhenRun = r.mark();
        // Another screen posts a move, and the cycle's timer fires again.
        EXPECT_EQ(request(r.t, X, 3000), 0);
        const long ticks = r.cycle.ticks();
        r.cycle.Timer1_Timer();
        EXPECT_EQ(r.cycle.ticks(), ticks) << "the tick is not entered twice";
    });
    r.tick();
    ASSERT_TRUE(ran);
    // The handler ran before the step read the turntable's handshake word.
    const auto& log = r.rig.plc.exchanges();
    // Guards the index: the exchange at this place exists only if the step went on after the
    // handler.
    ASSERT_LT(exchangesWhenRun, log.size());
    EXPECT_EQ(log[exchangesWhenRun].firstRegister, reg::kTurntableHandshake);
    // The step goes on yielding after the handler has run, so others can get in at more than one
    // point of a tick.
    EXPECT_GT(r.rig.yielder.yields(), 1);
    // The move posted meanwhile is carried out on the next ticks.
    ASSERT_TRUE(r.runUntil([&] { return r.idle(X) && r.t.unitCell(X, unit::kPosition) == 3000; }));
    ASSERT_TRUE(r.runUntil([&] { return r.idle(1) && r.units->position(1) == 0; }));
}

TEST(Plug, PutsTheMotionStepsIntoTheController) {
    // The settings database gets a directory of its own, which Qt removes when the test ends.
    QTemporaryDir dir;
    DataRoot dataRoot(dir.path());
    UnitRig r(MachineProfile::FiveUnits);
    SettingsDatabase settings{dataRoot};
    // Shares the tables, port and clock of the rig, so the rig's log shows what this controller
    // sends.
    QV09PLC plc{r.t, settings, r.rig.port, r.rig.clock, r.rig.yielder, r.rig.time, {}};
    auto motion = attachMotion(plc, r.t, r.rig.clock, r.rig.time, r.rig.yielder, r.alert, {});
    ASSERT_TRUE(plc.steps.adlc7a && plc.steps.adlc7a2 && plc.steps.PH6921);
    r.place(X, 1000);
    ASSERT_EQ(request(r.t, X, 2000), 0);
    const size_t from = r.mark();
    plc.Timer1_Timer();
    // One timer call has to do both: read the status first, and then start the waiting move.
    ASSERT_LT(from, r.rig.plc.exchanges().size());
    EXPECT_EQ(r.rig.plc.exchanges()[from].firstRegister, reg::kUnitStatus);
    EXPECT_EQ(r.rig.plc.exchanges()[from].count, 15);
    EXPECT_EQ(blocksText(r.blocks(X, from)), blocksText(B{{1, 3000, 1000, 200}}));
}

}  // namespace
}  // namespace qv
