/*
 * Checks how the hands are brought to their reference point, both by the coordination and by the
 * ordinary reference run. The phase of the coordination is in t.handsState: 1 to 3 while it runs,
 * 0 once it has ended. Depending on the state the PLC reports for a hand, it sends short hand
 * commands, signals through D310 and passes the hands on to their reference runs, or gives up with
 * a message or a machine stop. The tests force that state, set a phase or request a homing, let
 * the rig tick, and then read the blocks and words written. A hand that was given up keeps a fault
 * that refuses ordinary moves until it is homed.
 */
#include "tests/machine/SimLayout.h"
#include "tests/machine/UnitRig.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::blocksText;
using test::UnitRig;
using B = std::vector<std::vector<int32_t>>;
constexpr int Z = unit::kZ, Z2 = unit::kZ2;
constexpr float kOffset = test::kSimHandHomeOffset;

// The coordinated hands' reference point lies at travel height + home
// offset; a hand at travel height stands just above its sensor flag.
struct HandsRig : UnitRig {
    explicit HandsRig(MachineProfile p) : UnitRig(p) {
        units->setHandBands(2500, 2000);
        test::setUpSimHands(t, *units, kTravelHeight);
        for (int u : {Z, Z2}) {
            t.unitCell(u, unit::kRamp) = 12;  // fast approaches at 1200, apart from hand commands (700)
            place(u, kTravelHeight);
        }
    }
    // A single hand command and its clear make two blocks, so asking for three keeps a hand from
    // counting as homed before its reference run has sent anything. The phase and the fault cell
    // rule out a coordination that is still running or was given up.
    bool homed(int u) {
        return idle(u) && !units->moving(u) && t.handsState == 0 && t.unitFaults[u] == 0 && blocks(u).size() >= 3 &&
               t.unitCell(u, unit::kState) == 0;
    }
};

// Homing the hands from travel height, per machine build: the first hand
// command, the D310 words written, and where the hands end.
struct HomingCase {
    MachineProfile profile;
    std::vector<int> hands;
    std::vector<int32_t> firstCommand;  // empty: no hand command
    std::vector<int32_t> handshakes;    // D310 writes
    float endPosition;
    double endMachine;  // physical position at the end
};
void PrintTo(const HomingCase& c, std::ostream* os) { *os << profileName(c.profile); }
class HandsHoming : public ::testing::TestWithParam<HomingCase> {};

TEST_P(HandsHoming, DrivesTheHandsIntoTheirReferenceRuns) {
    const HomingCase& c = GetParam();
    HandsRig r(c.profile);
    // Target 0 asks for a homing, not for an ordinary move.
    int32_t home = 0;
    ASSERT_EQ(requestUnitMove(r.t, Z, home), 0);
    if (c.profile == MachineProfile::ReferenceBuild) {
        EXPECT_EQ(r.t.handsState, 0);
        EXPECT_EQ(r.t.unitCell(Z, unit::kState), unit::kReferenceRequested);
    } else {
        // On the coordinated builds the request starts phase 1 and leaves the unit's own state at
        // 0; the reference run follows later, out of the coordination.
        EXPECT_EQ(r.t.handsState, 1);
        EXPECT_EQ(r.t.unitCell(Z, unit::kState), 0);
        int32_t again = 0;
        EXPECT_EQ(requestUnitMove(r.t, Z, again), -1) << "refused while the coordination runs";
    }
    for (int u : c.hands) {
        ASSERT_TRUE(r.runUntil([&] { return r.homed(u); }, 120)) << "hand " << u;
    }
    for (int u : c.hands) {
        if (!c.firstCommand.empty()) {
            EXPECT_EQ(blocksText({r.blocks(u).at(0)}), blocksText({c.firstCommand}));
        }
        EXPECT_EQ(r.t.unitCell(u, unit::kPosition), c.endPosition);
        EXPECT_EQ(r.t.unitCell(u, unit::kTarget), c.endPosition);
        // The physical position and the count differ after a coordinated homing: the hand stands
        // at -kOffset while its count reads 1500. Without coordination both are 0.
        EXPECT_DOUBLE_EQ(r.units->position(u), c.endMachine);
        EXPECT_DOUBLE_EQ(r.units->count(u), c.endPosition) << "the machine is where the row says";
    }
    // D310 gets a 1 for each hand commanded and a 0 at the end, so two hands give 1, 1, 0 and one
    // hand gives 1, 0. The reference build writes none.
    EXPECT_EQ(r.writtenTo(reg::kHandHandshake), c.handshakes);
    EXPECT_EQ(r.t.machineStopped, 0);
    EXPECT_TRUE(r.alert.shown().empty());
    EXPECT_EQ(r.t.unit5MoveCount, 0);
}

