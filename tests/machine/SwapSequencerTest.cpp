/*
 * Runs two-handed bottle swaps on a simulated six-unit gantry and checks the outcome in the gantry
 * model. A test puts bottles in their places, writes a request into the cells of `swapSequence`
 * and lets the rig run until a condition holds or the time is up. The request and its progress
 * share that array: cell 1 holds the current step, and 0 there means the swap has ended. The
 * checks then compare the bottles' final places and, for full swaps, the order of the picks and
 * placements.
 */
#include "tests/machine/GantryRig.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using Kind = GantryModel::Transfer::Kind;
using T = GantryModel::Transfer;

std::string violationsText(const std::vector<QString>& v) {
    std::string s;
    for (const auto& q : v) s += q.toStdString() + "\n";
    return s;
}

struct SwapRig : GantryRig {
    SwapRig() : GantryRig(MachineProfile::SixUnits) {}
    // Cell 1 is written last because 1 there starts the swap, which takes its operands from cells
    // 11 to 17. A `second` of 0 asks for no second head.
    void request(float side, float newBottle, float channel, float carryBack, float back, float second = 0,
                 float secondBack = 0) {
        auto& s = t.swapSequence;
        s[11] = side;
        s[12] = newBottle;
        s[13] = channel;
        s[14] = carryBack;
        s[15] = back;
        s[16] = second;
        s[17] = secondBack;
        s[1] = 1;
    }
    // The swap's own step is not enough: the gantry sequence and the units must have finished too,
    // or the checks could look at a machine still in motion.
    bool runSwap(double seconds = 300) {
        return run([&] { return t.swapSequence[1] == 0 && t.gantrySequence[1] == 0 && allIdle(); }, seconds);
    }
};

TEST(SwapSequencer, TheSecondHandBringsTheNewBottleAndTheFirstTakesTheOldOneBack) {
    SwapRig g;
    g.gantry.putBottle(25, GantryRig::bottle(25));
    g.gantry.putBottle(183, GantryRig::bottle(99));
    g.t.stationZeroRequests[3] = 0.5f;  // the head's balance is being zeroed
    // Channel 3 is the head at place 180 + 3 = 183. Side 2 makes hand 2 fetch bottle 25, which
    // leaves hand 1 free to lift bottle 99 off the head.
    g.request(2, 25, 3, 1, 40);
    ASSERT_TRUE(g.run([&] { return g.t.swapSequence[1] == 3 && g.t.gantrySequence[1] == 0 && g.allIdle(); }, 120));
    // The condition is never true, so this spends the full 5 s, showing that step 3 holds and was
    // not just caught in passing.
    g.run([] { return false; }, 5);
    // Both picks are done; the set-down waits for the zero request.
    EXPECT_EQ(g.t.swapSequence[1], 3);
    EXPECT_EQ(g.gantry.bottleInHand(2), 25);
    EXPECT_EQ(g.gantry.bottleInHand(1), 99);
    g.t.stationZeroRequests[3] = 0;
    ASSERT_TRUE(g.runSwap());
    // Step 4 is missing because no second head was requested; the next test goes through it.
    EXPECT_EQ(stepsText(g.swapSteps), "1,2,3,5,6,0");
    EXPECT_EQ(g.gantry.bottleAt(183), 25);
    ASSERT_NE(g.liquid->bottleOn(3), nullptr);
    EXPECT_EQ(g.liquid->bottleOn(3)->number, 25);
    EXPECT_EQ(g.gantry.bottleAt(40), 99);
    EXPECT_EQ(g.gantry.bottleAt(25), 0);
    // Each entry reads kind, hand, place, bottle. The old bottle must leave 183 before the new one
    // is set down there.
    EXPECT_EQ(g.gantry.transfers(), (std::vector<T>{{Kind::Pick, 2, 25, 25},
                                                    {Kind::Pick, 1, 183, 99},
                                                    {Kind::Place, 2, 183, 25},
                                                    {Kind::Place, 1, 40, 99}}));
    EXPECT_TRUE(g.violations().empty()) << violationsText(g.violations());
    for (int k : {11, 12, 13, 14, 15, 16, 21, 22, 23, 24, 25, 26}) EXPECT_EQ(g.t.gantrySequence[k], 0) << k;
}

