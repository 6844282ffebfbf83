#pragma once

#include <QtGlobal>
#include <cstdint>
#include <vector>

namespace qv {

class PlcSimulator;

// A piece of the simulated machine behind the PLC's registers (units,
// balances, valves, the gantry). Models see every write, may refresh
// registers before a read, and advance with the simulator's time.
class SimModel {
public:
    virtual ~SimModel() = default;
    // After the link wrote `values` from D `firstRegister` on.
    virtual void onWrite(PlcSimulator& /*sim*/, int /*firstRegister*/, const std::vector<int32_t>& /*values*/) {}
    // Before `count` items from D `firstRegister` are read.
    virtual void beforeRead(PlcSimulator& /*sim*/, int /*firstRegister*/, int /*count*/) {}
    // Time has moved on to `nowNs` (the simulator's timebase).
    virtual void step(PlcSimulator& /*sim*/, qint64 /*nowNs*/) {}
};

}  // namespace qv