// Of a travel of 20000 counts, 4000 is a fifth, 5000 a quarter and 2000 a tenth. An empty first
// command skips the comparison of blocks.
INSTANTIATE_TEST_SUITE_P(
    Hands, HandsHoming,
    ::testing::Values(
        // Both hands leave state 0 by a fifth of their travel, then both reference runs.
        HomingCase{MachineProfile::SixUnits, {Z, Z2}, {1, 1500, 4000, 700}, {1, 1, 0}, 1500, -kOffset},
        // One short move off state 0, then the reference run takes D310 down.
        HomingCase{MachineProfile::FiveUnitsAlternative, {Z}, {1, 1500, 5000, 700}, {1, 0}, 1500, -kOffset},
        // On the flag: straight to the third phase, a tenth of the travel down at full speed.
        HomingCase{MachineProfile::FiveUnits, {Z}, {1, 3000, 2000, 700}, {1, 0}, 1500, -kOffset},
        // Not coordinated: the ordinary reference run, no offset.
        HomingCase{MachineProfile::ReferenceBuild, {Z}, {}, {}, 0, 0}),
    [](const auto& info) {
        switch (info.param.profile) {
        case MachineProfile::SixUnits: return std::string("SixUnits");
        case MachineProfile::FiveUnitsAlternative: return std::string("FiveUnitsAlternative");
        case MachineProfile::FiveUnits: return std::string("FiveUnits");
        case MachineProfile::ReferenceBuild: return std::string("ReferenceBuild");
        }
        return std::string("?");
    });

TEST(Hands, SixUnitsCommandOnlyTheHandInState0) {
    HandsRig r(MachineProfile::SixUnits);
    // With the first hand already out of state 0 only the second one is commanded, so D310 gets a
    // single 1 and not two as in the homing from travel height.
    r.units->forcePlcState(Z, 1);
    r.t.handsState = 1;
    ASSERT_TRUE(r.runUntil([&] { return r.t.handsState == 0; }));
    // Picks the hand commands out from among the blocks of the reference run by their fourth
    // entry.
    auto commands = [&](int u) {
        B c;
        for (const auto& b : r.blocks(u))
            if (b.at(3) == 700) c.push_back(b);
        return c;
    };
    EXPECT_TRUE(commands(Z).empty());
    EXPECT_EQ(blocksText(commands(Z2)), blocksText(B{{1, 1500, 4000, 700}}));
    EXPECT_EQ(r.writtenTo(reg::kHandHandshake), (std::vector<int32_t>{1, 0}));
    // Both reference runs are under way (the first has sent its fast approach).
    EXPECT_GE(r.t.unitCell(Z, unit::kState), unit::kReferenceRequested);
    EXPECT_EQ(r.t.unitCell(Z2, unit::kState), unit::kReferenceRequested);
}

// Neither hand ever leaves state 0. The first cycle tries directions 1, 2, 2, then each hand gets
// one push, the second cycle repeats the tries, and after that the message comes up without a
// machine stop. The push goes a seventh of the travel: 20000 / 7 = 2857 with the fraction dropped.
TEST(Hands, SixUnitsThatStayInState0PushOnceThenShowTheMessage) {
    HandsRig r(MachineProfile::SixUnits);
    r.units->forcePlcState(Z, 0);
    r.units->forcePlcState(Z2, 0);
    r.t.handsState = 1;
    ASSERT_TRUE(r.runUntil([&] { return r.t.handsState == 0; }, 120));
    ASSERT_EQ(r.alert.shown().size(), 1u);
    EXPECT_EQ(r.alert.lastText(), QString::fromUtf8(" <<  H6921  >>      <<<   5+6  手 運行位置不正常  >>>"));
    for (int u : {Z, Z2}) {
        int commands = 0, pushes = 0;
        std::vector<int32_t> directions;
        for (const auto& b : r.blocks(u)) {
            if (b.at(3) == 700) {
                ++commands;
                directions.push_back(b[0]);
            }
            pushes += b == std::vector<int32_t>{1, 200, 2857, 2000};
        }
        EXPECT_EQ(commands, 6) << "three tries in each of two cycles";
        EXPECT_EQ(directions, (std::vector<int32_t>{1, 2, 2, 1, 2, 2}));
        EXPECT_EQ(pushes, 1);
    }
    // Both counters are back at 0, so a later coordination begins with its full number of tries.
    EXPECT_EQ(r.hands.handCycleFailures, 0);
    EXPECT_EQ(r.hands.handTries, 0);
    EXPECT_EQ(r.t.machineStopped, 0);
    for (int u : {Z, Z2}) {
        EXPECT_EQ(r.t.unitFaults[u], unitFault::kNotHomed) << "hand " << u;
        int32_t target = 1000;
        EXPECT_EQ(requestUnitMove(r.t, int16_t(u), target), -1) << "hand " << u;
    }
}

