#include "tests/station/SequencerRig.h"

#include "machine/RegisterMap.h"
#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

using test::SequencerRig;

class SequencerEndToEnd : public SequencerRig, public ::testing::WithParamInterface<int> {};

// A recipe of a dye, an auxiliary, a line of a bottle that the supervisor
// would set on the other head once the auxiliary is done, and valve water,
// in cup 3 of the station: dosed to the end of the run, the simulated cup
// holding what the job table booked.
TEST_P(SequencerEndToEnd, DosesARecipeIntoItsCupAndEndsTheRun) {
    const int s = GetParam();
    const int o = (s - 1) * 16, h1 = (s - 1) * 2 + 1, h2 = h1 + 1;
    QV09E& e = startStation();
    const int cupSlot = o + 3;
    queue(cupSlot, 40.0f);
    line(cupSlot, 1, 21, 2.5f, 1, "RED");
    line(cupSlot, 2, 22, 12.0f, 2, "SALT");
    line(cupSlot, 3, 23, 5.0f, 1, "BLUE");
    putBottle(h1, 21);
    putBottle(h2, 22);
    startRun(s, 1, 3);

    // The supervisor's part: bottle 22 off its head once its line is done, 23 on.
    bool swapped = false;
    double drop22 = 0;
    eachTick = [&] {
        if (!swapped && dispensed(cupSlot, 2) > 0 && state(s) == 2) {
            drop22 = 500 - bottleContent(h2);
            takeBottle(h2);
            swapped = true;
        } else if (swapped && e.state.channelBottle[h2] == 0 && e.state.channelSeenBottle[h2] == 0) {
            putBottle(h2, 23);
        }
    };
    ASSERT_TRUE(runUntil([&] { return state(s) == 0; }, 600)) << "state " << state(s);

    const float targets[] = {2.5f, 12.0f, 5.0f};
    double booked = 0;
    for (int n = 1; n <= 3; ++n) {
        EXPECT_NEAR(dispensed(cupSlot, n), targets[n - 1], kTolerance + 0.001) << "line " << n;
        booked += dispensed(cupSlot, n);
    }
    // What the job table booked is what left each bottle and reached the cup.
    EXPECT_NEAR(500 - bottleContent(h1), dispensed(cupSlot, 1), 0.02);
    EXPECT_NEAR(drop22, dispensed(cupSlot, 2), 0.02);
    EXPECT_NEAR(500 - bottleContent(h2), dispensed(cupSlot, 3), 0.02);
    EXPECT_FLOAT_EQ(e.state.slotWaterDosed[cupSlot], 40.0f);
    EXPECT_NEAR(table->lastWaterSeconds(s), 40.0 / kFlow, 0.01);
    EXPECT_NEAR(table->cupGrams(cupSlot), booked + 40.0, 0.1);
    EXPECT_EQ(table->waterSpilled(s), 0);
    for (int k = 1; k <= 32; ++k) {
        if (k != cupSlot) EXPECT_EQ(table->cupGrams(k), 0) << "cup " << k;
    }
    EXPECT_TRUE(rig.plc.violations().empty()) << rig.plc.violations().front().toStdString();
    // Every dose within tolerance: nothing for the anomaly log; the bottles'
    // bookings are the grams taken from them.
    EXPECT_EQ(anomalyRecords(), 0);
    EXPECT_NEAR(e.state.channelWeights[h1 + 4], dispensed(cupSlot, 1), 0.001);
    EXPECT_NEAR(e.state.channelWeights[h2 + 4], dispensed(cupSlot, 3), 0.001);
    EXPECT_EQ(archived, std::vector<int>{cupSlot});
    // The end-of-run triple and the run word.
    const int tc = (s - 1) * 3;
    EXPECT_EQ(tables.plcTripleRequests[tc + 1], 6);
    EXPECT_EQ(tables.plcTripleRequests[tc + 2], 1);
    EXPECT_EQ(tables.plcTripleRequests[tc + 3], 1);
    EXPECT_EQ(tables.plcAuxMailbox[s], 0);
    EXPECT_TRUE(e.Command1[s == 1 ? 1 : 4].enabled());
    EXPECT_FALSE(e.Command1[s == 1 ? 2 : 5].enabled());
}

INSTANTIATE_TEST_SUITE_P(Stations, SequencerEndToEnd, ::testing::Values(1, 2));

}  // namespace
}  // namespace qv
