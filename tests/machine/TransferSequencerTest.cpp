/*
 * Runs the transfer sequencer on a gantry rig and compares the steps it went through, where the
 * units end up and which messages the operator gets. A test writes its request into
 * transferSequence: cells 3, 4 and 5 take the targets for Y, X and the hand, cell 7 an optional
 * stop marker, and cell 0 the step to start from. The run then goes on until cell 0 is back at 0
 * or another awaited condition holds. Forced PLC states play the hand or axis that does not report
 * what the sequencer waits for.
 */
#include "tests/machine/GantryRig.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// The limit itself still counts: 4999 and 5001 pass as 5000, 4998 does not.
bool near(double a, double b) { return std::fabs(a - b) <= 1.0; }

// Only an exact match with the hand check text counts, so another message on the screen does not
// disturb the expected numbers.
int handCheckAlerts(const RecordingAlert& a) {
    int n = 0;
    for (const auto& s : a.shown())
        if (s.text == TransferSequencer::handCheckText()) ++n;
    return n;
}

// Step 0 alone is not enough, as positions may be read only once the units stand still. It also
// holds before a start, so cell 0 must be set before running on this condition.
bool transferDone(GantryRig& g) { return g.t.transferSequence[0] == 0 && g.allIdle(); }

// Without a move target the gantry is homed, taken over the midpoints,
// the hand homed and lifted, and X and Y homed again and parked; on every
// build the hand check after the lift passes at travel height.
struct HomingCase {
    const char* name;
    MachineProfile profile;
    float start;
    const char* steps;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// HomingCase.
void PrintTo(const HomingCase& c, std::ostream* os) { *os << c.name; }

class TransferHoming : public ::testing::TestWithParam<HomingCase> {};

TEST_P(TransferHoming, ParksTheGantryAtHalfItsTravel) {
    GantryRig g(GetParam().profile);
    g.t.transferSequence[5] = GantryRig::kTravelHeight;
    g.t.transferSequence[0] = GetParam().start;
    ASSERT_TRUE(g.run([&] { return transferDone(g); }, 200)) << "step " << g.t.transferSequence[0];
    EXPECT_EQ(stepsText(g.transferSteps), GetParam().steps);
    EXPECT_TRUE(near(g.at(unit::kY), GantryRig::kMaxTravel / 2));
    EXPECT_TRUE(near(g.at(unit::kX), GantryRig::kMaxTravel / 2));
    // Covers however many hands the build has, and checks the rig's position as well as the row in
    // the unit table, which could drift apart.
    for (int u = unit::kZ; u <= g.t.unitCount; ++u) {
        EXPECT_TRUE(near(g.at(u), GantryRig::kTravelHeight)) << u;
        EXPECT_TRUE(near(g.t.unitCell(u, unit::kPosition), GantryRig::kTravelHeight)) << u;
    }
    EXPECT_EQ(handCheckAlerts(g.alert), 0);
    EXPECT_EQ(g.t.transferSequence[6], 0);
    EXPECT_EQ(g.t.machineStopped, 0);
    EXPECT_TRUE(g.violations().empty());
}

INSTANTIATE_TEST_SUITE_P(Starts, TransferHoming,
                         ::testing::Values(
                             // Homed, the hand reports 0 and is lifted before the check.
                             HomingCase{"reference", MachineProfile::ReferenceBuild, 1, "1,2,3,10,11,12,13,14,15,17,0"},
                             // Already up (PLC state 2): no lift.
                             HomingCase{"referenceUp", MachineProfile::ReferenceBuild, 2, "2,10,11,12,13,14,15,17,0"},
                             // Coordinated hands: homed by the hands coordination, then on their flag.
                             HomingCase{"fiveUnits", MachineProfile::FiveUnits, 1, "1,2,10,11,12,13,14,15,17,0"},
                             HomingCase{"alternative", MachineProfile::FiveUnitsAlternative, 1, "1,2,10,11,12,13,14,15,17,0"},
                             HomingCase{"sixUnits", MachineProfile::SixUnits, 1, "1,2,10,11,12,13,14,15,17,0"}),
                         [](const auto& info) { return std::string(info.param.name); });

// One target other than 0 is enough to make it a move: with Y at 5000, the X target 0 is a place
// to go to, and the homing steps 11 to 15 are replaced by 16.
TEST(TransferSequencer, MovesToTheGivenPlaceAndHomesXWhenItsTargetIsZero) {
    GantryRig g;
    // Both axes start away from their targets, so ending at 5000 and 0 takes a real move.
    g.place(unit::kY, 8000);
    g.place(unit::kX, 3000);
    g.t.transferSequence[3] = 5000;
    g.t.transferSequence[4] = 0;
    g.t.transferSequence[5] = 1200;
    g.t.transferSequence[0] = 2;
    ASSERT_TRUE(g.run([&] { return transferDone(g); }, 100));
    EXPECT_EQ(stepsText(g.transferSteps), "2,10,16,17,0");
    EXPECT_TRUE(near(g.at(unit::kY), 5000));
    EXPECT_TRUE(near(g.at(unit::kX), 0));
    EXPECT_TRUE(near(g.at(unit::kZ), 1200));
}

// The hand has a target of 800 but must get no block. The sequencer overwrites the marker with
// kHonoured, which tells the requester that the early stop was carried out.
TEST(TransferSequencer, Marker16StopsAfterTheMoveWithoutTheHand) {
    GantryRig g;
    g.t.transferSequence[3] = 5000;
    g.t.transferSequence[4] = 4000;
    g.t.transferSequence[5] = 800;
    g.t.transferSequence[7] = TransferSequencer::kStopAfterMove;
    g.t.transferSequence[0] = 2;
    const size_t mark = g.mark();
    ASSERT_TRUE(g.run([&] { return transferDone(g); }, 100));
    EXPECT_EQ(g.t.transferSequence[7], TransferSequencer::kHonoured);
    EXPECT_TRUE(near(g.at(unit::kY), 5000));
    EXPECT_TRUE(near(g.at(unit::kX), 4000));
    EXPECT_TRUE(g.blocks(unit::kZ, mark).empty());
}

TEST(TransferSequencer, Marker10StopsAfterThePassingHandCheck) {
    GantryRig g;
    g.t.transferSequence[3] = 5000;
    g.t.transferSequence[4] = 4000;
    g.t.transferSequence[7] = TransferSequencer::kStopAfterCheck;
    g.t.transferSequence[0] = 1;
    // Blocks are counted from here on, so the hand may be lifted while X and Y, in spite of their
    // targets, must not have been sent anything.
    const size_t mark = g.mark();
    ASSERT_TRUE(g.run([&] { return transferDone(g); }, 100));
    EXPECT_EQ(stepsText(g.transferSteps), "1,2,3,10,17,0");
    EXPECT_EQ(g.t.transferSequence[7], TransferSequencer::kHonoured);
    EXPECT_TRUE(g.blocks(unit::kX, mark).empty());
    EXPECT_TRUE(g.blocks(unit::kY, mark).empty());
}

// A hand that stays down: the check restarts the sequence once, then the
// message box; in teach mode the sequence then ends, else it goes on trying.
struct FailedCheck {
    const char* name;
    int16_t teachMode;
};
void PrintTo(const FailedCheck& c, std::ostream* os) { *os << c.name; }

class TransferFailedHandCheck : public ::testing::TestWithParam<FailedCheck> {};

TEST_P(TransferFailedHandCheck, RestartsOnceThenShowsTheMessage) {
    GantryRig g;
    // The forced state outlasts every lift the sequencer orders, so the check cannot pass however
    // often it is repeated.
    g.units->forcePlcState(unit::kZ, 1);
    g.t.teachMode = GetParam().teachMode;
    g.t.transferSequence[3] = 5000;
    g.t.transferSequence[4] = 4000;
    g.t.transferSequence[5] = GantryRig::kTravelHeight;
    g.t.transferSequence[0] = 2;
    const size_t mark = g.mark();
    ASSERT_TRUE(g.run([&] { return handCheckAlerts(g.alert) == 1; }, 200));
    // One restart from step 1 before the message.
    EXPECT_EQ(stepsText(g.transferSteps).substr(0, 9), "2,3,1,2,3");
    if (GetParam().teachMode == 1) {
        ASSERT_TRUE(g.run([&] { return transferDone(g); }, 10));
        EXPECT_EQ(g.t.transferSequence[7], TransferSequencer::kHonoured);
        // The condition never holds, so the time runs out in full; a second message would have
        // come up by its end.
        g.run([] { return false; }, 30);
        EXPECT_EQ(handCheckAlerts(g.alert), 1);
    } else {
        ASSERT_TRUE(g.run([&] { return handCheckAlerts(g.alert) == 2; }, 200));
        EXPECT_GT(g.t.transferSequence[0], 0);
    }
    // Never moved on to the X/Y target.
    for (const auto& b : g.blocks(unit::kX, mark)) EXPECT_EQ(b, (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(g.t.machineStopped, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, TransferFailedHandCheck,
                         ::testing::Values(FailedCheck{"teach", 1}, FailedCheck{"operation", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A hand that passes the check before the homing but never shows its travel
// height after it: the park restarts once, then the operator is told; in
// teach mode the sequence then ends.
TEST_P(TransferFailedHandCheck, AHandLostAfterParkingIsReportedNotHomedForEver) {
    GantryRig g;
    g.t.teachMode = GetParam().teachMode;
    g.t.transferSequence[5] = GantryRig::kTravelHeight;
    g.t.transferSequence[0] = 2;
    // Condition and driver in one: on each call it forces the hand's state from step 14 on and
    // releases it below that. After the restart at step 1 the early check therefore passes again,
    // and only the one after the homing fails.
    const auto lostAfterHoming = [&] {
        const float step = g.t.transferSequence[0];
        g.units->forcePlcState(unit::kZ, step >= 14 ? std::optional<int>(1) : std::nullopt);
        return handCheckAlerts(g.alert) == 1;
    };
    ASSERT_TRUE(g.run(lostAfterHoming, 400)) << "steps " << stepsText(g.transferSteps);
    const std::string steps = stepsText(g.transferSteps);
    EXPECT_NE(steps.find("15,1,2"), std::string::npos) << steps;
    if (GetParam().teachMode == 1) {
        g.units->forcePlcState(unit::kZ, std::nullopt);
        ASSERT_TRUE(g.run([&] { return transferDone(g); }, 10));
        EXPECT_EQ(g.t.transferSequence[7], TransferSequencer::kHonoured);
        EXPECT_EQ(handCheckAlerts(g.alert), 1);
    } else {
        // The lambda is called for its forcing alone; its own result asks for one message, while
        // the second is awaited here.
        ASSERT_TRUE(g.run([&] { lostAfterHoming(); return handCheckAlerts(g.alert) == 2; }, 400));
        EXPECT_GT(g.t.transferSequence[0], 0);
    }
    EXPECT_EQ(g.t.machineStopped, 0);
}

TEST(TransferSequencer, PromptsWhileYDoesNotReportItsReferencePoint) {
    GantryRig g;
    g.units->forcePlcState(unit::kY, 1);
    g.t.transferSequence[5] = GantryRig::kTravelHeight;
    g.t.transferSequence[0] = 2;
    ASSERT_TRUE(g.run([&] { return g.t.alarmRequest[0] == 1; }, 100));
    EXPECT_EQ(g.t.alarmRequest[1], TransferSequencer::kYPrompt);
    EXPECT_EQ(g.t.transferSequence[0], 11);
    g.t.alarmRequest[0] = 88;  // shown and dismissed: not asked again
    g.run([] { return false; }, 3);
    EXPECT_EQ(g.t.alarmRequest[0], 88);
    // A cell 0 that is not 0 holds back further prompts, so it is cleared before the X prompt can
    // be expected.
    g.t.alarmRequest[0] = 0;
    g.units->forcePlcState(unit::kY, std::nullopt);
    g.units->forcePlcState(unit::kX, 1);
    ASSERT_TRUE(g.run([&] { return g.t.alarmRequest[0] == 1; }, 10));
    EXPECT_EQ(g.t.alarmRequest[1], TransferSequencer::kXPrompt);
}

TEST(TransferSequencer, WaitsForTheGantryAndTheHandsAndEndsWhenStopped) {
    GantryRig g;
    g.t.transferSequence[0] = 1;
    g.t.gantrySequence[1] = 33;
    g.t.gantrySequence[9] = 1;  // the gantry paused: nothing else moves
    g.run([] { return false; }, 2);
    EXPECT_EQ(g.t.transferSequence[0], 1);
    // Each hold is lifted before the next is set, so the step staying at 1 is owed to the hands
    // alone in the following check.
    g.t.gantrySequence[1] = 0;
    g.t.handsState = 2;
    // Called directly, not through the rig's run, so that exactly one pass of the sequencer is
    // judged.
    g.seq.transfer.ttccwto();
    EXPECT_EQ(g.t.transferSequence[0], 1);
    g.t.handsState = 0;
    g.t.machineStopped = 1;
    g.seq.transfer.ttccwto();
    EXPECT_EQ(g.t.transferSequence[0], 0);
}

}  // namespace
}  // namespace qv::test
