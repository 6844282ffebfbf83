// The simulator's gantry and rack laid out from the installed demo machine:
// the places the positions teach and the bottles the ingredient database
// and the water groups name, and nothing else.
#include "app/SimulatedMachine.h"

#include "platform/Clock.h"
#include "platform/Config.h"
#include "sim/DosingModels.h"
#include "sim/GantryModel.h"
#include "sim/PlcSimulator.h"
#include "sim/TurntableModel.h"
#include "sim/UnitModel.h"
#include "store/DemoInstall.h"
#include "store/MachineTables.h"
#include "store/SettingsRecordMap.h"
#include "store/Store.h"
#include "tests/support/TempRoot.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace qv {
namespace {

// Installs the demo data under a temporary root, builds simulator models from it and compares what
// they report with what the stored settings teach. The gantry test loads the settings into machine
// tables, lays the rack out from them and the ingredient store, then sets unit counts and asks
// what lies under a hand. The turntable test builds its model from the demo sources and reads the
// expected steps and cups back from the settings store. Both need the install to succeed before
// anything else is read.
class SimulatedMachine : public test::TempRoot {};

TEST_F(SimulatedMachine, TheRackHoldsTheDemoBottlesWhereTheGantryIsTaughtToFindThem) {
    FakeClock clock;
    Config config;
    Store store(root, clock, config);
    const QString sources = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../../data/demo"));
    ASSERT_TRUE(installDemoData(root, store, clock, sources));
    MachineTables t;
    store.loadMachineSettings(t);

    PlcSimulator sim;
    auto units = std::make_shared<UnitModel>(MachineProfile::ReferenceBuild);
    sim.addModel(units);
    const SimDosing dosing = addDosingModels(sim);
    const auto gantry = layOutSimulatedGantry(sim, units, dosing.liquid, t, store.ingredients, 800);

    // An occupied place returns a bottle of its own number; the places in the next loop must
    // return 0, which stands for empty.
    for (int b : {1, 2, 48, 68, 177, 178}) EXPECT_EQ(gantry->bottleAt(b), b) << b;
    for (int p : {69, 100, 176, 179, 180, 181, 185}) EXPECT_EQ(gantry->bottleAt(p), 0) << p;
    // The gantry over a taught place finds it there.
    units->setCount(unit::kX, t.positionX[95]);
    units->setCount(unit::kY, t.positionY[95]);
    // The counts were set directly, so no move had to be simulated; both axes must stand right
    // before the place is asked for.
    EXPECT_EQ(gantry->positionUnder(1), 95);
    // A hand at the travel height is up.
    units->setCount(unit::kZ, t.gantrySequence[5]);
    EXPECT_FALSE(gantry->handLow(1));
}

// The turntable steps the settings teach bring each cup under the place the
// simulator puts it.
TEST_F(SimulatedMachine, TheTurntablesStandAsTheCupPositionsTeach) {
    FakeClock clock;
    Config config;
    Store store(root, clock, config);
    const QString sources = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../../data/demo"));
    ASSERT_TRUE(installDemoData(root, store, clock, sources));
    const DemoMachine demo = readDemoMachine(sources);
    PlcSimulator sim;
    auto units = std::make_shared<UnitModel>(MachineProfile::ReferenceBuild);
    const SimDosing dosing = addDosingModels(sim);
    const auto table = addSimulatedTurntables(sim, units, dosing.liquid, &demo);
    using P = TurntableModel::Place;
    // One model answers for both stations: its calls take no station, so the records of station 1
    // and station 2 must teach the same steps.
    for (int station = 1; station <= 2; ++station)
        for (int k = 1; k <= 16; ++k) {
            // Column 0 goes with the first head, 1 with the second and 4 with the nozzle, as the
            // checks below pair them.
            const auto taught = [&](int column) {
                return store.settings.readValue(settings::kCupPositionFile, settings::cupPositionRecord(station, column, k), 6);
            };
            EXPECT_EQ(taught(0), table->stepsFor(k, P::FirstHead)) << station << " " << k;
            EXPECT_EQ(taught(1), table->stepsFor(k, P::SecondHead));
            EXPECT_EQ(taught(4), table->stepsFor(k, P::Nozzle));
            // The offsets 0 and 16 ask for the cups under the second head and the nozzle while cup
            // k is at the first head; 32 and 48 ask for those under the first head and the nozzle
            // while k is at the second. Station 2 passes 64, past these four.
            const auto cupUnder = [&](int head) {
                return int(store.settings.readValue(settings::kCupGeometryFile,
                                                    settings::cupGeometryRecord(k, head, (station - 1) * 64), 3));
            };
            // The step count that brings cup k to one place is fed back in to find which cup then
            // stands at another.
            EXPECT_EQ(cupUnder(0), table->slotAt(table->stepsFor(k, P::FirstHead), P::SecondHead));
            EXPECT_EQ(cupUnder(16), table->slotAt(table->stepsFor(k, P::FirstHead), P::Nozzle));
            EXPECT_EQ(cupUnder(32), table->slotAt(table->stepsFor(k, P::SecondHead), P::FirstHead));
            EXPECT_EQ(cupUnder(48), table->slotAt(table->stepsFor(k, P::SecondHead), P::Nozzle));
        }
}

}  // namespace
}  // namespace qv