// This build gives up after two commands and stops the machine, where six units show a message and
// let it run on.
TEST(Hands, AlternativeBuildStuckInState0StopsTheMachineWithReason3) {
    HandsRig r(MachineProfile::FiveUnitsAlternative);
    r.units->forcePlcState(Z, 0);
    r.t.handsState = 1;
    ASSERT_TRUE(r.runUntil([&] { return r.t.machineStopped == 1; }));
    EXPECT_EQ(r.t.stopReason, stopCode::kHandsNoProgress);
    EXPECT_EQ(r.t.handsState, 0);
    int commands = 0;
    for (const auto& b : r.blocks(Z)) commands += b.at(3) == 700;
    EXPECT_EQ(commands, 2);
    // Only the first signal triple is written for this reason; the stop after too many tries
    // writes the second one as well.
    EXPECT_EQ(r.writtenTo(reg::signalTriple(1)), std::vector<int32_t>{200});
    EXPECT_TRUE(r.writtenTo(reg::signalTriple(2)).empty());
    // The hand was moved by commands its row does not follow: only a homing moves it now.
    EXPECT_EQ(r.t.unitFaults[Z], unitFault::kNotHomed);
    int32_t target = 1000;
    EXPECT_EQ(requestUnitMove(r.t, Z, target), -1);
    // Passing nullopt ends the forcing of the state. Clearing the stop does not lift the fault by
    // itself: a homing is still accepted, and once it is finished the move to 1000 that was
    // refused above goes through.
    r.units->forcePlcState(Z, std::nullopt);
    r.t.machineStopped = 0;
    int32_t home = 0;
    ASSERT_EQ(requestUnitMove(r.t, Z, home), 0);
    ASSERT_TRUE(r.runUntil([&] { return r.homed(Z); }, 120));
    target = 1000;
    EXPECT_EQ(requestUnitMove(r.t, Z, target), 0);
}

TEST(Hands, FiveUnitsInState1AtTheSecondPhaseMoveUpTwoThirdsOfTheTravel) {
    HandsRig r(MachineProfile::FiveUnits);
    r.units->forcePlcState(Z, 1);
    // Enters the coordination directly in its second phase. Direction 2 is upwards, towards
    // smaller counts, and two thirds of 20000 give 13333 with the fraction dropped.
    r.t.handsState = 2;
    const size_t from = r.mark();
    ASSERT_TRUE(r.runUntil([&] { return !r.blocks(Z, from).empty(); }));
    EXPECT_EQ(blocksText({r.blocks(Z, from).at(0)}), blocksText(B{{2, 1500, 13333, 700}}));
    EXPECT_EQ(r.writtenTo(reg::kHandHandshake, from), std::vector<int32_t>{0});
}

// While the hand stands at 3000 and its state does not change, the same 300-count command is sent
// again and again, with neither a stop nor a change of phase.
TEST(Hands, FiveUnitsInState3BelowTravelHeightRepeatsDownwardCommands) {
    HandsRig r(MachineProfile::FiveUnits);
    r.units->forcePlcState(Z, 3);
    r.place(Z, 3000);  // above the travel height in steps
    r.t.handsState = 1;
    r.runFor(20);
    std::vector<int32_t> directions;
    for (const auto& b : r.blocks(Z))
        if (b.at(3) == 700) {
            EXPECT_EQ(blocksText({b}), blocksText(B{{1, 1500, 300, 700}}));
            directions.push_back(b[0]);
        }
    EXPECT_GE(directions.size(), 5u);
    // The count stays at 2 despite five or more commands, so these repeats do not run into the
    // stop for too many tries.
    EXPECT_EQ(r.hands.handTries, 2);
    EXPECT_EQ(r.t.handsState, 1);
    EXPECT_EQ(r.t.machineStopped, 0);
}

