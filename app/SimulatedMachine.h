#pragma once

#include "sim/DosingModels.h"

#include <QString>
#include <memory>

namespace qv {

class Config;
class GantryModel;
class IngredientDatabase;
class LiquidModel;
class PlcSimulator;
class TurntableModel;
class UnitModel;
struct DemoMachine;
struct MachineTables;

// The two turntables with a cup on each of their 32 places and the water
// nozzles, added to `sim`: laid out as the demo machine teaches them, or in
// the simulator's own layout without one.
std::shared_ptr<TurntableModel> addSimulatedTurntables(PlcSimulator& sim, std::shared_ptr<UnitModel> units,
                                                       std::shared_ptr<LiquidModel> liquid, const DemoMachine* demo);

// The simulated valves' flows as the loaded settings calibrate them: each
// station's water valve (valve 9 or 10: grams in seconds) and each bottle
// in the rack (its own calibration), as the program times them. Called once
// the controller has loaded its settings, before the bottles are laid out.
void calibrateSimulatedWaterValves(TurntableModel& turntables, const MachineTables& tables);
double simulatedBottleFlow(const MachineTables& tables, int bottle);

// The simulator's gantry laid out as the loaded settings teach the machine:
// every taught place, the hands' approach, offset and travel height, and a
// bottle in the rack place of every bottle the ingredient database or the
// water-bottle groups name, each holding `bottleGrams` of solution and
// running at its calibrated flow. Called
// once the controller has loaded its settings.
std::unique_ptr<GantryModel> layOutSimulatedGantry(PlcSimulator& sim, std::shared_ptr<UnitModel> units,
                                                   std::shared_ptr<LiquidModel> liquid, const MachineTables& tables,
                                                   IngredientDatabase& ingredients, double bottleGrams);

// The whole demo machine in `sim`, for a program without settings tables of
// its own (qv09-sim --demo): the demo sources are installed on the scratch
// data root `scratchRoot` (empty), their settings loaded, and the machine laid
// out from them by the same steps as the program's built-in simulator.
// Throws FileError when the sources cannot be read or installed.
struct SimulatedDemoMachine {
    std::shared_ptr<UnitModel> units;
    SimDosing dosing;
    std::shared_ptr<TurntableModel> turntables;
    std::unique_ptr<GantryModel> gantry;
};
SimulatedDemoMachine buildSimulatedDemoMachine(PlcSimulator& sim, const QString& demoSources, const QString& scratchRoot);

// The built-in simulator's random faults from the configuration keys
// simulator/faultRate and simulator/faultSeed (parseRandomFaults). A bad
// value is logged and leaves the faults off; returns whether faults are on.
bool applyConfiguredFaults(PlcSimulator& sim, const Config& config);

}  // namespace qv
