/*
 * Turns machine settings into a laid-out simulated machine: turntables with cups, water valve
 * flows, hands, taught places and bottles in the rack. The models share the units and the liquid
 * through shared pointers, so a movement or a pour in one is seen by the others. The turntables
 * come first, then the valve calibration and the gantry, both of which read MachineTables and need
 * it loaded. A calibration that gives no usable flow leaves a default in place instead of failing.
 */
#include "app/SimulatedMachine.h"

#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/DataRoot.h"
#include "platform/Logging.h"
#include "sim/GantryModel.h"
#include "sim/LiquidModel.h"
#include "sim/MachineProfile.h"
#include "sim/PlcSimulator.h"
#include "sim/RandomFaults.h"
#include "sim/TurntableModel.h"
#include "sim/UnitModel.h"
#include "store/DemoInstall.h"
#include "store/IngredientDatabase.h"
#include "store/MachineTables.h"
#include "store/SequenceCells.h"
#include "store/Store.h"

#include <cmath>
#include <exception>

namespace qv {

namespace {
// A hand at the travel height must count as up, clear of the bottles.
constexpr double kHandUpMargin = 500;
constexpr int kCupPlaces = 32;
}  // namespace

std::shared_ptr<TurntableModel> addSimulatedTurntables(PlcSimulator& sim, std::shared_ptr<UnitModel> units,
                                                       std::shared_ptr<LiquidModel> liquid, const DemoMachine* demo) {
    TurntableModel::Geometry g;
    if (demo) {
        g.stepsPerSlot = demo->stepsPerCup;
        g.head2Offset = demo->secondHeadOffset;
        g.nozzleOffset = demo->nozzleOffset;
    }
    auto table = std::make_shared<TurntableModel>(std::move(units), std::move(liquid), g);
    for (int k = 1; k <= kCupPlaces; ++k) table->setCup(k, SimCup{k, 60.0, 0.0});
    sim.addModel(table);
    return table;
}

void calibrateSimulatedWaterValves(TurntableModel& turntables, const MachineTables& t) {
    for (int s = 1; s <= 2; ++s) {
        // Each valve has a row of six cells counted from 0. Station 1 is valve 9, so its row
        // starts at 48, with the seconds in cell 49 and the grams in cell 50; station 2 reads
        // cells 55 and 56.
        const int row = (8 + s - 1) * 6;
        const double seconds = t.valveCalibration[row + 1], grams = t.valveCalibration[row + 2];
        const double flow = grams / seconds;
        // An empty row gives 0/0, and zero seconds give infinity; both fail the finite test. With
        // 30 g in 10 s the flow is 3 g/s.
        if (!(std::isfinite(flow) && flow > 0)) {
            qCWarning(lcApp) << "simulator: water valve" << 8 + s << "keeps" << turntables.waterFlow(s)
                             << "g/s: its calibration gives none";
            continue;
        }
        turntables.setWaterFlow(s, flow);
        qCInfo(lcApp) << "simulator: water valve" << 8 + s << "pours" << flow << "g/s";
    }
}

double simulatedBottleFlow(const MachineTables& t, int bottle) {
    // A bottle number outside 1 to 190 becomes a flow of 0, which takes the same way out as an
    // unusable calibration: the default flow of SimBottle.
    const double flow = bottle >= 1 && bottle <= 190 ? double(t.bottleCalGrams[bottle]) / t.bottleCalSeconds[bottle] : 0.0;
    return std::isfinite(flow) && flow > 0 ? flow : SimBottle{}.flowGramsPerSecond;
}

std::unique_ptr<GantryModel> layOutSimulatedGantry(PlcSimulator& sim, std::shared_ptr<UnitModel> units,
                                                   std::shared_ptr<LiquidModel> liquid, const MachineTables& t,
                                                   IngredientDatabase& ingredients, double bottleGrams) {
    auto gantry = std::make_unique<GantryModel>(sim, units, liquid);
    gantry->setApproach(std::abs(double(t.gantrySequence[gantry::kApproachY])));
    gantry->setSecondHandOffset(double(t.gantrySequence[gantry::kSecondHandOffsetX]));
    // A machine with six units has a second vertical unit for the second hand; with any other
    // count both hands share kZ.
    gantry->setHandUnits(unit::kZ, t.unitCount == 6 ? unit::kZ2 : unit::kZ);
    const double travelHeight = double(t.gantrySequence[gantry::kTravelHeight]);
    // The limit lies above the travel height, so a hand resting exactly there still counts as up.
    // A height of 2000 gives a limit of 2500.
    units->setHandBands(travelHeight + kHandUpMargin, travelHeight + kHandUpMargin);
    // A balance set to weigh by loss carries its head's bottle.
    for (int h = 1; h <= LiquidModel::kHeads; ++h) liquid->setWeighsBottle(h, t.balanceSignFlags[h] == 1);
    for (int u = unit::kY; u <= unit::kZ2; ++u) gantry->setTravel(u, t.unitBlocks[rowBase(u, unit::kRowLength) + unit::kMaxTravel]);
    int places = 0;
    for (int p = 1; p <= GantryModel::kCalibrationCup; ++p) {
        // Both coordinates at zero mark a place that was not taught. A place with just one of them
        // at zero is still set.
        if (t.positionX[p] == 0 && t.positionY[p] == 0) continue;
        gantry->setPlace(p, t.positionX[p], t.positionY[p]);
        ++places;
    }
    int bottles = 0;
    for (int b = 1; b <= GantryModel::kRackPlaces; ++b) {
        bool water = false;
        for (int e = 1; e <= 20; ++e) water = water || t.waterBottleGroups[e] == b;
        float conc = 0;
        try {
            conc = ingredients.concentrationOfBottle(int16_t(b));
        } catch (const std::exception& e) {
            qCWarning(lcApp) << "simulator: the ingredient database was not read:" << e.what();
            // A failed read ends the whole scan, water bottles included; the gantry is returned
            // with the bottles placed so far.
            break;
        }
        // A water bottle needs no concentration. The negated comparison also turns away a value
        // that is not a number.
        if (!(conc > 0) && !water) continue;
        SimBottle bottle;
        bottle.number = b;
        bottle.contentGrams = bottleGrams;
        bottle.flowGramsPerSecond = simulatedBottleFlow(t, b);
        gantry->putBottle(b, bottle);
        ++bottles;
    }
    qCInfo(lcApp) << "simulator: gantry with" << places << "taught places and" << bottles << "bottles in the rack";
    return gantry;
}

SimulatedDemoMachine buildSimulatedDemoMachine(PlcSimulator& sim, const QString& demoSources, const QString& scratchRoot) {
    const DataRoot root(scratchRoot);
    SystemClock clock;
    const Config noConfig;
    Store store(root, clock, noConfig);
    installDemoData(root, store, clock, demoSources);
    const DemoMachine demo = readDemoMachine(demoSources);
    MachineTables tables;
    // No controller runs here to load the settings, so they are loaded directly. The units can
    // therefore take their final profile at once.
    store.loadMachineSettings(tables);

    SimulatedDemoMachine m;
    m.units = std::make_shared<UnitModel>(profileOfOptionString(tables.optionString));
    sim.addModel(m.units);
    m.dosing = addDosingModels(sim);
    m.turntables = addSimulatedTurntables(sim, m.units, m.dosing.liquid, &demo);
    calibrateSimulatedWaterValves(*m.turntables, tables);
    m.gantry = layOutSimulatedGantry(sim, m.units, m.dosing.liquid, tables, store.ingredients, demo.bottleGrams);
    return m;
}

bool applyConfiguredFaults(PlcSimulator& sim, const Config& config) {
    const QString rate = config.value(QStringLiteral("simulator/faultRate")).toString();
    const QString seed = config.value(QStringLiteral("simulator/faultSeed")).toString();
    QString why;
    const std::optional<RandomFaultSetting> s = parseRandomFaults(rate, seed, &why);
    // No result means a value that could not be parsed. A rate of zero is a valid setting: it is
    // applied below, and the function still returns false.
    if (!s) {
        qCWarning(lcApp).noquote() << "simulator: configuration:" << why << "; no faults injected";
        return false;
    }
    applyRandomFaults(sim, *s);
    if (s->share > 0)
        qCInfo(lcApp) << "simulator: a share of" << s->share << "of the exchanges fails, seed" << s->seed;
    return s->share > 0;
}

}  // namespace qv
