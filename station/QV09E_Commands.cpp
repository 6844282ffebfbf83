// The operator commands, the cup slot filling and the queue side panel on
// the main screen: their view of the controls and the handlers passed on.
#include "platform/Logging.h"
#include "station/CupSlotFilling.h"
#include "station/OperatorCommands.h"
#include "station/QV09E_CommandsView.h"
#include "station/QueueOrder.h"
#include "station/StationSequencer.h"
#include "station/QV40.h"
#include "station/StoreBrowser.h"
#include "store/MachineTables.h"
#include "store/Store.h"

namespace qv {

// Builds the cup slot filling and the commands over one shared view. The order matters: the view
// is dereferenced by both constructors, and the filling by the commands' one, so each must exist
// before the next line needs it. The store browser must already be there too, because three of its
// calls are filled in here.
void QV09E::setUpCommands() {
    commandsView_ = std::make_unique<CommandsView>(*this);
    filling_ = std::make_unique<CupSlotFilling>(state, recipes, store_.messages, clock_, *commandsView_);
    CupSlotCalls& f = filling_->calls;
    f.Label11_Click = [this](int i) { Label11_Click(i); };
    f.Label5_Click = [this](int i) { Label5_Click(i); };
    f.gggccc = [this](int16_t slot) { gggccc(slot); };
    f.PRINT2 = [this](int16_t& first, int16_t& last) { PRINT2(first, last); };
    // The queue order is looked up when a slot is filled, not now. The slot is narrowed from int
    // to the int16_t that fill takes.
    f.fillSlot = [this](int slot, int16_t record, float time) { queueOrder().fill(int16_t(slot), record, time); };
    f.Label1_Click = [this](int i) { Label1_Click(i); };
    f.Label18_Click = [this](int i) { Label18_Click(i); };
    f.raiseQueuePanel = [this] { raiseQueuePanel(); };
    // The browser's cup click keeps to the same rules as TO.
    storeBrowser().calls.slotTakesRecipe = [this](int slot) { return filling_->slotTakesRecipe(slot); };
    storeBrowser().calls.mayEmptySlot = [this](int slot) { return filling_->mayEmptySlot(slot); };

    commands_ = std::make_unique<OperatorCommands>(state, t_, store_, recipes, clock_, launcher_, stationRunStart,
                                                   *commandsView_, *filling_);
    OperatorCommandCalls& c = commands_->calls;
    c.ptiopop = [this](int16_t mode) { ptiopop(mode); };
    c.Label11_Click = [this](int i) { Label11_Click(i); };
    c.Label19_Click = [this](int i) { Label19_Click(i); };
    c.prints1 = [this] { prints1(); };
    c.prints1del = [this] { prints1del(); };
    c.raiseQueuePanel = [this] { raiseQueuePanel(); };
    // A stand-in sequencer (tests) has no doses of its own.
    c.hasPostedDose = [this](int16_t s) { return !plugins.DDCCWC && sequencer(s).stopPending(); };
    // With a DDCCWC plugin set, sequencer(s) is not even looked up, so this call then does
    // nothing.
    c.stopValves = [this](int16_t s) {
        if (!plugins.DDCCWC) sequencer(s).stopValves();
    };
    // Clears the station's issued mark directly in the shared state, whether or not a plugin
    // replaces the sequencer.
    c.clearDoseIssued = [this](int16_t s) { state.stationDoseIssued[s] = 0; };
    // An unset plugin answers false, so without it no screen counts as available.
    c.screenAvailable = [this](const QString& name) { return plugins.screenAvailable && plugins.screenAvailable(name); };
    c.showScreen = [this](const QString& name) {
        if (plugins.showScreen) plugins.showScreen(name);
    };
    c.idleMachine = [this] {
        if (plugins.idleMachine) plugins.idleMachine();
    };

    queuePanel_ = std::make_unique<QV40>(windows(), state, t_, recipes, store_.messages, clock_, *this);
    storeBrowser().calls.raiseQueuePanel = [this] { raiseQueuePanel(); };
    onQueryClose([this] { return queryClose(); });
}

void QV09E::Command1_Click(int index) { commands_->Command1_Click(index); }
void QV09E::Command2_Click(int index) { commands_->Command2_Click(index); }
void QV09E::p9vssss() { commands_->p9vssss(); }
void QV09E::auto1(int16_t index) { filling_->auto1(index); }

// Runs END for the window's close query. A std::exception is logged and answered with true, so it
// does not escape into the window code.
bool QV09E::queryClose() {
    try {
        return commands_->END(true);
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "close box: the clean-up failed:" << e.what();
        return true;
    }
}

void QV09E::endOnQuitRequest() { commands_->endOnQuitRequest(); }

void QV09E::showQueuePanel() {
    // Any setting other than 40 leaves both the panel and its state as they were.
    if (state.queuePanelSetting != 40) return;
    state.queuePanelState = 1;
    queuePanel_->show();
}

void QV09E::raiseQueuePanel() {
    // Brings forward a panel that is already open and opens none itself: the state must be 1 and
    // the window still loaded. The state is tested first, so queuePanel_ is not touched while the
    // state is anything else.
    if (state.queuePanelState == 1 && queuePanel_->isLoaded()) queuePanel_->show();
}

}  // namespace qv
