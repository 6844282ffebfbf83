#pragma once

#include "machine/BalanceReader.h"
#include "machine/DosingController.h"

#include <memory>

namespace qv {

class Clock;
class QV09PLC;
struct MachineTables;

// The balance reader and the dosing controller of one controller screen.
struct BalancesAndDosing {
    BalancesAndDosing(MachineTables& tables, PlcLink& link, const Clock& clock, const float& dosingTimeStep)
        : balances(tables, link, clock), dosing(tables, clock, dosingTimeStep) {}

    BalanceReader balances;
    DosingController dosing;
};

// Plugs the balance read (get888) and the dosing controller (z9bbb) into the
// cycle of `plc`, on its link and with its dosingTimeStep. The returned object
// holds their state and must outlive the controller's ticks.
std::unique_ptr<BalancesAndDosing> attachBalancesAndDosing(QV09PLC& plc, MachineTables& tables, const Clock& clock);

}  // namespace qv
