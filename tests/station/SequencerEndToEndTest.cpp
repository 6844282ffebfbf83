#include "tests/station/SequencerRig.h"

#include "plc/RegisterMap.h"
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
    realJobTable = true;
    QV09E& e = startStation();
    const int cupSlot = o + 3;
    // Station 2 maps the database's bottles to its own.
    for (auto [from, to] : {std::pair{1, 21}, {2, 22}, {3, 23}}) tables.station2BottleMap[from] = int16_t(s == 2 ? to : 0);
    const int16_t b = s == 2 ? 0 : 20;
    ingredients({{"RED", "D", "%", 1.0f, int16_t(b + 1)}, {"SALT", "A", "g/l", 10.0f, int16_t(b + 2)},
                 {"BLUE", "D", "%", 2.0f, int16_t(b + 3)}});
    loadRecipe(int16_t(cupSlot), 1234, test::Recipe{"R-7", {{"RED", "0.25"}, {"SALT", "2.4"}, {"BLUE", "1.0"}}, "10", "60"});
    const float targets[] = {target(cupSlot, 1), target(cupSlot, 2), target(cupSlot, 3)};
    for (int n = 1; n <= 3; ++n) ASSERT_GT(target(cupSlot, n), 1.0f) << "line " << n;
    EXPECT_EQ(e.state.slotLineBottle[StationState::lineRow(cupSlot, 1)], 21);
    EXPECT_EQ(e.state.slotLineBottle[StationState::lineRow(cupSlot, 3)], 23);
    const float water = e.state.slotWaterTarget[cupSlot];
    ASSERT_GT(water, 20.0f);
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
    // The slot handed to archiving, with the rows as they were booked.
    ASSERT_EQ(archive.calls.size(), 1u);
    EXPECT_EQ(archive.calls[0], (std::pair<int16_t, int16_t>{1234, int16_t(cupSlot)}));
    EXPECT_EQ(e.state.queueSlotPosition[cupSlot], 0);
    auto dispensed = [&](int slot, int n) { return archive.dispensed[{slot, n}]; };
    EXPECT_FLOAT_EQ(archive.water[cupSlot], water);

    double booked = 0;
    for (int n = 1; n <= 3; ++n) {
        EXPECT_NEAR(dispensed(cupSlot, n), targets[n - 1], kTolerance + 0.001) << "line " << n;
        booked += dispensed(cupSlot, n);
    }
    // What the job table booked is what left each bottle and reached the cup.
    EXPECT_NEAR(500 - bottleContent(h1), dispensed(cupSlot, 1), 0.02);
    EXPECT_NEAR(drop22, dispensed(cupSlot, 2), 0.02);
    EXPECT_NEAR(500 - bottleContent(h2), dispensed(cupSlot, 3), 0.02);
    // The valve water: remaining / flow, all of it in the cup.
    EXPECT_NEAR(table->lastWaterSeconds(s), water / kFlow, 0.01);
    EXPECT_NEAR(table->cupGrams(cupSlot), booked + water, 0.1);
    EXPECT_NEAR(table->cupWater(cupSlot), archive.water[cupSlot], 0.06);
    EXPECT_EQ(table->waterSpilled(s), 0);
    for (int k = 1; k <= 32; ++k) {
        if (k != cupSlot) {
            EXPECT_EQ(table->cupGrams(k), 0) << "cup " << k;
        }
    }
    EXPECT_TRUE(rig.plc.violations().empty()) << rig.plc.violations().front().toStdString();
    // Every dose within tolerance: nothing for the anomaly log; the bottles'
    // bookings are the grams taken from them.
    EXPECT_EQ(anomalyRecords(), 0);
    EXPECT_NEAR(e.state.channelWeights[h1 + 4], dispensed(cupSlot, 1), 0.001);
    EXPECT_NEAR(e.state.channelWeights[h2 + 4], dispensed(cupSlot, 3), 0.001);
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
