/*
 * Drives a simulated gantry with move blocks like those a controller writes, then checks where the
 * bottles end up and which missteps are reported. The fixture puts unit, liquid and gantry models
 * on one PLC simulator and one clock; moveTo writes a block and steps time until the unit stands,
 * and pickAt and placeAt chain such moves. A test puts bottles down, runs moves and then asks the
 * models and the violation list. The order of moves matters: X travels with the hand up, and a low
 * hand may slide just a short way in Y.
 */
#include "plc/RegisterMap.h"
#include "sim/GantryModel.h"
#include "sim/LiquidModel.h"
#include "sim/PlcSimulator.h"
#include "sim/UnitModel.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <memory>

namespace qv {
namespace {

constexpr qint64 kSecond = 1'000'000'000;
// The up band set in the constructor ends at 2000, so a hand at kUp = 1500 counts as up and one at
// kDown = 6000 as low.
constexpr double kApproach = 300, kOffset = -400, kUp = 1500, kDown = 6000;

// The gantry driven by move blocks as the controller would send them.
// Place 1 at (1000, 3000), place 2 at (1000, 3700), head 183 at (8000, 1500).
class GantryBottles : public ::testing::Test {
public:
    explicit GantryBottles(MachineProfile p = MachineProfile::ReferenceBuild)
        : units(std::make_shared<UnitModel>(p)), liquid(std::make_shared<LiquidModel>()),
          gantry(plc, units, liquid) {
        plc.addModel(units);
        plc.advanceTo(now);
        units->setHandBands(2000, 2000);
        for (int u = 3; u <= 6; ++u) {
            // The end stops lie well outside the travel of 20000. A move to 21000 therefore still
            // runs and is reported as beyond the travel, not stopped at an end.
            units->setEnds(u, -3000, 30000);
            gantry.setTravel(u, 20000);
        }
        gantry.setApproach(kApproach);
        gantry.setSecondHandOffset(kOffset);
        gantry.setHandUnits(5, p == MachineProfile::SixUnits ? 6 : 5);
        gantry.setPlace(1, 1000, 3000);
        gantry.setPlace(2, 1000, 3700);
        gantry.setPlace(183, 8000, 1500);
        units->setPosition(3, 2000);
        units->setPosition(4, 500);
        units->setPosition(5, kUp);
        units->setPosition(6, kUp);
    }

    // Moves unit u to `to` and waits until it stands.
    void moveTo(int u, double to) {
        const double from = units->count(u);
        if (to == from) return;
        const int32_t dir = to > from ? 1 : 2;
        // The block holds direction (1 towards larger counts, 2 towards smaller), speed, distance
        // without sign, and ramp time in hundredths of a second. Going from 2000 to 2700 writes
        // {1, 3000, 700, 200}.
        units->onWrite(plc, reg::unitMoveBlock(u), {dir, 3000, int32_t(std::lround(std::fabs(to - from))), 200});
        while (units->moving(u)) {
            now += kSecond / 100;
            plc.advanceTo(now);
        }
        // Four zeros take the finished block back before the next move is written.
        units->onWrite(plc, reg::unitMoveBlock(u), {0, 0, 0, 0});
    }
    // A pick as the gantry sequence does it, with hand 1.
    void pickAt(double x, double y) {
        // X and the long Y move come first, while the hand is up. It goes down 300 short of the
        // bottle, slides in and lifts: for place 1 Y runs to 2700, then to 3000.
        moveTo(4, x);
        moveTo(3, y - kApproach);
        moveTo(5, kDown);
        moveTo(3, y);
        moveTo(5, kUp);
    }
    // The reverse of pickAt: the hand comes down right on the place, and the slide back by
    // kApproach frees it from the bottle before it rises.
    void placeAt(double x, double y) {
        moveTo(4, x);
        moveTo(3, y);
        moveTo(5, kDown);
        moveTo(3, y - kApproach);
        moveTo(5, kUp);
    }
    static SimBottle bottle(int n) {
        SimBottle b;
        b.number = n;
        return b;
    }
    std::string violations() const {
        std::string s;
        for (const auto& v : plc.violations()) s += v.toStdString() + "\n";
        return s;
    }

