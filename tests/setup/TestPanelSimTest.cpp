#include "setup/QV09A7.h"
#include "tests/setup/BalanceRig.h"
#include "tests/setup/TestPanelRig.h"

#include <cmath>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

// The test panel on the simulated machine: the controller doses and times
// the valves, the simulator's liquid is the oracle for what ran.
class TestPanelOnTheMachine : public BalanceRig {
protected:
    TestPanelOnTheMachine() { p.show(); }

    float shown(const LabelArray& cells, int c, int r) const { return float(leadingValue(cells[testpanel::gridIndex(c, r)].caption().toLatin1())); }
    int32_t anomalies() {
        int32_t n = 0;
        store.anomalies.accessAnomalyLog(0, n);
        return n;
    }

    std::shared_ptr<StationDouble> station = std::make_shared<StationDouble>();
    QV09A7 p{wm, services, station};
};

TEST_F(TestPanelOnTheMachine, ValveTimeTestWeighsWhatEachOpeningLetOut) {
    // Head 2's balance weighs its bottle: a shot is a loss of weight.
    m.sim.liquid->setWeighsBottle(2, true);
    m.runFor(3);
    const SimBottle& b = *m.sim.liquid->bottleOn(2);
    const double seconds = 0.5;
    const double perShot = b.flowGramsPerSecond * (seconds - b.deadTimeSeconds) + b.dripGrams;
    p.Label5.click(19);  // 0.5 s
    p.Label6.click(1);
    p.Command1.click(1);
    ASSERT_EQ(p.channelTest[2].active, 1);
    ASSERT_TRUE(runUntil(p.Timer1, [&] { return p.channelTest[2].active == 0; }, 600));
    EXPECT_EQ(m.sim.liquid->openings(2), 45);
    EXPECT_NEAR(m.sim.liquid->pouredGrams(2), 45 * perShot, 0.01);
    for (int r = 1; r <= 45; ++r) {
        EXPECT_NEAR(shown(p.Label2, 2, r), perShot, 0.03) << r;
        if (r > 1) {
            EXPECT_LE(shown(p.Label3, 2, r), 0.04f) << r;
        }
    }
    EXPECT_EQ(p.Label3[testpanel::gridIndex(2, 1)].caption(), "");
    // The last reading is what the bottle still weighs.
    EXPECT_NEAR(shown(p.Label4, 2, 45), m.reading(2), 0.02);
    // The test is over: no further opening.
    m.runFor(10);
    EXPECT_EQ(m.sim.liquid->openings(2), 45);
    EXPECT_EQ(m.sim.liquid->openings(1), 0);
}

TEST_F(TestPanelOnTheMachine, WeightTestShowsWhatEachDoseDispensed) {
    p.Label1.click(QV09A7::kWeightTest);
    p.Label5.click(23);  // 2 g
    p.Label1.click(0);   // channel 1
    double cupBefore = m.cupGrams(1);
    int judged = 0, misses = 0;
    while (judged < 5) {
        const float rep = p.channelTest[1].repetition;
        ASSERT_TRUE(runUntil(p.Timer1, [&] { return p.channelTest[1].repetition > rep; }, 120)) << judged;
        if (rep == 0) continue;
        // Repetition rep is judged: what it dispensed went into the cup.
        const int r = int(rep);
        const double cup = m.cupGrams(1);
        EXPECT_NEAR(shown(p.Label2, 1, r), cup - cupBefore, 0.02) << r;
        const float deviation = shown(p.Label4, 1, r);
        EXPECT_NEAR(deviation, 2.0f - shown(p.Label2, 1, r), 0.011f) << r;
        EXPECT_GE(shown(p.Label3, 1, r), 1.0f) << r;
        if (std::fabs(deviation) > 0.024f) ++misses;
        cupBefore = cup;
        ++judged;
    }
    EXPECT_EQ(station->dialogs, std::vector<int16_t>(6, 1));
    EXPECT_EQ(anomalies(), misses);
    // Cancel withdraws the test's dose.
    p.Command1.click(2);
    EXPECT_EQ(m.R(1, dose::kFlag), 0.0f);
    EXPECT_EQ(p.channelTest[1].active, 0);
}

TEST_F(TestPanelOnTheMachine, ADoseThatEndsInAnAnomalyIsJudgedAndRecorded) {
    m.sim.liquid->setFlowFault(3, LiquidModel::FlowFault::NoFlow);
    p.Label1.click(QV09A7::kWeightTest);
    p.Label5.click(21);  // 1 g
    p.Label1.click(2);   // channel 3
    ASSERT_TRUE(runUntil(p.Timer1, [&] { return p.channelTest[3].state == ChannelTest::kDosePosted; }, 20));
    ASSERT_TRUE(runUntil(p.Timer1, [&] { return p.channelTest[3].state == ChannelTest::kSettling; }, 200));
    EXPECT_EQ(p.channelTest[3].repetition, 1);
    EXPECT_GE(m.R(3, dose::kResult), code::kNotSettling);
    EXPECT_EQ(p.Label2[testpanel::gridIndex(3, 1)].caption(), "0.00");
    EXPECT_EQ(p.Label4[testpanel::gridIndex(3, 1)].caption(), "1.00");
    EXPECT_EQ(p.Label4[testpanel::gridIndex(3, 1)].foreColor(), Colour(12));
    ASSERT_EQ(anomalies(), 1);
    int32_t n = 1;
    store.anomalies.accessAnomalyLog(1, n);
    EXPECT_EQ(store.anomalies.anomalyBuffer.valve, "5");
    EXPECT_EQ(store.anomalies.anomalyBuffer.balance, "3");
    EXPECT_EQ(store.anomalies.anomalyBuffer.deviationGrams, 1.0f);
    p.Command1.click(6);
}

}  // namespace
}  // namespace qv::test
