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

// Cancel of the weight test stops its dose wherever it is: the controller
// has rewritten the row's start time at the first shot, and the dose is
// still the panel's. A valve already open keeps its time; no opening follows.
TEST_F(TestPanelOnTheMachine, CancelStopsTheWeightTestsDoseAtAnyShot) {
    struct Moment {
        const char* name;
        bool valveOpen;  // cancel while the first shot runs, or between shots
    };
    for (const Moment& at : {Moment{"during the first shot", true}, Moment{"between shots", false}}) {
        SCOPED_TRACE(at.name);
        p.Label1.click(QV09A7::kWeightTest);
        p.Label5.click(31);  // 10 g: several shots
        p.Label1.click(0);   // channel 1
        ASSERT_TRUE(runUntil(p.Timer1, [&] { return p.channelTest[1].state == ChannelTest::kDosePosted; }, 20));
        const float postedAt = m.R(1, dose::kStartTime);
        const int before = m.sim.liquid->openings(1);
        const double cupAtStart = m.cupGrams(1);
        auto valveOpen = [&] { return m.sim.liquid->valveOpen(1, m.plc.nowNs()); };
        ASSERT_TRUE(runUntil(p.Timer1, [&] {
            const bool shot = m.sim.liquid->openings(1) == before + 1;
            return at.valveOpen ? shot && valveOpen() : shot && !valveOpen() && m.t.outputTimers[13 + 1] == 0;
        }, 30));
        EXPECT_NE(m.R(1, dose::kStartTime), postedAt);  // what used to hide the panel's own dose
        p.Command1.click(2);
        EXPECT_EQ(m.R(1, dose::kFlag), 0.0f);
        EXPECT_EQ(p.channelTest[1].active, 0);
        EXPECT_FALSE(p.Notice[QV09A7::kRefusal].caption().contains(QStringLiteral("not the panel's")));
        ASSERT_TRUE(runUntil(p.Timer1, [&] { return !valveOpen(); }, 5));
        const double cup = m.cupGrams(1);
        ASSERT_FALSE(runUntil(p.Timer1, [&] { return m.sim.liquid->openings(1) > before + 1; }, 20));
        EXPECT_NEAR(m.cupGrams(1), cup, 0.011);  // at most the drip
        EXPECT_LT(m.cupGrams(1) - cupAtStart, 9.0);  // one shot of the 10 g
        EXPECT_EQ(m.R(1, dose::kResult), code::kPending);  // cancelled, not ended by the controller
    }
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
