#pragma once

#include <memory>

namespace qv {

class GantryModel;
class IngredientDatabase;
class LiquidModel;
class PlcSimulator;
class UnitModel;
struct MachineTables;

// The simulator's gantry laid out as the loaded settings teach the machine:
// every taught place, the hands' approach, offset and travel height, and a
// bottle in the rack place of every bottle the ingredient database or the
// water-bottle groups name, each holding `bottleGrams` of solution. Called
// once the controller has loaded its settings.
std::unique_ptr<GantryModel> layOutSimulatedGantry(PlcSimulator& sim, std::shared_ptr<UnitModel> units,
                                                   std::shared_ptr<LiquidModel> liquid, const MachineTables& tables,
                                                   IngredientDatabase& ingredients, double bottleGrams);

}  // namespace qv
