/*
 * Checks how valve on-times written to the PLC turn into liquid that leaves a bottle, lands in a
 * cup and shows on a balance. The fixture loads four heads with equal bottles and cups and
 * silences the balance noise, so results can be compared with exact sums. A test writes an on-time
 * with onTime, moves the shared clock on with runFor, and reads cups, bottles, balances, the shot
 * log or the violations. Nothing pours until runFor advances time, and a run has to outlast the
 * shot and its drip before final amounts hold.
 */
#include "sim/LiquidModel.h"

#include "plc/RegisterMap.h"
#include "sim/DosingModels.h"
#include "sim/PlcSimulator.h"

#include <gtest/gtest.h>
#include <cmath>

namespace qv {
namespace {

constexpr qint64 kSecond = 1'000'000'000;

class Liquid : public ::testing::Test {
protected:
    Liquid() {
        sim = addDosingModels(plc, 3);
        for (int b = 1; b <= 6; ++b) sim.balances->setNoise(b, 0);
        // With these values an on-time of t seconds pours 5.0 * (t - 0.04) + 0.02 g. That is why
        // many tests use 1040 ms: one second of real flow plus the drip, 5.02 g.
        for (int h = 1; h <= 4; ++h) {
            SimBottle b;
            b.number = 10 + h;
            b.contentGrams = 400;
            b.emptyGrams = 150;
            b.flowGramsPerSecond = 5.0;
            b.deadTimeSeconds = 0.04;
            b.dripGrams = 0.02;
            b.dripSeconds = 0.4;
            sim.liquid->placeBottle(h, b);
            // The cup stands in slot h, weighs 60 g empty and holds no liquid yet.
            sim.liquid->placeCup(h, SimCup{h, 60, 0});
        }
        plc.advanceTo(now);
    }
    void runFor(double seconds) {
        now += qint64(seconds * 1e9);
        plc.advanceTo(now);
    }
    // The cycle writes one on-time per output.
    void onTime(int output, int32_t value) { plc_write(reg::outputOnTime(output), value); }
    // Stores the value and then tells the two models directly, without a request frame. Both steps
    // are needed: setItem alone would not be a write as the models see it through onWrite.
    void plc_write(int16_t d, int32_t v) {
        plc.setItem(d, v);
        // The casts give both pointers the same type, which the braced list needs for the loop.
        for (auto m : {std::static_pointer_cast<SimModel>(sim.balances), std::static_pointer_cast<SimModel>(sim.liquid)})
            m->onWrite(plc, d, {v});
    }
    double cup(int h) { return sim.liquid->cupUnder(h)->liquidGrams; }
    double content(int h) { return sim.liquid->bottleOn(h)->contentGrams; }

