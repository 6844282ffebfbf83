/*
 * Runs single motion units through their move registers and checks position, reported status and
 * violations over time. The fixture writes a block with move, sets the clock with at, and reads
 * back the status that the unit model puts into the PLC. Covered are ramps, reference switches,
 * stalls, end stops, blocks that cannot run, turntables that the PLC homes, and hands whose state
 * depends on the machine build. Status registers follow the clock, so a test moves time on before
 * it reads them.
 */
#include "plc/RegisterMap.h"
#include "sim/PlcSimulator.h"
#include "sim/UnitModel.h"

#include <gtest/gtest.h>
#include <memory>

namespace qv {
namespace {

constexpr qint64 kSecond = 1'000'000'000;

// The units driven through their registers, as the link would.
class Units : public ::testing::Test {
protected:
    explicit Units(MachineProfile p = MachineProfile::FiveUnits) : units(std::make_shared<UnitModel>(p)) {
        plc.addModel(units);
        plc.advanceTo(t0);
    }
    // The time counts from t0, not from the last call, so the values within a test have to rise.
    void at(double seconds) { plc.advanceTo(t0 + qint64(seconds * 1e9)); }
    void write(int reg, std::vector<int32_t> values) {
        // Items take two registers each, so value k goes to reg + 2k. The registers are filled
        // before the model is told, as with a real write.
        for (size_t k = 0; k < values.size(); ++k) plc.setItem(reg + 2 * int(k), values[k]);
        units->onWrite(plc, reg, values);
    }
    // A block is direction (1 away from the origin, 2 towards it), speed in steps per second,
    // distance in steps, and ramp time in hundredths of a second.
    void move(int u, std::vector<int32_t> block) { write(reg::unitMoveBlock(u), std::move(block)); }
    // The status of a unit is three items in a row: busy flag, PLC state and steps travelled,
    // hence the offsets 0, 2 and 4.
    int32_t busy(int u) const { return plc.item(reg::unitStatus(u)); }
    int32_t state(int u) const { return plc.item(reg::unitStatus(u) + 2); }
    int32_t travelled(int u) const { return plc.item(reg::unitStatus(u) + 4); }