    qint64 now = 1000 * kSecond;
    PlcSimulator plc;
    std::shared_ptr<UnitModel> units;
    std::shared_ptr<LiquidModel> liquid;
    // Built from plc, units and liquid, so it has to stay declared after them; members are
    // initialised in the order of declaration.
    GantryModel gantry;
};

TEST_F(GantryBottles, APickAndAPlaceCarryTheBottleOntoTheHeadsBalance) {
    gantry.putBottle(1, bottle(25));
    pickAt(1000, 3000);
    EXPECT_EQ(gantry.bottleInHand(1), 25);
    EXPECT_EQ(gantry.bottleAt(1), 0);
    // A bottle in a hand stands at no place, which whereIs gives as -1, while bottleAt gives 0 for
    // an empty place.
    EXPECT_EQ(gantry.whereIs(25), -1);
    placeAt(8000, 1500);
    EXPECT_EQ(gantry.bottleAt(183), 25);
    // Place 183 is head 3 to the liquid model, so setting a bottle down there must also load that
    // head.
    ASSERT_NE(liquid->bottleOn(3), nullptr);
    EXPECT_EQ(liquid->bottleOn(3)->number, 25);
    EXPECT_EQ(gantry.whereIs(25), 183);
    EXPECT_EQ(violations(), "");
}

TEST_F(GantryBottles, APickFromAHeadTakesTheBottleOffItsBalance) {
    gantry.putBottle(183, bottle(7));
    pickAt(8000, 1500);
    EXPECT_EQ(gantry.bottleInHand(1), 7);
    EXPECT_EQ(liquid->bottleOn(3), nullptr);
    EXPECT_EQ(violations(), "");
}

struct Misstep {
    const char* name;
    std::function<void(GantryBottles&)> run;
    const char* violation;  // a part of the report; "" = none
};
void PrintTo(const Misstep& c, std::ostream* os) { *os << c.name; }

class GantryViolations : public GantryBottles, public ::testing::WithParamInterface<Misstep> {};

TEST_P(GantryViolations, AreReported) {
    GetParam().run(*this);
    const std::string v = violations();
    // Every string contains "", so a search could not fail for a case that expects silence; the
    // report has to be compared as a whole.
    if (*GetParam().violation == 0)
        EXPECT_EQ(v, "");
    else
        EXPECT_NE(v.find(GetParam().violation), std::string::npos) << v;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GantryViolations,
    ::testing::Values(
        Misstep{"xWhileLow",
                [](GantryBottles& g) {
                    g.moveTo(5, kDown);
                    g.moveTo(4, 2000);
                },
                "unit 4 moves"},
        Misstep{"yFarWhileLow",
                [](GantryBottles& g) {
                    g.moveTo(5, kDown);
                    // Y starts at 2000, so this is a slide of 1000 with the hand low. The next
                    // case slides 300, the length of kApproach, and passes.
                    g.moveTo(3, 3000);
                },
                "unit 3 moves 1000"},
        Misstep{"ySlideWhileLow",
                [](GantryBottles& g) {
                    g.moveTo(5, kDown);
                    g.moveTo(3, 2300);
                },
                ""},
        Misstep{"xWithTheHandUp", [](GantryBottles& g) { g.moveTo(4, 9000); }, ""},
        Misstep{"pickFromEmpty",
                [](GantryBottles& g) {
                    // The moves of pickAt(1000, 3000), but with no bottle put on place 1
                    // beforehand.
                    auto& v = g;
                    v.moveTo(4, 1000);
                    v.moveTo(3, 2700);
                    v.moveTo(5, kDown);
                    v.moveTo(3, 3000);
                    v.moveTo(5, kUp);
                },
                "picks at position 1, which is empty"},
        Misstep{"placeOntoOccupied",
                [](GantryBottles& g) {
                    auto& v = g;
                    v.gantry.putBottle(1, GantryBottles::bottle(5));
                    v.gantry.putBottle(2, GantryBottles::bottle(6));
                    v.moveTo(4, 1000);
                    v.moveTo(3, 2700);
                    v.moveTo(5, kDown);
                    v.moveTo(3, 3000);
                    v.moveTo(5, kUp);
                    v.moveTo(3, 3700);
                    // Lowering is enough for the report: hand 1 still holds bottle 5 over place 2,
                    // and no slide back follows.
                    v.moveTo(5, kDown);
                },
                "sets bottle 5 on position 2, which holds bottle 6"},
        Misstep{"beyondTravel", [](GantryBottles& g) { g.moveTo(4, 21000); },
                "beyond its travel"}),
    [](const auto& info) { return std::string(info.param.name); });

// Five units: both hands hang on unit 5; hand 2 stands 400 towards smaller X.
TEST_F(GantryBottles, OnFiveUnitsTheSecondHandPicksWhereItStands) {
    gantry.putBottle(2, bottle(40));
    // Hand 2 stands at the X of unit 4 plus kOffset, so unit 4 goes to 1400 to bring it over place
    // 2 at 1000. Hand 1 goes down as well, at X 1400 where there is no place, and must stay empty
    // without a report.
    moveTo(4, 1000 - kOffset);
    moveTo(3, 3700 - kApproach);
    moveTo(5, kDown);
    moveTo(3, 3700);
    moveTo(5, kUp);
    EXPECT_EQ(gantry.bottleInHand(2), 40);
    EXPECT_EQ(gantry.bottleInHand(1), 0);
    EXPECT_EQ(gantry.positionUnder(2), 2);
    EXPECT_EQ(gantry.positionUnder(1), 0);
    EXPECT_EQ(violations(), "");
}

}  // namespace
}  // namespace qv