    PlcSimulator plc;
    SimDosing sim;
    qint64 now = 50 * kSecond;
};

struct OutputCase {
    int output;
    int32_t value;
    int head;           // 0: not a head valve
    // Head valves count in milliseconds, so 1500 is 1.5 s. Outputs 3 and 13 count in hundredths of
    // a second, so 123 is 1.23 s.
    double onSeconds;
};
void PrintTo(const OutputCase& c, std::ostream* os) { *os << "output " << c.output << " for " << c.value << " ms"; }
class Outputs : public Liquid, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(Outputs, HeadValvesPourTheirOnTime) {
    const OutputCase& c = GetParam();
    onTime(c.output, c.value);
    EXPECT_DOUBLE_EQ(sim.liquid->lastOnTime(c.output), c.onSeconds);
    // Long enough for the drip to die away: after the longest shot of 2 s, 8 s remain, or 20 drip
    // time constants, and about 4e-11 g is still to come, below the tolerance.
    runFor(10);
    for (int h = 1; h <= 4; ++h) {
        // Output 5 with 250 ms gives head 3 the sum 5.0 * 0.21 + 0.02 = 1.07 g. The other heads
        // must stay at zero, and with head 0 all four must, so a wrong mapping of outputs to heads
        // shows up here.
        const double expected = h == c.head ? 5.0 * (c.onSeconds - 0.04) + 0.02 : 0.0;
        EXPECT_NEAR(cup(h), expected, 1e-9) << "head " << h;
        EXPECT_NEAR(content(h), 400 - expected, 1e-9) << "head " << h;
        EXPECT_NEAR(sim.liquid->pouredGrams(h), expected, 1e-9) << "head " << h;
    }
}

INSTANTIATE_TEST_SUITE_P(Liquid, Outputs,
                         ::testing::Values(OutputCase{1, 1000, 1, 1.0}, OutputCase{2, 1500, 2, 1.5},
                                           OutputCase{5, 250, 3, 0.25}, OutputCase{6, 2000, 4, 2.0},
                                           OutputCase{3, 123, 0, 1.23}, OutputCase{13, 50, 0, 0.5}));

// Follows one shot of 1 s through its phases: 0.04 s without flow, 0.96 s at 5 g/s for 4.8 g, then
// a drip of 0.02 g that arrives exponentially with a time constant of 0.4 s.
TEST_F(Liquid, FlowStartsAfterTheDeadTimeAndTheDripFollowsTheClose) {
    onTime(1, 1000);
    runFor(0.04);
    EXPECT_DOUBLE_EQ(cup(1), 0.0);
    EXPECT_TRUE(sim.liquid->valveOpen(1, now));
    runFor(0.46);
    EXPECT_NEAR(cup(1), 5.0 * 0.46, 1e-9);
    runFor(0.5);
    EXPECT_NEAR(cup(1), 5.0 * 0.96, 1e-9);
    // The valve closes exactly at this moment, so the question is put one nanosecond later.
    EXPECT_FALSE(sim.liquid->valveOpen(1, now + 1));
    runFor(0.4);
    EXPECT_NEAR(cup(1), 4.8 + 0.02 * (1 - std::exp(-1.0)), 1e-9);
    runFor(5);
    EXPECT_NEAR(cup(1), 4.82, 1e-9);
}

// The limiting case: at 40 ms the valve closes just as flow would begin. The opening is still
// counted, but not even the drip falls.
TEST_F(Liquid, OnTimeWithinTheDeadTimePoursNothing) {
    onTime(1, 40);
    runFor(5);
    EXPECT_DOUBLE_EQ(cup(1), 0.0);
    EXPECT_EQ(sim.liquid->openings(1), 1);
}

// A full bottle would give 14.82 g in 3 s. This one gives its 2 g and stops at exactly zero, and a
// further opening adds nothing.
TEST_F(Liquid, BottleRunsEmpty) {
    sim.liquid->bottleOn(1)->contentGrams = 2.0;
    onTime(1, 3000);
    runFor(10);
    EXPECT_NEAR(cup(1), 2.0, 1e-9);
    EXPECT_DOUBLE_EQ(content(1), 0.0);
    onTime(1, 1000);
    runFor(5);
    EXPECT_NEAR(cup(1), 2.0, 1e-9);
}

struct FaultCase {
    LiquidModel::FlowFault fault;
    double factor;
    // For 2040 ms a sound valve delivers 5.0 * 2.0 + 0.02 = 10.02 g. Slow flow with factor 0.1
    // gives 1.0 + 0.02 = 1.02 g: the factor scales the flow and leaves the drip as it is.
    double delivered;
};
void PrintTo(const FaultCase& c, std::ostream* os) {
    using F = LiquidModel::FlowFault;
    *os << (c.fault == F::None ? "no fault" : c.fault == F::NoFlow ? "no flow" : "slow flow");
    if (c.factor != 0) *os << " x" << c.factor;
}
class FlowFaults : public Liquid, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FlowFaults, ChangeWhatAShotDelivers) {
    sim.liquid->setFlowFault(2, GetParam().fault, GetParam().factor);
    onTime(2, 2040);
    runFor(10);
    EXPECT_NEAR(cup(2), GetParam().delivered, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Liquid, FlowFaults,
                         ::testing::Values(FaultCase{LiquidModel::FlowFault::None, 0, 10.02},
                                           FaultCase{LiquidModel::FlowFault::NoFlow, 0, 0.0},
                                           FaultCase{LiquidModel::FlowFault::SlowFlow, 0.1, 1.02}));

TEST_F(Liquid, BalanceWeighsTheCupOrTheBottle) {
    // Balance 2 now carries the bottle, 150 g empty plus 400 g content, and goes down during a
    // shot; balance 1 carries the cup and goes up.
    sim.liquid->setWeighsBottle(2, true);
    runFor(5);
    EXPECT_DOUBLE_EQ(sim.balances->shownGrams(1), 60.0);
    EXPECT_DOUBLE_EQ(sim.balances->shownGrams(2), 550.0);
    onTime(1, 1040);
    onTime(2, 1040);
    runFor(10);
    EXPECT_NEAR(sim.balances->shownGrams(1), 65.02, 1e-9);
    EXPECT_NEAR(sim.balances->shownGrams(2), 544.98, 1e-9);
    EXPECT_NEAR(cup(2), 5.02, 1e-9);
}

TEST_F(Liquid, InLossModeTheBottleLosesTheDripWhenTheValveCloses) {
    sim.liquid->setWeighsBottle(1, true);
    onTime(1, 1040);
    runFor(1.04);
    // At the moment of closing the bottle has already lost the whole 5.02 g, while the cup has
    // about 5.00 g because the drip is still falling.
    EXPECT_NEAR(sim.liquid->load(1, now), 150 + 400 - 5.02, 1e-9);
    EXPECT_LT(cup(1), 5.02 - 0.01);
}

// A cup taken away 1.5 s after the valve closed misses only the far tail
// of the drip: counted as spilt, not reported; a real spill is.
TEST_F(Liquid, TheDripTailAfterTheCupLeftIsCountedButNotReported) {
    onTime(1, 1040);
    runFor(1.04 + 1.5);
    // After 1.5 s, 0.02 * exp(-1.5 / 0.4), or about 0.0005 g, is still on its way.
    sim.liquid->takeCup(1);
    runFor(10);
    EXPECT_GT(sim.liquid->spilledGrams(1), 0);
    EXPECT_LT(sim.liquid->spilledGrams(1), 0.001);
    EXPECT_TRUE(plc.violations().empty());
    // The cup is still missing, so this whole shot of 5.02 g misses it, and that is reported.
    onTime(1, 1040);
    runFor(10);
    ASSERT_EQ(plc.violations().size(), 1u);
}

// The shot log names the bottle on the head and the cup under it at each
// opening, with what left the one and reached the other.
TEST_F(Liquid, ShotLogRecordsBottleCupAndGramsOfEachOpening) {
    onTime(1, 1040);
    runFor(10);
    SimBottle other;
    other.number = 77;
    other.flowGramsPerSecond = 5.0;
    other.deadTimeSeconds = 0.04;
    other.dripGrams = 0.02;
    sim.liquid->placeBottle(1, other);
    sim.liquid->takeCup(2);
    // Both valves open at the same instant; the log keeps them in the order they were written.
    // Head 1 pours 5.0 * 0.5 + 0.02 = 2.52 g.
    onTime(1, 540);
    onTime(2, 1040);
    runFor(10);
    const auto& log = sim.liquid->shotLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].head, 1);
    EXPECT_EQ(log[0].bottle, 11);
    EXPECT_EQ(log[0].cupSlot, 1);
    EXPECT_NEAR(log[0].openSeconds, 1.04, 1e-9);
    EXPECT_NEAR(log[0].gramsOut, 5.02, 1e-9);
    EXPECT_NEAR(log[0].gramsIn, 5.02, 1e-9);
    EXPECT_EQ(log[1].bottle, 77);
    EXPECT_NEAR(log[1].gramsIn, 2.52, 1e-9);
    EXPECT_EQ(log[2].head, 2);
    // Slot 0 stands for no cup.
    EXPECT_EQ(log[2].cupSlot, 0);
    EXPECT_NEAR(log[2].gramsOut, 5.02, 1e-9);
    EXPECT_NEAR(log[2].gramsIn, 5.02, 1e-9);  // onto the floor
    EXPECT_NEAR(cup(1), 5.02 + 2.52, 1e-9);
}

