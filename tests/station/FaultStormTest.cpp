// The whole machine (gantry, bottle supervisor, both stations) at the edges
// of the recipe road: a storm of failing PLC exchanges, a run across
// midnight, two stations that need the same bottles, a bottle that its
// arrival flush empties. The simulator is the oracle: grams into each cup
// from each bottle, and where each bottle stands.
#include "tests/station/FullStation.h"

#include "sim/BalanceModel.h"
#include "station/AnomalyReporting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace qv {
namespace {

using test::StationEndToEnd;

class RecipeRoad : public StationEndToEnd {
protected:
    static constexpr float kOperatorSeconds = 30;  // until the operator acts on an anomaly banner

    // The operator answers the zero prompt, and once an anomaly banner has
    // stood for a while looks at the listed bottles and clears the problem
    // list (the clear command), so that they may be used again.
    void operatorActs() {
        operatorAnswers();
        bool banner = false;
        for (int i = 53; i <= 56; ++i) banner = banner || screen->Label1[i].left() == AnomalyReporting::kBannerLeft;
        const float t = rig.clock.secondsSinceMidnight();
        if (!banner) {
            bannerSince = -1;
            return;
        }
        if (bannerSince < 0) bannerSince = t;
        if (elapsedSince(bannerSince, t) < kOperatorSeconds) return;
        ++listsCleared;
        screen->Command1_Click(10);
        bannerSince = -1;
    }
    bool runToTheEndOrStop() {
        eachTick = [this] {
            operatorActs();
            if (afterOperator) afterOperator();
        };
        rig.plc.setCharTimeNs(PlcSimulator::kCharNs19200_7E1);
        return runUntil([&] { return (runsEnded() && allHome() && machineIdle()) || tables.machineStopped != 0; },
                        kMaxSeconds);
    }
    // Every line booked as poured: the grams the simulator saw run from the
    // line's bottle into its cup are what the job table booked; nothing ran
    // twice; a finished run's lines are within their done rule.
    void expectBookedAsPoured(bool finished) {
        const auto intoCup = gramsIntoCups();
        for (auto [row, target] : targets) {
            const int slot = (row - 1) / StationState::kLinesPerSlot + 1, n = (row - 1) % StationState::kLinesPerSlot + 1;
            const int bottle = lineBottles.at(row);
            SCOPED_TRACE("slot " + std::to_string(slot) + " line " + std::to_string(n) + " bottle " + std::to_string(bottle));
            const auto it = archive.dispensed.find({slot, n});
            const float booked = it != archive.dispensed.end() ? it->second : dispensed(slot, n);
            const double poured = intoCup.count({slot, bottle}) ? intoCup.at({slot, bottle}) : 0.0;
            // To the balance's tolerance and its last digit.
            EXPECT_NEAR(poured, booked, kTolerance + 0.01) << dump();
            // A line dosed twice would be a whole dose more.
            EXPECT_LT(poured, target + 0.1) << dump();
            if (finished) {
                EXPECT_GE(booked, target - std::max(0.03f, target * 0.003f)) << dump();
            }
        }
    }