// The rig has put the hand at travel height. Three commands go out in directions 1, 2, 2; the next
// call finds the tries used up and stops the machine instead of sending a fourth.
TEST(Hands, FiveUnitsInState3AtTravelHeightStopOnTheFourthCall) {
    HandsRig r(MachineProfile::FiveUnits);
    r.units->forcePlcState(Z, 3);
    r.t.handsState = 1;
    ASSERT_TRUE(r.runUntil([&] { return r.t.machineStopped == 1; }));
    EXPECT_EQ(r.t.stopReason, stopCode::kHandsTries);
    std::vector<int32_t> directions;
    for (const auto& b : r.blocks(Z))
        if (b.at(3) == 700) directions.push_back(b[0]);
    EXPECT_EQ(directions, (std::vector<int32_t>{1, 2, 2}));
    EXPECT_EQ(r.writtenTo(reg::signalTriple(1)), std::vector<int32_t>{200});
    EXPECT_EQ(r.writtenTo(reg::signalTriple(2)), std::vector<int32_t>{200});
    EXPECT_EQ(r.t.handsState, 0);
    EXPECT_EQ(r.t.unitFaults[Z], unitFault::kNotHomed);
}

// The third phase sends the same command three times. As state 1 never comes, it ends with the
// message and no machine stop, but the hand stays marked as not homed.
TEST(Hands, FiveUnitsThirdPhaseWithoutState1ShowsTheMessage) {
    HandsRig r(MachineProfile::FiveUnits);
    r.units->forcePlcState(Z, 0);
    r.t.handsState = 3;
    ASSERT_TRUE(r.runUntil([&] { return r.t.handsState == 0; }));
    ASSERT_EQ(r.alert.shown().size(), 1u);
    EXPECT_EQ(r.alert.lastText(), QString::fromUtf8(" <<  H6921  >>      <<<   5 手 運行位置不正常  >>>"));
    int commands = 0;
    for (const auto& b : r.blocks(Z)) {
        if (b.at(3) != 700) continue;
        ++commands;
        EXPECT_EQ(blocksText({b}), blocksText(B{{1, 3000, 2000, 700}}));
    }
    EXPECT_EQ(commands, 3);
    EXPECT_EQ(r.t.unitCell(Z, unit::kState), 0);
    EXPECT_EQ(r.t.machineStopped, 0);
    EXPECT_EQ(r.t.unitFaults[Z], unitFault::kNotHomed);
}

// One tick is enough to pass the job over: the unit's own reference request is withdrawn and phase
// 1 takes its place before any block is sent.
TEST(Hands, AHandReferenceRunInState2IsHandedToTheCoordination) {
    HandsRig r(MachineProfile::FiveUnits);
    r.units->forcePlcState(Z, 2);
    r.t.unitCell(Z, unit::kState) = unit::kReferenceRequested;
    r.tick();
    EXPECT_EQ(r.t.handsState, 1);
    EXPECT_EQ(r.t.unitCell(Z, unit::kState), 0);
    EXPECT_TRUE(r.blocks(Z).empty());
}

TEST(Hands, CommandsComeAtMostEvery1Point5Seconds) {
    HandsRig r(MachineProfile::FiveUnits);
    r.units->forcePlcState(Z, 3);
    r.place(Z, 3000);
    r.t.handsState = 1;
    std::vector<qint64> at;
    // The times are taken when the simulated unit starts to move, not when its command is written.
    r.units->onEvent([&](const UnitModel::Event& e) {
        if (e.unit == Z && e.kind == UnitModel::Event::Kind::Started) at.push_back(r.rig.nowMs());
    });
    r.runFor(12);
    // With fewer than two starts the loop below would compare nothing and pass.
    ASSERT_GE(at.size(), 3u);
    for (size_t i = 1; i < at.size(); ++i) EXPECT_GE(at[i] - at[i - 1], 1500);
}

