/*
 * Drives the complete controller on a simulated six-unit machine and checks that bottles end up
 * where the sequences were told to put them. Each test puts a bottle into the gantry model, writes
 * positions and a start step into the sequence cells, then runs until idle() sees no unit state
 * and no gantry or swap step left. The gantry model and the liquid model must agree afterwards:
 * head h is gantry position 180 + h, so 183 and liquid head 3 are the same spot.
 */
#include "tests/machine/GantryDosingRig.h"
#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using Kind = GantryModel::Transfer::Kind;
using T = GantryModel::Transfer;

// The whole controller (unit motion, sequences, balances and dosing) on the
// simulated machine: six units, coordinated hands, the gantry carrying bottles
// whose weight the head balances read.
class GantryEndToEnd : public TempRoot {
protected:
    GantryEndToEnd() : m(root, MachineProfile::SixUnits), rig(m.rig), units(m.units), gantry(m.gantry) {
        // Head 3 is free and its balance weighs what stands on it.
        rig.sim.liquid->takeBottle(3);
        rig.sim.liquid->setWeighsBottle(3, true);
        rig.sim.liquid->setWeighsBottle(4, true);
    }

    // Hand 1 takes its source from cells 11 to 13 and its destination from 14 to 16; zeros in 21
    // to 26 leave hand 2 without work. The nonzero step in cell 1 also keeps idle() false until
    // the sequence has run.
    void carry(int from, int to) {
        auto& g = rig.t.gantrySequence;
        g[11] = float(rig.t.positionX[from]);
        g[12] = float(rig.t.positionY[from]);
        g[13] = float(rig.t.positionZ1[from]);
        g[14] = float(rig.t.positionX[to]);
        g[15] = float(rig.t.positionY[to]);
        g[16] = float(rig.t.positionZ1[to]);
        for (int k = 21; k <= 26; ++k) g[k] = 0;
        g[4] = 31;
        g[1] = 5;
    }
    bool idle() { return m.idle(); }
    std::string violations() const { return m.violations(); }

    GantryDosingRig m;
    DosingRig& rig;
    std::shared_ptr<UnitModel>& units;
    GantryModel& gantry;
};

TEST_F(GantryEndToEnd, CarriesBottle25ToHead183AndBack) {
    SimBottle b;
    b.number = 25;
    gantry.putBottle(25, b);
    // Taken while head 3 is free, so the later difference shows only the added load.
    const float empty = rig.reading(3);

    carry(25, 183);
    ASSERT_TRUE(rig.runUntil([&] { return idle(); }, 120));
    // Being idle is no proof of success, since a machine stop also clears the gantry step; hence
    // the stop reason in the message.
    ASSERT_EQ(gantry.bottleAt(183), 25) << "stopped " << rig.t.machineStopped << " reason " << rig.t.stopReason
                                        << " transfers " << gantry.transfers().size() << " X " << units->count(4)
                                        << " Y " << units->count(3) << " " << violations();
    EXPECT_EQ(rig.sim.liquid->bottleOn(3)->number, 25);
    rig.runFor(3.0);  // the balance settles on the new load
    EXPECT_GT(rig.reading(3) - empty, 600.0f);

    carry(183, 25);
    ASSERT_TRUE(rig.runUntil([&] { return idle(); }, 120));
    EXPECT_EQ(gantry.bottleAt(25), 25);
    EXPECT_EQ(gantry.bottleAt(183), 0);
    EXPECT_EQ(rig.sim.liquid->bottleOn(3), nullptr);
    EXPECT_EQ(gantry.transfers(), (std::vector<T>{{Kind::Pick, 1, 25, 25},
                                                  {Kind::Place, 1, 183, 25},
                                                  {Kind::Pick, 1, 183, 25},
                                                  {Kind::Place, 1, 25, 25}}));
    EXPECT_EQ(violations(), "");
    EXPECT_EQ(rig.t.machineStopped, 0);
    EXPECT_TRUE(m.alert.shown().empty());
}

TEST_F(GantryEndToEnd, SwapsTheBottleOnAHeadDirectly) {
    SimBottle b;
    b.number = 25;
    gantry.putBottle(25, b);
    // Head 4 holds bottle 4 (from the dosing rig); it goes to place 60.
    auto& s = rig.t.swapSequence;
    s[11] = 1;
    s[12] = 25;
    s[13] = 4;
    s[14] = 4;
    s[15] = 60;
    s[16] = 0;
    s[17] = 0;
    // Set after its parameters, cell 1 makes idle() false before the wait begins.
    s[1] = 1;
    ASSERT_TRUE(rig.runUntil([&] { return idle(); }, 300));
    EXPECT_EQ(gantry.bottleAt(184), 25);
    EXPECT_EQ(rig.sim.liquid->bottleOn(4)->number, 25);
    EXPECT_EQ(gantry.bottleAt(60), 4);
    EXPECT_EQ(gantry.bottleAt(25), 0);
    EXPECT_EQ(violations(), "");
    EXPECT_EQ(rig.t.machineStopped, 0);
}

}  // namespace
}  // namespace qv::test