TEST_F(Liquid, LiquidWithoutACupIsSpiltAndReported) {
    sim.liquid->takeCup(3);
    // Output 5 is the valve of head 3.
    onTime(5, 1040);
    runFor(10);
    EXPECT_NEAR(sim.liquid->spilledGrams(3), 5.02, 1e-9);
    ASSERT_EQ(plc.violations().size(), 1u);
    EXPECT_TRUE(plc.violations()[0].contains("head 3"));
}

TEST_F(Liquid, BottlesMoveBetweenHeadsWithWhatIsLeft) {
    onTime(1, 1040);
    runFor(5);
    auto b = sim.liquid->takeBottle(1);
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->number, 11);
    EXPECT_NEAR(b->contentGrams, 400 - 5.02, 1e-9);
    EXPECT_EQ(sim.liquid->bottleOn(1), nullptr);
    onTime(1, 1040);  // no bottle: nothing runs
    runFor(5);
    EXPECT_NEAR(cup(1), 5.02, 1e-9);
    // Head 4 has to give up its own bottle first. Bottle 11 then pours there from what it had
    // left, and two shots in all leave 389.96 g.
    sim.liquid->takeBottle(4);
    sim.liquid->placeBottle(4, *b);
    onTime(6, 1040);
    runFor(5);
    EXPECT_NEAR(sim.liquid->bottleOn(4)->contentGrams, 400 - 2 * 5.02, 1e-9);
}

TEST_F(Liquid, BalanceFollowsTheCupDuringAShot) {
    // With a settling time the reading trails the load. After 1 s the cup holds 4.8 g, so the
    // balance must show less than 64.8 g but already more than 61 g.
    sim.balances->setSettling(1, 0.2);
    onTime(1, 2040);
    runFor(1.0);
    const double during = sim.balances->shownGrams(1);
    EXPECT_GT(during, 60.0 + 1.0);
    EXPECT_LT(during, 60.0 + 4.8);
    runFor(6);
    EXPECT_NEAR(sim.balances->shownGrams(1), 70.02, 1e-9);
}

}  // namespace
}  // namespace qv
