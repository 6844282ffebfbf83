#pragma once

#include "sim/BalanceModel.h"
#include "sim/LiquidModel.h"

#include <cstdint>
#include <memory>

namespace qv {

class PlcSimulator;

// The head balances and the liquid of the simulated machine, wired together:
// balance h weighs what head h's cup (or bottle) holds.
struct SimDosing {
    std::shared_ptr<BalanceModel> balances;
    std::shared_ptr<LiquidModel> liquid;
};

// Adds both models to `sim`. The balances step first, so that each display
// update weighs the liquid at its own moment.
SimDosing addDosingModels(PlcSimulator& sim, uint64_t seed = 1);

}  // namespace qv