    std::function<void()> afterOperator;  // each tick, after the operator
    float bannerSince = -1;
    int listsCleared = 0;
};

struct StormCase {
    double share;
    uint64_t seed;
};
void PrintTo(const StormCase& c, std::ostream* os) { *os << c.share * 100 << "% seed " << c.seed; }

class FaultStorm : public RecipeRoad, public ::testing::WithParamInterface<StormCase> {};

// A fifth and a third of the exchanges fail (no reply, late, cut short, bad
// checksum, garbage first). The runs end with every line booked as poured
// and every bottle in its rack place, or the machine stops with its reason
// for the operator; it never just stands.
TEST_P(FaultStorm, EndsWithEveryLineBookedAsPouredAndTheRackFullOrStopsTheMachine) {
    startBothRuns();
    rig.plc.setRandomFaults(GetParam().share, GetParam().seed);
    ASSERT_TRUE(runToTheEndOrStop()) << "neither ended nor stopped\n" << dump();
    EXPECT_GT(rig.plc.randomFaults(), 100);
    EXPECT_TRUE(rig.plc.violations().empty()) << dump();
    if (tables.machineStopped != 0) {
        EXPECT_GT(tables.stopReason, 0) << dump();
        EXPECT_EQ(screen->Label1[48].caption(), QString::number(tables.stopReason));
        expectBookedAsPoured(false);
        return;
    }
    ASSERT_EQ(archive.calls.size(), 2u) << dump();
    expectBookedAsPoured(true);
    EXPECT_TRUE(allHome()) << dump();
}

INSTANTIATE_TEST_SUITE_P(Shares, FaultStorm,
                         ::testing::Values(StormCase{0.20, 3}, StormCase{0.20, 11}, StormCase{0.20, 7},
                                           StormCase{0.35, 5}, StormCase{0.35, 2}, StormCase{0.35, 9}),
                         [](const auto& info) {
                             return "Share" + std::to_string(int(info.param.share * 100)) + "Seed" +
                                    std::to_string(info.param.seed);
                         });

// Head 1's balance stops settling after the first shot of its first dose:
// that dose ends with 995, which halts station 1 until the bottle is off the
// head. The supervisor takes it back, the operator clears the problem list
// after the banner, and both runs end with every line booked as poured.
TEST_F(RecipeRoad, ABalanceAnomalyOnAHeadHaltsItsStationOnlyUntilTheBottleIsBack) {
    startBothRuns();
    int16_t halted = 0;
    bool fault = true;
    beforeMainLoop = [&] {
        if (!fault) return;
        const bool ended995 = tables.doseCell(1, dose::kResult) == code::kNotSettling;
        if (ended995) {
            sim.balances->setFault(1, BalanceModel::Fault::None);
            fault = false;
        } else if (tables.doseCell(1, dose::kFlag) > 0 && tables.doseCell(1, dose::kShots) >= 1) {
            sim.balances->setFault(1, BalanceModel::Fault::NeverStable);
        }
    };
    bool released = false;
    afterOperator = [&] {
        if (screen->state.channelHaltBottle[1] > 0) halted = screen->state.channelHaltBottle[1];
        released = released || (halted > 0 && gantry->whereIs(halted) == halted);
    };
    const bool done = runToTheEndOrStop();
    ASSERT_GT(halted, 0) << "no 995 on head 1\n" << dump();
    EXPECT_TRUE(released) << "bottle " << halted << " never went back\n" << dump();
    ASSERT_TRUE(done) << dump();
    EXPECT_EQ(tables.machineStopped, 0) << dump();
    EXPECT_GE(listsCleared, 1);
    ASSERT_EQ(archive.calls.size(), 2u) << dump();
    expectBookedAsPoured(true);
    EXPECT_TRUE(rig.plc.violations().empty()) << dump();
}

TEST_F(RecipeRoad, ARunAcrossMidnightEndsWithEveryLineBookedAsPoured) {
    rig.clock.set(QDateTime(QDate(2026, 3, 14), QTime(23, 57, 0)));
    startBothRuns();
    ASSERT_TRUE(runToTheEndOrStop()) << dump();
    EXPECT_EQ(rig.clock.now().date(), QDate(2026, 3, 15)) << "the run did not cross midnight";
    EXPECT_EQ(tables.machineStopped, 0) << dump();
    EXPECT_TRUE(rig.plc.violations().empty()) << dump();
    EXPECT_EQ(anomalyRecords(), 0);
    checkDoses();
    checkWeighBacks();
}

TEST_F(RecipeRoad, TwoStationsNeedingTheSameBottlesEachGetThemAndEveryBottleComesHome) {
    startBothRuns(false);
    for (auto [row, bottle] : lineBottles) ASSERT_LE(bottle, 3) << "row " << row;
    ASSERT_TRUE(runToTheEndOrStop()) << dump();
    EXPECT_EQ(tables.machineStopped, 0) << dump();
    EXPECT_TRUE(rig.plc.violations().empty()) << dump();
    EXPECT_EQ(anomalyRecords(), 0);
    ASSERT_EQ(archive.calls.size(), 2u) << dump();
    expectBookedAsPoured(true);
    checkWeighBacks();
}

// A bottle holding a gram: the flush on its arrival takes it all, its line
// gets nothing (too little liquid) and it goes back. Its weigh-back is what
// the simulated bottle holds less the weigh-in allowance, with the flushed
// gram taken off although no settled bottle weight came after the flush.
TEST_F(RecipeRoad, ABottleUsedUpByItsArrivalFlushIsWeighedBackEmpty) {
    startBothRuns();
    std::optional<SimBottle> b = gantry->removeBottle(3);
    ASSERT_TRUE(b);
    b->contentGrams = 1.0;
    gantry->putBottle(3, *b);
    bool wasOnHead = false;
    eachTick = [&] {
        operatorAnswers();
        wasOnHead = wasOnHead || gantry->whereIs(3) > 180;
    };
    rig.plc.setCharTimeNs(PlcSimulator::kCharNs19200_7E1);
    ASSERT_TRUE(runUntil([&] { return wasOnHead && gantry->whereIs(3) == 3 && machineIdle(); }, kMaxSeconds)) << dump();
    b = gantry->removeBottle(3);
    ASSERT_TRUE(b);
    gantry->putBottle(3, *b);
    EXPECT_LT(b->contentGrams, 0.01) << "the flush did not empty the bottle";
    const double v = leadingValue(store.settings.readText(settings::kWeighBackFile, 3).left(7));
    EXPECT_NEAR(v, b->contentGrams - kWeighInAllowance, 0.1) << dump();
}

}  // namespace
}  // namespace qv