    const qint64 t0 = 1000 * kSecond;
    PlcSimulator plc;
    std::shared_ptr<UnitModel> units;
};

struct Sample {
    double at;
    int32_t travelled;
    int32_t busy;
};
struct Profile {
    const char* name;
    std::vector<int32_t> block;
    std::vector<Sample> samples;
};
void PrintTo(const Profile& p, std::ostream* os) { *os << p.name; }
class MoveProfiles : public Units, public ::testing::WithParamInterface<Profile> {};

TEST_P(MoveProfiles, RampUpHoldAndRampDown) {
    // Starting off the origin keeps position and travelled value apart: after 9000 steps the
    // position is 9100.
    units->setPosition(4, 100);
    move(4, GetParam().block);
    for (const Sample& s : GetParam().samples) {
        at(s.at);
        EXPECT_EQ(travelled(4), s.travelled) << "at " << s.at << " s";
        EXPECT_EQ(busy(4), s.busy) << "at " << s.at << " s";
    }
    EXPECT_DOUBLE_EQ(units->position(4), 100 + GetParam().samples.back().travelled);
    EXPECT_EQ(state(4), 1);
}

// In the trapezoid half a second of ramp covers 0.5 * 3000 * 0.5 * 0.5 = 375 steps, and the same
// is missing half a second before the end. The triangle at 1.6 s has gone a little over 999 steps
// and reports the whole ones.
INSTANTIATE_TEST_SUITE_P(
    Sim, MoveProfiles,
    ::testing::Values(
        // 1 s ramps at 3000 steps/s cover 1500 steps each; 6000 steps at full speed.
        Profile{"Trapezoid", {1, 3000, 9000, 100}, {{0.5, 375, 1}, {2.0, 4500, 1}, {3.5, 8625, 1}, {4.0, 9000, 0}}},
        // 1000 steps with 2 s ramps never reach full speed: the top at 500 steps, 0.816 s.
        Profile{"Triangle", {1, 3000, 1000, 200}, {{0.8165, 500, 1}, {1.6, 999, 1}, {1.64, 1000, 0}}},
        Profile{"NoRamp", {1, 1000, 500, 0}, {{0.25, 250, 1}, {0.5, 500, 0}}}));

// The block asks for 2000 steps but the switch is 500 away, so the unit stops at 0 with 500
// travelled and state 0. This is a normal end to a search and must not be a violation.
TEST_F(Units, AMoveTowardsTheOriginStopsOnTheReferenceSwitch) {
    std::vector<UnitModel::Event> events;
    units->onEvent([&](const UnitModel::Event& e) { events.push_back(e); });
    units->setPosition(3, 500);
    move(3, {2, 3000, 2000, 200});
    at(5);
    EXPECT_EQ(units->position(3), 0);
    EXPECT_EQ(travelled(3), 500);
    EXPECT_EQ(busy(3), 0);
    EXPECT_EQ(state(3), 0);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, UnitModel::Event::Kind::Started);
    EXPECT_EQ(events[0].position, 500);
    EXPECT_EQ(events[1].cause, UnitModel::StopCause::ReferencePoint);
    EXPECT_EQ(events[1].position, 0);
    EXPECT_TRUE(plc.violations().empty());
}

TEST_F(Units, FourZerosStopTheUnitWhereItIs) {
    move(1, {1, 1000, 5000, 0});
    at(1);
    // After 1 s at 1000 steps/s. The zeros also set the travelled value back to 0, while the
    // position stays.
    move(1, {0, 0, 0, 0});
    at(3);
    EXPECT_EQ(units->position(1), 1000);
    EXPECT_EQ(busy(1), 0);
    EXPECT_EQ(travelled(1), 0);
}

TEST_F(Units, AStallStopsShortAndThePlcGivesTheMoveUp) {
    units->setPosition(4, 1000);
    // Stops the unit 400 steps into the coming move of 1000. The busy flag must still drop, or a
    // controller would wait for ever.
    units->stallNextMove(4, 400);
    move(4, {1, 3000, 1000, 200});
    at(5);
    EXPECT_EQ(units->position(4), 1400);
    EXPECT_EQ(travelled(4), 400);
    EXPECT_EQ(busy(4), 0);
    // Only the next move stalls.
    move(4, {1, 3000, 600, 200});
    // The second move runs its full length from where the stall left the unit: 1400 + 600 = 2000.
    at(10);
    EXPECT_EQ(units->position(4), 2000);
}

TEST_F(Units, WithoutItsSwitchASearchRunsIntoTheEndStop) {
    units->setEnds(4, -300, 21000);
    units->setPosition(4, 250);
    units->breakReferencePoint(4);
    // With a ramp of 15 s the unit is still speeding up when it has gone the 550 steps to the
    // stop, after about 5.7 s, so 30 s is ample.
    move(4, {2, 500, 21000, 1500});
    at(30);
    EXPECT_EQ(units->position(4), -300);
    EXPECT_EQ(state(4), 1) << "the switch is never seen";
    EXPECT_EQ(busy(4), 0);
    ASSERT_EQ(plc.violations().size(), 1u);
    EXPECT_TRUE(plc.violations()[0].contains(QStringLiteral("end stop")));
}

TEST_F(Units, AMoveBlockThatCannotRunIsAViolation) {
    // Direction 3 does not exist, and the next block has speed 0. Each is reported once and
    // neither counts as a started move.
    move(4, {3, 1000, 500, 100});
    move(4, {1, 0, 500, 100});
    at(2);
    EXPECT_EQ(units->position(4), 0);
    EXPECT_EQ(plc.violations().size(), 2u);
    EXPECT_EQ(units->movesStarted(4), 0);
}

TEST_F(Units, ForcedValuesAreReported) {
    units->forcePlcState(2, 7);
    units->forceBusyFlag(2, 2);
    at(0.1);
    EXPECT_EQ(state(2), 7);
    EXPECT_EQ(busy(2), 2);
    // An empty value takes the forced one away, and the reported status follows the unit again.
    units->forcePlcState(2, std::nullopt);
    units->forceBusyFlag(2, std::nullopt);
    at(0.2);
    EXPECT_EQ(state(2), 1);
    EXPECT_EQ(busy(2), 0);
}

// A turntable with its handshake word down is homed by the PLC itself: it
// turns to its mark and says nothing of it in its travelled value.
TEST_F(Units, ATurntableIsHomedByThePlcWhileItsHandshakeIsDown) {
    units->setPosition(1, 4000);
    move(1, {2, 500, 21000, 0});
    // At 500 steps/s without a ramp the 4000 steps take 8 s, so the table is halfway at 4 s and
    // done at 9 s.
    at(4);
    EXPECT_EQ(busy(1), 1);
    EXPECT_EQ(travelled(1), 0);
    EXPECT_EQ(units->position(1), 2000);
    at(9);
    EXPECT_EQ(busy(1), 0);
    EXPECT_EQ(travelled(1), 0);
    EXPECT_EQ(state(1), 1) << "the mark is not reported";
    EXPECT_EQ(units->position(1), 0);
    // The table stands on its mark, so confirming the reference now is in order.
    write(reg::kTurntableHandshake, {1});
    EXPECT_TRUE(plc.violations().empty());
    // With the handshake up it moves as any unit does.
    move(1, {1, 1000, 500, 0});
    at(10);
    EXPECT_EQ(travelled(1), 500);
    EXPECT_EQ(units->position(1), 500);
}

TEST_F(Units, ATurntableReferenceConfirmedWhileTurningOrOffItsMarkIsAViolation) {
    units->setPosition(1, 4000);
    units->setPosition(2, 4000);
    move(1, {2, 500, 21000, 0});
    move(2, {2, 500, 1000, 0});
    // Unit 1 still has 2500 steps to go. Unit 2 had 1000 steps in its block, finished after 2 s
    // and stands at 3000, away from its mark.
    at(3);
    write(reg::kTurntableHandshake, {1});
    write(reg::kTurntableHandshake2, {1});
    ASSERT_EQ(plc.violations().size(), 2u);
    EXPECT_TRUE(plc.violations()[0].contains(QStringLiteral("while it turns")));
    EXPECT_TRUE(plc.violations()[1].contains(QStringLiteral("off its mark")));
    // A confirmation without a homing before it (the start of a move) is no check.
    write(reg::kTurntableHandshake2, {1});
    EXPECT_EQ(plc.violations().size(), 2u);
}

// The PLC state of a hand by build, position and D310.
struct HandState {
    MachineProfile profile;
    double position;
    int32_t d310;
    int state;
};
void PrintTo(const HandState& c, std::ostream* os) {
    *os << profileName(c.profile) << " at " << c.position << " D310 " << c.d310;
}
class HandStates : public ::testing::TestWithParam<HandState> {};

// No time passes here: plcState works from the position and D310 as they are at the call. handUp
// depends on the first band alone and is the same for all builds.
TEST_P(HandStates, FollowTheBuildsPlcProgram) {
    const HandState& c = GetParam();
    PlcSimulator plc;
    auto units = std::make_shared<UnitModel>(c.profile);
    plc.addModel(units);
    units->setHandBands(1000, 2000);
    units->setPosition(5, c.position);
    units->onWrite(plc, reg::kHandHandshake, {c.d310});
    EXPECT_EQ(units->plcState(5), c.state);
    EXPECT_EQ(units->handUp(5), c.position <= 1000);
}

using P = MachineProfile;
// The positions sample the ranges: -2500 lies beyond the flag, -300 on it, 800 between flag and up
// limit, 3000 in the working range. The same position can read differently by build: 800 gives 2,
// 1, 0 and 0 with D310 at 1.
INSTANTIATE_TEST_SUITE_P(
    Sim, HandStates,
    ::testing::Values(
        HandState{P::ReferenceBuild, 0, 1, 0}, HandState{P::ReferenceBuild, 800, 1, 2},
        HandState{P::ReferenceBuild, 3000, 0, 1},
        HandState{P::FiveUnits, -2500, 1, 2}, HandState{P::FiveUnits, -300, 1, 0}, HandState{P::FiveUnits, 800, 1, 1},
        HandState{P::FiveUnits, 3000, 1, 3},
        // Reference mode: 1 below the flag until it has been seen.
        HandState{P::FiveUnits, 3000, 0, 1}, HandState{P::FiveUnits, -300, 0, 0},
        HandState{P::FiveUnitsAlternative, -300, 1, 0}, HandState{P::FiveUnitsAlternative, 800, 1, 0},
        HandState{P::FiveUnitsAlternative, 3000, 1, 1}, HandState{P::FiveUnitsAlternative, 800, 0, 1},
        HandState{P::SixUnits, -2500, 1, 2}, HandState{P::SixUnits, 800, 1, 0}, HandState{P::SixUnits, 3000, 1, 1},
        HandState{P::SixUnits, 800, 0, 1}));

// The flag reaches from -2000, the second band value, to 0. Both moves ask for 10000 steps, far
// more than needed, so it is the flag that stops them.
TEST(CoordinatedHands, FindTheirFlagInReferenceModeAndPassItOtherwise) {
    PlcSimulator plc;
    auto units = std::make_shared<UnitModel>(MachineProfile::SixUnits);
    plc.addModel(units);
    units->setHandBands(1000, 2000);
    plc.advanceTo(kSecond);
    units->setPosition(5, 3000);
    units->setPosition(6, -2800);

    // Reference mode: up from below stops on the flag's lower edge, down
    // from above on its upper edge, and both hands then count as found.
    units->onWrite(plc, reg::kHandHandshake, {0});
    units->onWrite(plc, reg::unitMoveBlock(5), {2, 3000, 10000, 100});
    units->onWrite(plc, reg::unitMoveBlock(6), {1, 3000, 10000, 100});
    plc.advanceTo(20 * kSecond);
    EXPECT_EQ(units->position(5), 0);
    EXPECT_EQ(units->position(6), -2000);
    EXPECT_EQ(units->plcState(5), 0);
    EXPECT_EQ(units->plcState(6), 0);
    // Found: moving down into the working range reports the normal states.
    units->onWrite(plc, reg::unitMoveBlock(5), {1, 3000, 800, 100});
    plc.advanceTo(30 * kSecond);
    // A hand that has not been found would report 1 at 800 in reference mode, as the last
    // HandStates case shows; this one keeps 0.
    EXPECT_EQ(units->plcState(5), 0);

    // Working mode: the flag does not stop a move.
    units->onWrite(plc, reg::kHandHandshake, {1});
    units->setPosition(5, 3000);
    units->onWrite(plc, reg::unitMoveBlock(5), {2, 3000, 3300, 100});
    plc.advanceTo(40 * kSecond);
    // 3000 - 3300 = -300: the hand went past the edge at 0 that stopped it in reference mode.
    EXPECT_EQ(units->position(5), -300);
}

// The first and last characters alone do not settle the build: the strings for ReferenceBuild and
// FiveUnits both begin and end with 0 and differ in between.
TEST(Profiles, FollowTheOptionString) {
    EXPECT_EQ(profileOfOptionString("0111111110"), MachineProfile::ReferenceBuild);
    EXPECT_EQ(profileOfOptionString("6666666666"), MachineProfile::SixUnits);
    EXPECT_EQ(profileOfOptionString("1111111111"), MachineProfile::FiveUnitsAlternative);
    EXPECT_EQ(profileOfOptionString("0000000000"), MachineProfile::FiveUnits);
    EXPECT_EQ(profileOfOptionString(""), MachineProfile::FiveUnits);
}

}  // namespace
}  // namespace qv
