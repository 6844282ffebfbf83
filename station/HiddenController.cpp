/*
 * Loads the wrapped controller at most once and starts its cycle if that left it linked, that is
 * with a port in use and a Timer1 interval above zero; before the load the port reads 0 and the
 * trouble text is empty.
 */
#include "station/HiddenController.h"

#include "machine/QV09PLC.h"
#include "platform/Logging.h"

namespace qv {

PlcController::PlcController(QV09PLC& plc, std::function<bool()> startCycle)
    : plc_(plc), startCycle_(std::move(startCycle)) {}

void PlcController::load() {
    // The controller is one per program: a second load would open the port twice.
    if (loaded_) return;
    // Set before the load runs, so a Form_Load that throws is not run a second time.
    loaded_ = true;
    plc_.Form_Load();
    if (linked() && startCycle_ && !startCycle_()) qCWarning(lcStation) << "the machine cycle did not start";
}

bool PlcController::linked() const { return loaded_ && plc_.portInUse() > 0 && plc_.Timer1.interval > 0; }

int16_t PlcController::portInUse() const { return loaded_ ? plc_.portInUse() : int16_t(0); }

QString PlcController::linkTrouble() const { return linked() ? plc_.link().silenceReason() : QString(); }

void PlcController::watchLinkTrouble(std::function<void()> changed) { plc_.link().setSilenceWatcher(std::move(changed)); }

}  // namespace qv
