/*
 * Joins a balance model to a liquid model: each balance asks the liquid for its load through a
 * weak pointer, and reads 0 grams once the liquid is gone.
 */
#include "sim/DosingModels.h"

#include "sim/PlcSimulator.h"

namespace qv {

SimDosing addDosingModels(PlcSimulator& sim, uint64_t seed) {
    SimDosing d{std::make_shared<BalanceModel>(seed), std::make_shared<LiquidModel>()};
    std::weak_ptr<LiquidModel> liquid = d.liquid;
    d.balances->setLoadSource([liquid](int b, qint64 nowNs) {
        const auto l = liquid.lock();
        return l ? l->load(b, nowNs) : 0.0;
    });
    sim.addModel(d.balances);
    sim.addModel(d.liquid);
    return d;
}

}  // namespace qv
