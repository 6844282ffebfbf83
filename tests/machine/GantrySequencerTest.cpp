/*
 * Exercises the gantry sequence on the simulated machine and checks the steps taken, the blocks
 * sent to the units and the bottles moved. A test typically fills the source and destination
 * cells, sets the end code and the start step, and lets GantryRig tick the clock while note()
 * records each change of step. Steps 5 to 8 pick with the first hand and 10 to 13 with the second;
 * 20 to 23 and 26 to 29 place in the same way. Cell 1 returns to 0 after the end code, an abort or
 * a machine stop alike, so the outcome has to be checked as well as the end.
 */
#include "tests/machine/GantryRig.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using Kind = GantryModel::Transfer::Kind;
using T = GantryModel::Transfer;

std::string violationsText(const std::vector<QString>& v) {
    std::string s;
    for (const auto& q : v) s += q.toStdString() + "\n";
    return s;
}

// Allows one count of difference between a unit's count and the computed parking position.
bool near(double a, double b) { return std::fabs(a - b) <= 1.0; }

// Move blocks without the clears that end each move.
std::vector<std::vector<int32_t>> moves(const GantryRig& g, int u, size_t from = 0) {
    // A finished move leaves two blocks, the command and four zeros. In a command, entry 0 is the
    // direction, 1 towards larger and 2 towards smaller counts, and entry 2 is the distance, so a
    // block with 2 and 300 there goes back 300 counts.
    std::vector<std::vector<int32_t>> m;
    for (auto& b : g.blocks(u, from))
        if (b != std::vector<int32_t>{0, 0, 0, 0}) m.push_back(b);
    return m;
}

TEST(GantrySequencer, CarriesABottleFromItsPlaceToAHeadWithTheFirstHand) {
    GantryRig g;
    g.gantry.putBottle(25, GantryRig::bottle(25));
    g.fill(25, 183);
    g.start(5, 31);
    // The mark lies before the first tick, so the list of command words begins with the one
    // written at step 5.
    const size_t mark = g.mark();
    ASSERT_TRUE(g.runGantry());
    // D1600: 0 at steps 5, 10 and 20, 1 near the heads' Y at 20 and at 26, 0 at the end.
    EXPECT_EQ(g.commandWords(mark), (std::vector<int32_t>{0, 0, 0, 1, 1, 0}));
    EXPECT_EQ(g.gantry.bottleAt(25), 0);
    EXPECT_EQ(g.gantry.bottleAt(183), 25);
    // Asserted, not just expected, because the next line dereferences the pointer.
    ASSERT_NE(g.liquid->bottleOn(3), nullptr);
    EXPECT_EQ(g.liquid->bottleOn(3)->number, 25);
    // A transfer holds the kind, the hand, the position and the bottle number, in that order.
    EXPECT_EQ(g.gantry.transfers(), (std::vector<T>{{Kind::Pick, 1, 25, 25}, {Kind::Place, 1, 183, 25}}));
    // Steps 10 and 20 run in one tick: the missing second pick costs no time.
    EXPECT_EQ(stepsText(g.gantrySteps), "5,6,7,8,10,21,22,23,26,0");
    EXPECT_TRUE(g.violations().empty()) << violationsText(g.violations());
    EXPECT_EQ(g.t.machineStopped, 0);
    EXPECT_EQ(g.t.gantrySequence[4], 0);
}

