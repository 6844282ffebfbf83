/*
 * Connects the sequencers to the controller's tick by storing lambdas in its MachineSteps. The
 * lambdas hold a reference to the GantrySequences object.
 */
#include "machine/SequencePlug.h"

#include "machine/MachineSteps.h"
#include "machine/QV09PLC.h"

namespace qv {

void plugSequences(MachineSteps& steps, GantrySequences& sequences) {
    steps.ttccwto = [&sequences] { sequences.transfer.ttccwto(); };
    steps.pswapzx = [&sequences] { sequences.swap.pswapzx(); };
    steps.to5555as = [&sequences](int32_t a) { sequences.gantry.to5555as(a); };
}

std::unique_ptr<GantrySequences> attachSequences(QV09PLC& plc, MachineTables& tables, UnitMotion& units,
                                                 const Clock& clock, OperatorAlert& alert, SettingsDatabase& settings,
                                                 GantrySequencer::ReloadSettings reload) {
    // The object lives on the heap, so its address, which the lambdas keep, stays the same when
    // the returned pointer is moved.
    auto s = std::make_unique<GantrySequences>(tables, units, plc.link(), clock, alert, settings, std::move(reload));
    plugSequences(plc.steps, *s);
    return s;
}

}  // namespace qv