// The row does not follow hand commands, so its position stays at 3000 throughout. Three or more
// commands prove that the coordination went on after the one that stalled.
TEST(Hands, AHandCommandThePlcDoesNotRunEndsWithoutAFault) {
    HandsRig r(MachineProfile::FiveUnits);
    r.units->forcePlcState(Z, 3);
    r.place(Z, 3000);
    // The supervision cells as the tables hold them at program start.
    r.t.unitCell(Z, unit::kLastTravelled) = 0;
    r.t.unitCell(Z, unit::kLastChangeTime) = 0;
    r.units->stallNextMove(Z, 0);
    r.t.handsState = 1;
    r.runFor(10);
    EXPECT_EQ(r.t.machineStopped, 0);
    EXPECT_EQ(r.t.unitFaults[Z], 0);
    EXPECT_EQ(r.t.unitCell(Z, unit::kPosition), 3000);
    int commands = 0;
    for (const auto& b : r.blocks(Z)) commands += b.at(3) == 700;
    EXPECT_GE(commands, 3) << "the coordination goes on";
}

// A handler stops the machine while a hand command or recovery push waits
// (the waits yield): nothing is moved after the stop.
struct HandStopCase {
    const char* name;
    MachineProfile profile;
    std::function<void(HandsRig&)> start;
    std::function<bool(HandsRig&)> when;
    std::vector<int> notSent;  // hands whose move the stop held back
};
void PrintTo(const HandStopCase& c, std::ostream* os) { *os << c.name; }
class HandStops : public ::testing::TestWithParam<HandStopCase> {};

// The stop is set from inside a wait, at the point the case's condition describes. From the stop
// mark on no move may appear, nor in the second that follows, and a hand whose move was held back
// must not be left in a moving state.
TEST_P(HandStops, SendNoMoveAfterTheStop) {
    const HandStopCase& c = GetParam();
    HandsRig r(c.profile);
    c.start(r);
    r.stopAtYield([&] { return c.when(r); });
    ASSERT_TRUE(r.runUntil([&] { return r.t.machineStopped == 1; }, 60));
    r.runFor(1);
    EXPECT_FALSE(r.movedSince(r.stopMark));
    for (int u : c.notSent) EXPECT_EQ(r.t.unitCell(u, unit::kState), 0) << "no move waited for, hand " << u;
}

// The first case stops after D310 is written and before the move. The second stops once the first
// hand has its block, so only the second hand is held back. The third stops after one failed
// cycle, before either hand gets its recovery push.
INSTANTIATE_TEST_SUITE_P(
    Hands, HandStops,
    ::testing::Values(
        HandStopCase{"HandCommand", MachineProfile::FiveUnits,
                     [](HandsRig& r) {
                         r.units->forcePlcState(Z, 3);
                         r.t.handsState = 1;
                     },
                     [](HandsRig& r) { return !r.writtenTo(reg::kHandHandshake).empty(); },
                     {Z}},
        HandStopCase{"SecondHandOfACycle", MachineProfile::SixUnits,
                     [](HandsRig& r) {
                         r.units->forcePlcState(Z, 0);
                         r.units->forcePlcState(Z2, 0);
                         r.t.handsState = 1;
                     },
                     [](HandsRig& r) { return !r.blocks(Z).empty(); },
                     {Z2}},
        HandStopCase{"RecoveryPush", MachineProfile::SixUnits,
                     [](HandsRig& r) {
                         r.units->forcePlcState(Z, 0);
                         r.units->forcePlcState(Z2, 0);
                         r.t.handsState = 1;
                     },
                     [](HandsRig& r) { return r.hands.handCycleFailures == 1; },
                     {Z, Z2}}),
    [](const auto& info) { return std::string(info.param.name); });

// PH6921 is called directly with the stop already set; it has to leave before it writes anything
// or counts a try.
TEST(Hands, NothingIsCommandedOnceTheMachineStoppedInTheTick) {
    HandsRig r(MachineProfile::FiveUnits);
    r.units->forcePlcState(Z, 3);
    r.t.handsState = 1;
    r.t.machineStopped = 1;
    r.hands.PH6921();
    EXPECT_TRUE(r.rig.plc.writes().empty());
    EXPECT_EQ(r.hands.handTries, 0);
}

}  // namespace
}  // namespace qv