TEST(SwapSequencer, TakesTheBottleOfASecondHeadBackInTheSameRun) {
    SwapRig g;
    g.gantry.putBottle(25, GantryRig::bottle(25));
    g.gantry.putBottle(183, GantryRig::bottle(99));
    g.gantry.putBottle(184, GantryRig::bottle(98));
    // Hand 1 is empty again once bottle 25 stands on 183, so it can clear the second head, 184,
    // and put bottle 98 at 77 while hand 2 still holds 99.
    g.request(1, 25, 3, 1, 40, 4, 77);
    ASSERT_TRUE(g.runSwap());
    EXPECT_EQ(stepsText(g.swapSteps), "1,2,3,4,5,6,0");
    EXPECT_EQ(g.gantry.bottleAt(183), 25);
    EXPECT_EQ(g.gantry.bottleAt(184), 0);
    EXPECT_EQ(g.liquid->bottleOn(4), nullptr);
    EXPECT_EQ(g.gantry.bottleAt(40), 99);
    EXPECT_EQ(g.gantry.bottleAt(77), 98);
    EXPECT_EQ(g.gantry.transfers(), (std::vector<T>{{Kind::Pick, 1, 25, 25},
                                                    {Kind::Pick, 2, 183, 99},
                                                    {Kind::Place, 1, 183, 25},
                                                    {Kind::Pick, 1, 184, 98},
                                                    {Kind::Place, 1, 77, 98},
                                                    {Kind::Place, 2, 40, 99}}));
    EXPECT_TRUE(g.violations().empty()) << violationsText(g.violations());
}

TEST(SwapSequencer, WithoutReturnsTheLastRunEndsAtOnce) {
    SwapRig g;
    g.gantry.putBottle(25, GantryRig::bottle(25));
    g.gantry.putBottle(183, GantryRig::bottle(99));
    g.request(1, 25, 3, 0, 0, 0, 0);
    ASSERT_TRUE(g.runSwap());
    EXPECT_EQ(g.gantry.bottleAt(183), 25);
    EXPECT_EQ(g.gantry.bottleInHand(2), 99);  // kept in the hand: no return was asked for
    EXPECT_TRUE(g.violations().empty()) << violationsText(g.violations());
}

// Cells naming positions or channels out of range are refused: nothing moves.
struct BadCells {
    // Each case spoils a single cell and keeps the others valid, so a refusal can be traced to
    // that cell.
    const char* name;
    float newBottle, channel, carryBack, back, second, secondBack;
};
void PrintTo(const BadCells& c, std::ostream* os) { *os << c.name; }

class SwapRefused : public ::testing::TestWithParam<BadCells> {};

TEST_P(SwapRefused, EndsWithoutStartingTheGantry) {
    const auto& c = GetParam();
    SwapRig g;
    g.request(1, c.newBottle, c.channel, c.carryBack, c.back, c.second, c.secondBack);
    // Taken before the run, so that the check below covers whatever units 3 to 6 are sent during
    // the 3 s.
    const size_t mark = g.mark();
    g.run([] { return false; }, 3);
    EXPECT_EQ(g.t.swapSequence[1], 0);
    EXPECT_EQ(g.t.gantrySequence[1], 0);
    for (int u = 3; u <= 6; ++u) EXPECT_TRUE(g.blocks(u, mark).empty()) << u;
}

INSTANTIATE_TEST_SUITE_P(Cases, SwapRefused,
                         ::testing::Values(BadCells{"positionAbove190", 191, 3, 1, 40, 0, 0},
                                           BadCells{"negativePosition", -1, 3, 1, 40, 0, 0},
                                           BadCells{"channel0", 25, 0, 1, 40, 0, 0},
                                           BadCells{"channel5", 25, 5, 1, 40, 0, 0},
                                           BadCells{"returnPosition", 25, 3, 1, 400, 0, 0},
                                           BadCells{"secondChannel", 25, 3, 1, 40, 7, 77},
                                           BadCells{"negativeSecondChannel", 25, 3, 1, 40, -2, 77},
                                           BadCells{"secondReturn", 25, 3, 1, 40, 4, 191}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SwapSequencer, WaitsForTheGantryAndEndsWhenTheMachineStops) {
    SwapRig g;
    // A gantry sequence already at step 20 counts as busy: the swap has to stay at step 1 and
    // leave the gantry's step alone.
    g.t.gantrySequence[1] = 20;
    g.t.gantrySequence[9] = 1;
    g.request(1, 25, 3, 1, 40);
    g.run([] { return false; }, 2);
    EXPECT_EQ(g.t.swapSequence[1], 1);
    EXPECT_EQ(g.t.gantrySequence[1], 20);
    g.t.machineStopped = 1;
    // Called directly instead of through the rig's run: a single pass with the machine stopped
    // must drop the waiting swap.
    g.seq.swap.pswapzx();
    EXPECT_EQ(g.t.swapSequence[1], 0);
}

}  // namespace
}  // namespace qv::test
