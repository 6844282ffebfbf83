// The routines and handlers of the main screen that other work calls, each
// passed on to the class of its concern.
#include "station/QV09E.h"

#include "platform/Logging.h"
#include "station/AlarmCountdown.h"
#include "station/AnomalyReporting.h"
#include "station/BottleChecks.h"
#include "station/BottlePanel.h"
#include "station/BottleSupervisor.h"
#include "station/CupSlotFilling.h"
#include "station/DosingDialog.h"
#include "station/JobTable.h"
#include "station/MainScreenArchiving.h"
#include "station/MainScreenCaptions.h"
#include "station/MainScreenLoop.h"
#include "station/MainScreenOperatorPanelView.h"
#include "station/MainScreenPanelsView.h"
#include "station/MainScreenSequencers.h"
#include "station/MainScreenStartup.h"
#include "station/OperatorCommands.h"
#include "station/OperatorPanel.h"
#include "station/PromptBanner.h"
#include "station/QV09H.h"
#include "station/QV40.h"
#include "station/QueueOrder.h"
#include "station/StoreBrowser.h"

#include <exception>

namespace qv {

// ---- Start-up, captions and the main loop ----------------------------------
void QV09E::Form_Load() { startup_->Form_Load(); }
void QV09E::Form_Activate() { startup_->Form_Activate(); }
void QV09E::Form_Click() { startup_->Form_Click(); }
// Like the other forwards here, this dereferences its member without a test, so the object behind
// it must be built before the first call or event arrives.
void QV09E::ptiopop(int16_t mode) { startup_->ptiopop(mode); }
void QV09E::pvbvb() { captions_->pvbvb(); }
// The tick rate is not fixed here: the commands can change it through setMainLoopInterval, which
// sets the interval of Timer1.
void QV09E::Timer1_Timer() { loop_->Timer1_Timer(); }

// ---- Bottle checks and anomaly reporting -----------------------------------
void QV09E::k2727(int16_t s, int16_t bottle, int16_t& found) { bottleChecks_->k2727(s, bottle, found); }
void QV09E::k100d100(int16_t c, int16_t bottle) { bottleChecks_->k100d100(c, bottle); }
// The answer comes back through result, which is handed on by reference, so the caller's own
// variable is written.
void QV09E::j100ddd(int16_t bottle, int16_t& result) { bottleChecks_->j100ddd(bottle, result); }
void QV09E::twbttwbt(int16_t c) { bottleChecks_->twbttwbt(c); }
void QV09E::prererer(int16_t code, int16_t channel, int16_t bottle) {
    anomalyReporting_->prererer(code, channel, bottle);
}
void QV09E::DSccbt2(int16_t requestRow, int16_t stationBlock, int16_t jobRow) {
    anomalyReporting_->DSccbt2(requestRow, stationBlock, jobRow);
}

// ---- Archiving of finished slots -------------------------------------------
SlotArchiving& QV09E::archiving() { return archiving_->archiving(); }
JobTableSave& QV09E::jobTableSave() { return archiving_->jobTableSave(); }
// Uses the same archiving_ object that supplies archiving() and jobTableSave(), so the check and
// later archiving share one set of objects.
void QV09E::checkArchivesAtStartup() { archiving_->checkAtStartup(); }

// ---- Job table, queue order and recipe-store browser -----------------------
void QV09E::setSlotArchiving(SlotArchiving& archiving) { jobs_->setArchiving(archiving); }
// The second argument is passed on as received, although its name says it has no use. Callers such
// as the cup slot filling give the slot alone.
void QV09E::gggccc(int16_t slot, int16_t unused) { jobs_->gggccc(slot, unused); }
// Both bounds are references passed straight through, so the job table can change the caller's
// first and last.
void QV09E::PRINT2(int16_t& first, int16_t& last) { jobs_->PRINT2(first, last); }
void QV09E::print3(int16_t slot, int16_t unused) { jobs_->print3(slot, unused); }
void QV09E::PRINT55(int16_t mode) { jobs_->PRINT55(mode); }
// Goes to the queue order, unlike the job table routines above it.
void QV09E::pp32timer() { queue_->pp32timer(); }
void QV09E::prints1() { browser_->prints1(); }
void QV09E::PRINTM(int16_t mode, int16_t unused) { browser_->PRINTM(mode, unused); }
void QV09E::prints1del() { browser_->prints1del(); }
void QV09E::Label3_Click(int index) { browser_->Label3_Click(index); }
void QV09E::Label4_Click(int index) { browser_->Label4_Click(index); }
void QV09E::Label5_Click(int index) { browser_->Label5_Click(index); }
void QV09E::Label7_Click(int index) { browser_->Label7_Click(index); }
void QV09E::Label11_Click(int index) { browser_->Label11_Click(index); }
void QV09E::Label13_Click(int index) { browser_->Label13_Click(index); }
// The one click in this group that the queue order handles instead of the browser.
void QV09E::Label20_Click(int index) { queue_->Label20_Click(index); }

// ---- Status and operator panel ---------------------------------------------
void QV09E::useScreens(ScreenRegistry& screens) { operatorPanelView_->useScreens(screens); }
// Reached by more than mouse clicks: the cup slot filling and the store browser call it through
// their call tables, so a change in its effect reaches them too.
void QV09E::Label1_Click(int index) { operatorPanel_->Label1_Click(index); }
void QV09E::Label2_Click(int index) { operatorPanel_->Label2_Click(index); }
void QV09E::Label6_Click(int index) { operatorPanel_->Label6_Click(index); }
void QV09E::Label8_Click(int index) { operatorPanel_->Label8_Click(index); }
void QV09E::Label9_Click(int index) { operatorPanel_->Label9_Click(index); }
void QV09E::Label18_Click(int index) { operatorPanel_->Label18_Click(index); }
void QV09E::Label19_Click(int index) { operatorPanel_->Label19_Click(index); }
void QV09E::Text1_GotFocus(int index) { operatorPanel_->Text1_GotFocus(index); }
// keyCode is a reference, so the panel can change the key the caller sees. Text1_KeyPress passes
// its key the same way.
void QV09E::Text1_KeyDown(int index, int& keyCode) { operatorPanel_->Text1_KeyDown(index, keyCode); }
void QV09E::Text1_KeyPress(int index, int& key) { operatorPanel_->Text1_KeyPress(index, key); }
// Also called without a focus change, by the views of the bottle checks and of the operator
// commands, after which the box is handled as if the operator had left it.
void QV09E::Text1_LostFocus(int index) { operatorPanel_->Text1_LostFocus(index); }

// ---- Operator commands, cup slot filling and the queue panel ---------------
void QV09E::Command1_Click(int index) { commands_->Command1_Click(index); }
void QV09E::Command2_Click(int index) { commands_->Command2_Click(index); }
void QV09E::p9vssss() { commands_->p9vssss(); }
// Handled by the cup slot filling, not by the commands object that serves the buttons above.
void QV09E::auto1(int16_t index) { filling_->auto1(index); }

bool QV09E::queryClose() {
    try {
        // The result of END is the answer to the close query, so a normal return of false is
        // passed on unchanged.
        return commands_->END(true);
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "close box: the clean-up failed:" << e.what();
        // A failed clean-up gives the same answer as a successful END, so the failure shows in the
        // log alone.
        return true;
    }
}

void QV09E::endOnQuitRequest() { commands_->endOnQuitRequest(); }

void QV09E::showQueuePanel() {
    if (state.queuePanelSetting != 40) return;
    // The state is set before the panel is shown, and raiseQueuePanel relies on it: with any value
    // but 1 it would leave the panel where it is.
    state.queuePanelState = 1;
    queuePanel_->show();
}

void QV09E::raiseQueuePanel() {
    // Safe to call at any time after set-up, as a panel that was closed stays closed: with state 1
    // but the window unloaded, nothing happens.
    if (state.queuePanelState == 1 && queuePanel_->isLoaded()) queuePanel_->show();
}

// ---- Dosing dialogs, prompt timers and bottle panel ------------------------
DosingDialogs& QV09E::dosingDialogs() { return *dosingDialogs_; }
void QV09E::showDosingDialog(int16_t channel) {
    // The dialog gets a callback for a cancelled dose. It takes the channel from the callback's
    // own argument, not from the one captured at the call, and leads to doseCancelled below.
    dosingDialogs_->show(channel, [this](int16_t c) { doseCancelled(c); });
}
void QV09E::doseCancelled(int16_t channel) { panelsView_->doseCancelled(channel); }
// Modeless, so the main screen stays usable while the viewer is open.
void QV09E::showAnomalyViewer() { anomalyViewer_->show(Modality::Modeless); }
void QV09E::Timer2_Timer() { alarmCountdown_->Timer2_Timer(); }
void QV09E::Timer3_Timer() { promptBanner_->Timer3_Timer(); }
void QV09E::bbbtt180a() { bottlePanel_->bbbtt180a(); }
// demand is passed by reference and can be changed by the bottle panel; ddmmq3 hands back its
// colour in the same way.
void QV09E::bbtprint(int16_t bottle, float& demand) { bottlePanel_->bbtprint(bottle, demand); }
void QV09E::ddmmq3(int16_t bottle, int16_t& colour) { bottlePanel_->ddmmq3(bottle, colour); }
void QV09E::printbbs(int16_t view) { bottlePanel_->printbbs(view); }

// ---- Station sequencer and bottle supervisor -------------------------------
StationSequencer& QV09E::sequencer(int station) { return sequencers_->sequencer(station); }
void QV09E::DDCCWC(int16_t station) { sequencers_->DDCCWC(station); }
void QV09E::dctoBBTT(int16_t unused) { supervisor_->dctoBBTT(unused); }
// The head stop is a part of the supervisor, so this timer and swap99 both work on that one object
// and need the supervisor to exist.
void QV09E::Timer5_Timer() { supervisor_->headStop.Timer5_Timer(); }
void QV09E::swap99() { supervisor_->headStop.swap99(); }

}  // namespace qv
