#include "tests/station/FullStation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace qv {
namespace {

using test::StationEndToEnd;

TEST_F(StationEndToEnd, TwoRecipesNeedingMoreBottlesThanHeadsAreDosedAndEveryBottleComesHome) {
    startBothRuns();
    ASSERT_TRUE(runToTheEnd()) << dump();
    EXPECT_EQ(zeroPromptsAnswered, 1);
    EXPECT_TRUE(rig.plc.violations().empty()) << dump();
    EXPECT_EQ(tables.machineStopped, 0) << dump();
    EXPECT_EQ(anomalyRecords(), 0);
    checkDoses();
    checkWeighBacks();
}

// One exchange in twenty with the PLC fails (no reply, late, cut short, bad
// checksum, garbage first). The runs still end; every line is within
// tolerance or was stopped with an anomaly on record; no line got more than
// its target, and every booking is what reached the cup.
TEST_F(StationEndToEnd, FivePercentOfTheExchangesFailingDoseNothingTwice) {
    startBothRuns();
    rig.plc.setRandomFaults(0.05, 18);
    ASSERT_TRUE(runToTheEnd()) << dump();
    EXPECT_GT(rig.plc.randomFaults(), 100);
    EXPECT_TRUE(rig.plc.violations().empty()) << dump();
    std::set<int> anomalous;
    int32_t count = anomalyRecords();
    for (int32_t n = 1; n <= count; ++n) {
        int32_t rec = n;
        store.anomalies.accessAnomalyLog(1, rec);
        anomalous.insert(store.anomalies.anomalyBuffer.bottle);
    }
    const auto intoCup = gramsIntoCups();
    ASSERT_EQ(archive.calls.size(), 2u) << dump();
    for (auto [row, target] : targets) {
        const int slot = (row - 1) / StationState::kLinesPerSlot + 1, n = (row - 1) % StationState::kLinesPerSlot + 1;
        const int bottle = lineBottles.at(row);
        const float got = archive.dispensed[{slot, n}];
        const double poured = intoCup.count({slot, bottle}) ? intoCup.at({slot, bottle}) : 0.0;
        SCOPED_TRACE("slot " + std::to_string(slot) + " line " + std::to_string(n) + " bottle " + std::to_string(bottle));
        if (std::fabs(got - target) > kTolerance + 0.001) {
            EXPECT_TRUE(anomalous.count(bottle)) << got << " of " << target;
        }
        EXPECT_LE(poured, target + kTolerance + 0.02);
        EXPECT_NEAR(poured, got, 0.02);
    }
}

}  // namespace
}  // namespace qv