struct TwoHandCase {
    const char* name;
    MachineProfile profile;
    int targetZMode;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name in place of
// the struct's raw bytes.
void PrintTo(const TwoHandCase& c, std::ostream* os) { *os << c.name; }

class GantryTwoHands : public ::testing::TestWithParam<TwoHandCase> {};

// Both picks come before both places, so for a while the gantry holds two bottles. The transfer
// list checks that order, which the final positions alone would not show.
TEST_P(GantryTwoHands, CarriesTwoBottlesAtOnce) {
    GantryRig g(GetParam().profile);
    g.t.targetZMode = int16_t(GetParam().targetZMode);
    g.gantry.putBottle(25, GantryRig::bottle(25));
    g.gantry.putBottle(40, GantryRig::bottle(40));
    g.fill(25, 183, 40, 184);
    g.start(5, 31);
    ASSERT_TRUE(g.runGantry());
    EXPECT_EQ(g.gantry.bottleAt(183), 25);
    EXPECT_EQ(g.gantry.bottleAt(184), 40);
    EXPECT_EQ(g.gantry.bottleAt(25), 0);
    EXPECT_EQ(g.gantry.bottleAt(40), 0);
    EXPECT_EQ(g.gantry.transfers(), (std::vector<T>{{Kind::Pick, 1, 25, 25},
                                                    {Kind::Pick, 2, 40, 40},
                                                    {Kind::Place, 1, 183, 25},
                                                    {Kind::Place, 2, 184, 40}}));
    EXPECT_TRUE(g.violations().empty()) << violationsText(g.violations());
    EXPECT_EQ(g.t.machineStopped, 0);
    // Six units: the interlock lets Y slide only with the hand raised, so the
    // sequence moves the hands itself whatever targetZMode says.
    if (GetParam().targetZMode == 1 && GetParam().profile != MachineProfile::SixUnits) {
        // The hands and slides went through the pending targets: no hand steps.
        EXPECT_EQ(stepsText(g.gantrySteps), "5,10,20,26,31,0");
    } else {
        EXPECT_EQ(stepsText(g.gantrySteps), "5,6,7,8,10,11,12,13,20,21,22,23,26,27,28,29,31,0");
    }
    // Nothing may be left pending once the sequence has ended, whichever mode moved the hands.
    EXPECT_EQ(g.t.unitCell(unit::kY, unit::kPendingTarget), 0);
    EXPECT_EQ(g.t.unitCell(unit::kZ, unit::kPendingTarget), 0);
}

INSTANTIATE_TEST_SUITE_P(Builds, GantryTwoHands,
                         ::testing::Values(TwoHandCase{"reference", MachineProfile::ReferenceBuild, 0},
                                           TwoHandCase{"six", MachineProfile::SixUnits, 0},
                                           TwoHandCase{"referenceTargetZ", MachineProfile::ReferenceBuild, 1},
                                           TwoHandCase{"fiveTargetZ", MachineProfile::FiveUnits, 1},
                                           TwoHandCase{"sixTargetZ", MachineProfile::SixUnits, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Starts with only some of the picks and places filled.
struct SkipCase {
    // The steps text is what note() recorded. It looks only between ticks, so a step that is
    // passed within one tick is missing: with the second hand alone, 5 is followed by 11 and not
    // by 10.
    const char* name;
    int source1, dest1, source2, dest2;
    float endCode;
    const char* steps;
    std::vector<T> transfers;
    bool parked;
};
void PrintTo(const SkipCase& c, std::ostream* os) { *os << c.name; }

class GantrySkips : public ::testing::TestWithParam<SkipCase> {};

TEST_P(GantrySkips, SkipsWhatIsNotFilled) {
    const auto& c = GetParam();
    GantryRig g;
    for (int p : {c.source1, c.source2})
        if (p) g.gantry.putBottle(p, GantryRig::bottle(p));
    if (c.dest2 && !c.source2) g.gantry.putBottle(-1 + 1 + 150, GantryRig::bottle(150));
    g.fill(c.source1, c.dest1, c.source2, c.dest2);
    g.start(5, c.endCode);
    ASSERT_TRUE(g.runGantry());
    EXPECT_EQ(stepsText(g.gantrySteps), c.steps);
    EXPECT_EQ(g.gantry.transfers(), c.transfers);
    EXPECT_TRUE(g.violations().empty()) << violationsText(g.violations());
    // Only the run with end code 0 gets as far as step 33, which drives X and Y to the middle of
    // their travel.
    if (c.parked) {
        EXPECT_TRUE(near(g.at(unit::kY), GantryRig::kMaxTravel / 2));
        EXPECT_TRUE(near(g.at(unit::kX), GantryRig::kMaxTravel / 2));
    }
    EXPECT_EQ(g.t.gantrySequence[4], 0);
}

// End code 31 finishes before the parking step, while 0 lets the run go on to 33. With nothing
// filled, the picks and places fall through in the first tick, so the list is just 5 and 0. The
// pick with end code 26 shows 10 and then 0, because the unfilled steps in between also pass in
// one tick.
INSTANTIATE_TEST_SUITE_P(
    Cases, GantrySkips,
    ::testing::Values(
        SkipCase{"secondHandOnly", 0, 0, 40, 184, 31, "5,11,12,13,20,27,28,29,31,0",
                 {{Kind::Pick, 2, 40, 40}, {Kind::Place, 2, 184, 40}}, false},
        SkipCase{"pickOnlyEndCode26", 25, 0, 0, 0, 26, "5,6,7,8,10,0", {{Kind::Pick, 1, 25, 25}}, false},
        SkipCase{"nothingFilled", 0, 0, 0, 0, 31, "5,0", {}, false},
        SkipCase{"parkAfterTheRun", 25, 183, 0, 0, 0, "5,6,7,8,10,21,22,23,26,33,0",
                 {{Kind::Pick, 1, 25, 25}, {Kind::Place, 1, 183, 25}}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GantrySequencer, ApproachFromTheFarSideWhenTheNearOneLiesBelowTheOrigin) {
    GantryRig g;
    // A place at Y 200: Y - 300 would be below 0, so the approach is Y + 300.
    g.t.positionX[187] = 3000;
    g.t.positionY[187] = 200;
    g.t.positionZ1[187] = 6000;
    // The taught layout ends at position 186, so 187 has to be given to the controller's tables
    // and to the gantry model alike, or the hand and the bottle would not meet.
    g.gantry.setPlace(187, 3000, 200);
    g.gantry.putBottle(187, GantryRig::bottle(7));
    g.fill(187, 181);
    g.start(5, 31);
    const size_t mark = g.mark();
    // Halts the run at step 6, while cell 30 still holds the mark for the far-side approach; it is
    // reset before the place.
    ASSERT_TRUE(g.run([&] { return g.t.gantrySequence[1] == 6; }));
    EXPECT_EQ(g.t.gantrySequence[30], 1);
    EXPECT_EQ(g.t.unitCell(unit::kY, unit::kTarget), 500);
    ASSERT_TRUE(g.runGantry());
    // Approach to 500, slide in to 200 (smaller Y); at the head Y 1500 the slide out goes to 1200.
    const auto y = moves(g, unit::kY, mark);
    // The four moves are 2500 to 500, 500 to 200, 200 to 1500 at the head, and 1500 to 1200.
    ASSERT_EQ(y.size(), 4u) << blocksText(y);
    EXPECT_EQ(y[0][0], 2);  // 2500 -> 500
    EXPECT_EQ(y[1][0], 2);  // into the bottle towards smaller Y
    EXPECT_EQ(y[1][2], 300);
    EXPECT_EQ(y[3][0], 2);  // out of the head towards smaller Y: cell 30 was reset
    EXPECT_EQ(y[3][2], 300);
    EXPECT_EQ(g.gantry.bottleAt(181), 7);
    EXPECT_TRUE(g.violations().empty()) << violationsText(g.violations());
}

// A source exactly one approach offset from the origin: the first hand's
// approach stands at Y 0 itself, the second hand's comes from the far side.
TEST(GantrySequencer, AnApproachAtTheOriginServesOnlyTheFirstHand) {
    for (const bool second : {false, true}) {
        SCOPED_TRACE(second ? "second hand" : "first hand");
        GantryRig g;
        g.t.positionX[187] = 3000;
        g.t.positionY[187] = GantryRig::kApproach;
        g.t.positionZ1[187] = 6000;
        g.t.positionZ2[187] = 6000;
        g.gantry.setPlace(187, 3000, GantryRig::kApproach);
        if (second)
            g.fill(0, 0, 187, 0);
        else
            g.fill(187, 0);
        // The end code stops the sequence right after the pick's X/Y move.
        g.start(5, second ? 11 : 6);
        ASSERT_TRUE(g.runGantry(30));
        // In Y the first hand goes to 300 - 300 = 0 and the second to 300 + 300 = 600. The second
        // hand stands at -400 in X, so X has to go to 3000 + 400 = 3400 to bring it over the
        // place.
        EXPECT_EQ(g.t.unitCell(unit::kY, unit::kTarget), second ? 2 * GantryRig::kApproach : 0);
        EXPECT_EQ(g.t.unitCell(unit::kX, unit::kTarget), second ? 3000 - GantryRig::kSecondHand : 3000);
        EXPECT_EQ(stepsText(g.gantrySteps), second ? "5,11,0" : "5,6,0");
        EXPECT_EQ(g.t.machineStopped, 0);
    }
}

// End code 21 ends the run once the X/Y move to the destination is done and before the hand goes
// down, so the bottle stays in hand 1 with the hand raised.
TEST(GantrySequencer, EndCode21LeavesTheBottleInTheHandOverTheDestination) {
    GantryRig g;
    g.gantry.putBottle(25, GantryRig::bottle(25));
    g.fill(25, 183);
    g.start(5, 21);
    ASSERT_TRUE(g.runGantry());
    EXPECT_EQ(g.gantry.bottleInHand(1), 25);
    EXPECT_EQ(g.gantry.positionUnder(1), 183);
    EXPECT_FALSE(g.gantry.handLow(1));
    EXPECT_EQ(g.t.gantrySequence[4], 0);
    EXPECT_EQ(moves(g, unit::kZ).size(), 2u);  // down and up at the source; nothing at the head
}

// The abort is set before the start, yet the first pick is completed: it takes effect at step 10,
// where hand 1 already has its bottle. Cell 10 is cleared together with the step, so the abort
// does not carry over into the next run.
TEST(GantrySequencer, TheAbortIsHonouredBetweenThePicks) {
    GantryRig g;
    g.gantry.putBottle(25, GantryRig::bottle(25));
    g.gantry.putBottle(40, GantryRig::bottle(40));
    g.fill(25, 183, 40, 184);
    g.t.gantrySequence[10] = code::kAbort;
    g.start(5, 31);
    ASSERT_TRUE(g.runGantry());
    EXPECT_EQ(stepsText(g.gantrySteps), "5,6,7,8,10,0");
    EXPECT_EQ(g.gantry.bottleInHand(1), 25);
    EXPECT_EQ(g.gantry.bottleAt(40), 40);
    EXPECT_EQ(g.t.gantrySequence[10], 0);
    EXPECT_TRUE(g.violations().empty()) << violationsText(g.violations());
}

TEST(GantrySequencer, ThePauseCellFreezesTheStepAndClearingItResumes) {
    GantryRig g;
    g.gantry.putBottle(25, GantryRig::bottle(25));
    g.fill(25, 183);
    g.start(5, 31);
    ASSERT_TRUE(g.run([&] { return g.t.gantrySequence[1] == 8; }));
    g.t.gantrySequence[9] = 1;
    const size_t mark = g.mark();
    // The condition never holds, so this just lets five seconds of simulated time pass.
    g.run([] { return false; }, 5);
    EXPECT_EQ(g.t.gantrySequence[1], 8);
    EXPECT_TRUE(g.blocks(unit::kZ, mark).empty());
    // Even the command word is left alone while paused, unlike in the idle sequence, which writes
    // it in each tick.
    EXPECT_TRUE(g.commandWords(mark).empty());
    g.t.gantrySequence[9] = 0;
    ASSERT_TRUE(g.runGantry());
    EXPECT_EQ(g.gantry.bottleAt(183), 25);
}

// The zero is written again although the value has not changed: five ticks give five writes.
TEST(GantrySequencer, WhileIdleEachTickWritesZeroToTheCommandWord) {
    GantryRig g;
    const size_t mark = g.mark();
    for (int i = 0; i < 5; ++i) {
        g.rig.clock.advanceMs(10);
        g.tick();
    }
    EXPECT_EQ(g.commandWords(mark), (std::vector<int32_t>{0, 0, 0, 0, 0}));
}

TEST(GantrySequencer, MachineStoppedClearsTheStepAndTheNotes) {
    GantryRig g;
    g.t.gantrySequence[1] = 20;
    g.t.gantrySequence[10] = 3;
    g.t.gantrySequence[20] = 4;
    g.t.machineStopped = 1;
    // Called directly, so a single pass of the gantry sequence has to clear all three cells by
    // itself.
    g.seq.gantry.to5555as(0);
    EXPECT_EQ(g.t.gantrySequence[1], 0);
    EXPECT_EQ(g.t.gantrySequence[10], 0);
    EXPECT_EQ(g.t.gantrySequence[20], 0);
}

// The teach screen's single steps: each runs exactly its step.
struct SingleStep {
    // The start goes into cell 1 and the end into cell 4 as the end code. The moved units are
    // given by number: 3 is Y, 4 is X, 5 and 6 are the first and second hand.
    float start, end;
    std::vector<int> movedUnits;
};
void PrintTo(const SingleStep& c, std::ostream* os) { *os << "step " << c.start << " to " << c.end; }

class GantrySingleSteps : public ::testing::TestWithParam<SingleStep> {};

// Both hands are filled so that a start in the middle, such as 26, finds its target. No bottles
// are put down, because only the moves are compared.
TEST_P(GantrySingleSteps, RunExactlyThatStep) {
    const auto& c = GetParam();
    GantryRig g(MachineProfile::SixUnits);
    g.fill(25, 183, 40, 184);
    g.start(c.start, c.end);
    const size_t mark = g.mark();
    ASSERT_TRUE(g.runGantry(30));
    std::vector<int> moved;
    for (int u = 3; u <= 6; ++u)
        if (!g.blocks(u, mark).empty()) moved.push_back(u);
    EXPECT_EQ(moved, c.movedUnits);
    for (int u : c.movedUnits) EXPECT_EQ(g.blocks(u, mark).size(), 2u) << "unit " << u;  // the move and its clear
    EXPECT_EQ(g.t.gantrySequence[4], 0);
}

// The pairs cover the X/Y move and the lowering of the hand for each of the two picks and the two
// places.
INSTANTIATE_TEST_SUITE_P(Pairs, GantrySingleSteps,
                         ::testing::Values(SingleStep{5, 6, {3, 4}}, SingleStep{6, 7, {5}},
                                           SingleStep{10, 11, {3, 4}}, SingleStep{11, 12, {6}},
                                           SingleStep{20, 21, {3, 4}}, SingleStep{21, 22, {5}},
                                           SingleStep{26, 27, {3, 4}}, SingleStep{27, 28, {6}}));

// Six units: a hand that does not report the expected state is checked
// again every second; the third failure resets the machine.
TEST(GantrySequencer, ThirdFailedHandCheckResetsTheMachine) {
    GantryRig g(MachineProfile::SixUnits);
    g.gantry.putBottle(25, GantryRig::bottle(25));
    g.gantry.putBottle(40, GantryRig::bottle(40));
    g.fill(25, 183, 40, 184);
    g.start(5, 31);
    // At step 10 hand 1 has its bottle and the second pick has not begun. Unit 6 is then held in
    // state 1, and ten seconds leave time for three checks one second apart.
    ASSERT_TRUE(g.run([&] { return g.t.gantrySequence[1] == 10; }));
    g.units->forcePlcState(6, 1);
    ASSERT_TRUE(g.run([&] { return g.t.machineStopped == 1; }, 10));
    EXPECT_EQ(g.t.stopReason, stopCode::kReset);
    // The reset goes through the reload callback exactly once.
    EXPECT_EQ(g.reloads, 1);
    EXPECT_EQ(g.t.gantrySequence[1], 0);
    EXPECT_EQ(g.gantry.bottleInHand(1), 25);
    EXPECT_EQ(g.gantry.bottleAt(40), 40);
    EXPECT_EQ(g.seq.gantry.handCheckFailures, 0);
}

// Only hand 1 has work here, yet unit 6 in the wrong state still fails the check. Two failures are
// one short of the reset; nullopt then releases the forced state, the next check passes and the
// run finishes.
TEST(GantrySequencer, APassingHandCheckClearsTheFailures) {
    GantryRig g(MachineProfile::SixUnits);
    g.gantry.putBottle(25, GantryRig::bottle(25));
    g.fill(25, 183);
    g.start(5, 31);
    ASSERT_TRUE(g.run([&] { return g.t.gantrySequence[1] == 10; }));
    g.units->forcePlcState(6, 1);
    ASSERT_TRUE(g.run([&] { return g.seq.gantry.handCheckFailures == 2; }, 10));
    g.units->forcePlcState(6, std::nullopt);
    ASSERT_TRUE(g.runGantry());
    EXPECT_EQ(g.t.machineStopped, 0);
    EXPECT_EQ(g.seq.gantry.handCheckFailures, 0);
    EXPECT_EQ(g.gantry.bottleAt(183), 25);
}

// A target beyond a unit's travel is refused before anything is sent.
struct BeyondTravel {
    const char* name;
    int cell;
    float value;
    int unit;
    int targetZMode;
};
void PrintTo(const BeyondTravel& c, std::ostream* os) { *os << c.name; }

class GantryBeyondTravel : public ::testing::TestWithParam<BeyondTravel> {};

TEST_P(GantryBeyondTravel, StopsTheMachineInsteadOfSending) {
    const auto& c = GetParam();
    GantryRig g;
    g.t.targetZMode = int16_t(c.targetZMode);
    g.gantry.putBottle(25, GantryRig::bottle(25));
    g.gantry.putBottle(40, GantryRig::bottle(40));
    g.fill(25, 183, 40, 184);
    // Overwritten after fill(), so the taught layout stays valid and a single target is out of
    // range.
    g.t.gantrySequence[c.cell] = c.value;
    g.start(5, 31);
    ASSERT_TRUE(g.run([&] { return g.t.machineStopped == 1; }, 60));
    EXPECT_EQ(g.t.stopReason, stopCode::kUnitFault);
    EXPECT_EQ(g.t.gantrySequence[1], 0);
    // The simulator would report a move sent beyond the travel.
    EXPECT_TRUE(g.violations().empty()) << violationsText(g.violations());
    EXPECT_EQ(g.t.unitCell(c.unit, unit::kState), 0);
    // Three more seconds show that the sequence does not start again by itself after the stop.
    g.run([] { return false; }, 3);
    EXPECT_EQ(g.t.gantrySequence[1], 0);
}

// The travel is 20000 counts, so a depth of 20001 is one count too far. The X of 19800 for the
// second hand looks in range, but that hand's offset of -400 turns it into a unit target of 19800
// + 400 = 20200.
INSTANTIATE_TEST_SUITE_P(Cases, GantryBeyondTravel,
                         ::testing::Values(BeyondTravel{"sourceX", 11, 25000, unit::kX, 0},
                                           BeyondTravel{"destinationY", 15, 20500, unit::kY, 0},
                                           BeyondTravel{"handDepth", 13, 20001, unit::kZ, 0},
                                           BeyondTravel{"pendingHandDepth", 13, 20001, unit::kZ, 1},
                                           BeyondTravel{"secondHandX", 24, 19800, unit::kX, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GantrySequencer, WaitsWhileTheSecondTransferRuns) {
    GantryRig g;
    g.gantry.putBottle(25, GantryRig::bottle(25));
    g.fill(25, 183);
    g.t.transferSequence[0] = 17;
    g.t.transferSequence[2] = g.rig.clock.secondsSinceMidnight();
    g.seq.gantry.to5555as(0);  // not through the tick, where the transfer would run first
    g.start(5, 31);
    // 300 calls 10 ms apart make three seconds in which the gantry has to stay at step 5.
    for (int i = 0; i < 300; ++i) {
        g.rig.clock.advanceMs(10);
        g.seq.gantry.to5555as(0);
    }
    EXPECT_EQ(g.t.gantrySequence[1], 5);
    EXPECT_TRUE(g.blocks(unit::kX).empty());
    // Each waits for the other, so requesters never start both; once the transfer is over the gantry runs.
    g.t.transferSequence[0] = 0;
    ASSERT_TRUE(g.runGantry());
    EXPECT_EQ(g.gantry.bottleAt(183), 25);
}

// What holds the gantry in its step: nothing is sent while any holds.
struct Hold {
    const char* name;
    std::function<void(GantryRig&)> set;
};
void PrintTo(const Hold& c, std::ostream* os) { *os << c.name; }

class GantryHolds : public ::testing::TestWithParam<Hold> {};

// The gantry sequence is called directly, so no other part of the tick can lift the hold. The
// write log has to stay empty altogether, command word included.
TEST_P(GantryHolds, KeepTheStep) {
    GantryRig g(MachineProfile::SixUnits);
    g.fill(25, 183);
    g.start(5, 31);
    GetParam().set(g);
    const size_t mark = g.mark();
    for (int i = 0; i < 300; ++i) {
        g.rig.clock.advanceMs(10);
        g.seq.gantry.to5555as(0);
    }
    EXPECT_EQ(g.t.gantrySequence[1], 5);
    EXPECT_TRUE(g.rig.plc.writesSince(mark).empty());
}

// The second hand being busy holds the gantry even though only the first hand has work.
INSTANTIATE_TEST_SUITE_P(
    Cases, GantryHolds,
    ::testing::Values(Hold{"hands", [](GantryRig& g) { g.t.handsState = 1; }},
                      Hold{"pause", [](GantryRig& g) { g.t.gantrySequence[9] = 1; }},
                      Hold{"transfer", [](GantryRig& g) { g.t.transferSequence[0] = 3; }},
                      Hold{"yMoving", [](GantryRig& g) { g.t.unitCell(unit::kY, unit::kState) = 2; }},
                      Hold{"secondHandBusy", [](GantryRig& g) { g.t.unitCell(unit::kZ2, unit::kBusy) = 1; }},
                      Hold{"badHandState", [](GantryRig& g) { g.t.unitCell(unit::kZ, unit::kPlcState) = 7; }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::test
