#pragma once

#include "machine/GantrySequencer.h"
#include "machine/SwapSequencer.h"
#include "machine/TransferSequencer.h"

#include <memory>

namespace qv {

class Clock;
class OperatorAlert;
class PlcLink;
class QV09PLC;
class SettingsDatabase;
class UnitMotion;
struct MachineSteps;
struct MachineTables;

// The gantry, second transfer and bottle swap sequences of one controller.
struct GantrySequences {
    GantrySequences(MachineTables& tables, UnitMotion& units, PlcLink& link, const Clock& clock,
                    OperatorAlert& alert, SettingsDatabase& settings, GantrySequencer::ReloadSettings reload)
        : gantry(tables, units, link, clock, std::move(reload)),
          transfer(tables, settings, clock, alert),
          swap(tables, clock) {}

    GantrySequencer gantry;
    TransferSequencer transfer;
    SwapSequencer swap;
};

// Puts ttccwto, pswapzx and to5555as into the tick; `sequences` must outlive the ticks.
void plugSequences(MachineSteps& steps, GantrySequences& sequences);

// The same for the controller `plc`, on its link and with its unit motion
// (from attachMotion). `settings` gives the position midpoints, `reload`
// reloads the machine settings when a failed hand check resets the machine
// and `alert` shows the message boxes. The returned object must outlive the
// controller's ticks.
std::unique_ptr<GantrySequences> attachSequences(QV09PLC& plc, MachineTables& tables, UnitMotion& units,
                                                 const Clock& clock, OperatorAlert& alert, SettingsDatabase& settings,
                                                 GantrySequencer::ReloadSettings reload);

}  // namespace qv
