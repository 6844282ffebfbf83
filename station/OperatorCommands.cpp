/*
 * Turns the operator's button presses into changes of the shared station state, the machine tables
 * and the screen's controls. The two click handlers pick a command by button index; moves are not
 * made here but left as requests and sequence steps in the tables. Starting a station works out
 * its range of filled slots and then sets its run state. Stopping one may have to wait for posted
 * doses, and tick() must then be called again and again until it can release the buttons.
 * Functions in calls may be unset and are tested before use.
 */
#include "station/OperatorCommands.h"

#include "machine/MachineCycle.h"
#include "platform/Clock.h"
#include "platform/Launch.h"
#include "platform/Logging.h"
#include "station/OperatorCommandsText.h"
#include "platform/Values.h"
#include "station/CupSlotFilling.h"
#include "station/StationState.h"
#include "store/MachineTables.h"
#include "store/RecipeStore.h"
#include "store/SequenceCells.h"
#include "store/Store.h"

#include <exception>

namespace qv {

using A = OperatorCommandsView::Array;

const QString OperatorCommands::kRecipeEntryProgram = QStringLiteral("c:\\kvrsexe\\qvkvrs.exe");

namespace {

constexpr int kHiddenLeft = -20000;
constexpr int16_t kPrintJobFiles = 11;

// Stations count from 1. These indexes have to agree with the cases of Command1_Click and
// Command2_Click, for example start(2) under case 4.
int startButton(int s) { return s == 1 ? 1 : 4; }
int stopButton(int s) { return s == 1 ? 2 : 5; }
int homeButton(int s) { return s == 1 ? 0 : 1; }
int stepButton(int s) { return s == 1 ? 3 : 4; }

}  // namespace

OperatorCommands::OperatorCommands(StationState& state, MachineTables& tables, Store& store, RecipeStore& recipes,
                                   const Clock& clock, Launcher& launcher, Cells<float, 2>& stationRunStart,
                                   OperatorCommandsView& view, CupSlotFilling& filling)
    : s_(state),
      t_(tables),
      store_(store),
      recipes_(recipes),
      clock_(clock),
      launcher_(launcher),
      runStart_(stationRunStart),
      view_(view),
      filling_(filling) {}

QString OperatorCommands::text(int16_t number, const char* fallback) { return messageOr(store_.messages, number, fallback); }

// The run blocks of the stations lie one after the other, so station 1 starts at cell 0 and
// station 2 at kRunBlockLength.
float& OperatorCommands::runCell(int s, int k) { return s_.stationRunState[(s - 1) * StationState::kRunBlockLength + k]; }

bool OperatorCommands::stationRuns(int s) const {
    return s_.stationRunState[(s - 1) * StationState::kRunBlockLength + runBlock::kState] > 0;
}

bool OperatorCommands::stationPaused(int s) const {
    return s_.stationRunState[(s - 1) * StationState::kRunBlockLength + runBlock::kPause] == 1;
}

// Station 1 has channels 1 and 2, station 2 has 3 and 4. A result still pending counts as active
// even when the request flag is already back at 0.
bool OperatorCommands::doseActive(int s) const {
    for (int ch = 2 * s - 1; ch <= 2 * s; ++ch) {
        const float flag = t_.dosingRequests[rowBase(ch, dose::kRowLength) + dose::kFlag];
        const float result = t_.dosingRequests[rowBase(ch, dose::kRowLength) + dose::kResult];
        if (flag > 0 || result == code::kPending) return true;
    }
    return false;
}

// The request table alone does not show a dose that the sequencer still has to book, so the
// sequencer is asked as well when it is plugged in.
bool OperatorCommands::postedDose(int s) const {
    if (doseActive(s)) return true;
    return calls.hasPostedDose && calls.hasPostedDose(int16_t(s));
}

bool OperatorCommands::needLink() {
    if (view_.linked()) return true;
    view_.tell(text(kMsgNoLink, "No link to the PLC: the machine cannot be moved."));
    return false;
}

// An exception ends here as a log line, so a failed command does not break out into the caller's
// event handling. The same holds for Command2_Click.
void OperatorCommands::Command1_Click(int index) {
    try {
        switch (index) {
        case 0: END(); break;
        case 1: start(1); break;
        case 4: start(2); break;
        case 2: stop(1); break;
        case 5: stop(2); break;
        case 3: importTray(); break;
        case 6: deleteCommand(); break;
        case 7: recipeEntry(); break;
        // Buttons 8 and 9 share one handler, which tells them apart by the index passed on.
        case 8:
        case 9: filling_.TO(index); break;
        case 10: clearProblemList(); break;
        case 14: settings(); break;
        default: qCWarning(lcStation) << "Command1: no command" << index; break;
        }
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "Command1" << index << "failed:" << e.what();
    }
}

void OperatorCommands::Command2_Click(int index) {
    try {
        switch (index) {
        case 0: home(1); break;
        case 1: home(2); break;
        case 2: reset(); break;
        case 3: stepTurntable(1); break;
        case 4: stepTurntable(2); break;
        case 5: openScreen(QStringLiteral("pp88")); break;
        case 6: openScreen(QStringLiteral("QV09D")); break;
        case 7: p9vssss(); break;
        case 9: openScreen(QStringLiteral("PP88C")); break;
        default: qCWarning(lcStation) << "Command2: no command" << index; break;
        }
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "Command2" << index << "failed:" << e.what();
    }
}

bool OperatorCommands::stopMachineForEnd() { return stopMachine(false); }

// An idle machine is left untouched unless a quit request comes in. An operator's end asks first
// when something is busy, and a refusal returns false before anything has changed. A quit request
// never asks and clears the cells even when idle.
bool OperatorCommands::stopMachine(bool quitRequest) {
    const bool busy = stationRuns(1) || stationRuns(2) || postedDose(1) || postedDose(2) || stopping(1) || stopping(2);
    if (!busy && !quitRequest) return true;
    if (busy && !quitRequest &&
        !view_.confirm(text(kMsgConfirmEnd, "A station is running or a dose is posted. Stop the machine and end?")))
        return false;
    // The stations are stopped before the dose requests are cleared, and the machine is put to
    // idle last, only over a working link.
    for (int s = 1; s <= 2; ++s) {
        runCell(s, runBlock::kState) = seq::kStopped;
        t_.plcAuxMailbox[s] = 0;
    }
    for (int ch = 1; ch <= 4; ++ch) t_.dosingRequests[rowBase(ch, dose::kRowLength) + dose::kFlag] = 0;
    t_.plcWriteMailbox[plcWord::kCommand] = 0;
    if (calls.idleMachine && view_.linked()) calls.idleMachine();
    return true;
}

bool OperatorCommands::END(bool fromCloseBox) { return endProgram(fromCloseBox, false); }

// There is nobody to ask on a quit request, so no question is put, and the program is ended even
// if the clean-up throws.
void OperatorCommands::endOnQuitRequest() {
    try {
        endProgram(false, true);
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "quit request: the clean-up failed:" << e.what();
        view_.endProgram();
    }
}

// Returns false only when the operator refused to stop the machine; nothing has then been closed
// down and the program goes on.
bool OperatorCommands::endProgram(bool fromCloseBox, bool quitRequest) {
    if (!stopMachine(quitRequest)) return false;
    for (int16_t n = 1; n <= kPrintJobFiles; ++n) {
        int16_t rec = 0, err = 0;
        store_.printJobs.accessPrintJobFile(3, rec, n, err);
    }
    // Caught here so that a stamp that cannot be written does not keep the program from ending.
    try {
        if (calls.ptiopop) calls.ptiopop(0);
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "END: last-run stamp not written:" << e.what();
    }
    s_.supervisorState[sup::kState] = supState::kOff;
    view_.setMainLoopInterval(0);
    // From the close box the view is not told to end; the true result lets the caller know that
    // the end was accepted.
    if (!fromCloseBox) view_.endProgram();
    return true;
}

// The tests run in order, and the first that applies ends the start: a supervisor pause without a
// word, delete mode, a stop still under way, then a missing link.
void OperatorCommands::start(int s) {
    if (s_.queuePanelState == 1 && calls.raiseQueuePanel) calls.raiseQueuePanel();
    if (s_.supervisorState[sup::kPause] == 1) return;
    // In delete mode the start button picks the station's label 16 or 18 instead of starting, and
    // the mode ends with that one use.
    if (s_.deleteMode) {
        if (calls.Label19_Click) calls.Label19_Click(s == 1 ? 16 : 18);
        s_.deleteMode = 0;
        view_.setBackColor(A::Label4, 5, 0);
        return;
    }
    if (stopping(s)) {
        view_.tell(text(kMsgStopWaits, "The station is still stopping: its last doses are being booked."));
        return;
    }
    if (!needLink()) return;
    if (s_.supervisorState[sup::kState] == supState::kOff) s_.supervisorState[sup::kState] = supState::kZeroCheck;
    for (int c = (s - 1) * 15 + 1; c <= s * 15; ++c) s_.slotSerials[c] = 0;
    view_.setBackColor(A::Label18, s == 1 ? 24 : 25, 3);
    // 0 means that no filled slot has been found. Both cells are cleared first, as the search
    // below and the test after it rely on that.
    runCell(s, runBlock::kFirstSlot) = 0;
    runCell(s, runBlock::kLastSlot) = 0;
    runStart_[s] = 0;
    const int base = (s - 1) * StationState::kSlotsPerStation;
    // With slots 3, 5 and 9 filled, the first becomes 3 and the last 9; empty slots in between
    // stay inside the range.
    for (int k = 1; k <= StationState::kSlotsPerStation; ++k) {
        if (s_.queueSlotPosition[base + k] <= 0) continue;
        if (runCell(s, runBlock::kFirstSlot) == 0) runCell(s, runBlock::kFirstSlot) = float(k);
        runCell(s, runBlock::kLastSlot) = float(k);
    }
    s_.channelWaterSlot[2 * s - 1] = 0;
    s_.channelWaterSlot[2 * s] = 0;
    // With an empty queue the station does not start: its run state and buttons stay as they were.
    if (runCell(s, runBlock::kFirstSlot) == 0 || runCell(s, runBlock::kLastSlot) == 0) return;
    const int first = s == 1 ? 16 : 18;
    // In this mode the labels show 1 and 16, while the run block still holds the filled range.
    const bool byTime = s_.queueOrder[queueOrderCell::kMode] == 1;
    view_.setCaption(A::Label19, first, byTime ? QStringLiteral("1") : QString::fromLatin1(formatPicture(runCell(s, runBlock::kFirstSlot), "#0")));
    view_.setCaption(A::Label19, first + 1, byTime ? QStringLiteral("16") : QString::fromLatin1(formatPicture(runCell(s, runBlock::kLastSlot), "#0")));
    // Home and step are barred while the station runs. releaseButtons() is the counterpart that
    // opens them again.
    view_.setEnabled(A::Command1, startButton(s), false);
    view_.setEnabled(A::Command1, stopButton(s), true);
    view_.setEnabled(A::Command2, homeButton(s), false);
    view_.setEnabled(A::Command2, stepButton(s), false);
    runCell(s, runBlock::kState) = seq::kHome;
    if (calls.clearDoseIssued) calls.clearDoseIssued(int16_t(s));
    if (s_.supervisorState[sup::kState] == supState::kOff) s_.supervisorState[sup::kState] = supState::kZeroCheck;
    if (s == 2 && s_.queuePanelState == 1 && calls.raiseQueuePanel) calls.raiseQueuePanel();
}

// The run state and the valves come first, whatever doses are posted. Only then is it decided
// whether the buttons are released at once or when tick() finds the doses booked.
void OperatorCommands::stop(int s) {
    view_.setEnabled(A::Command1, stopButton(s), false);
    runCell(s, runBlock::kState) = seq::kStopped;
    t_.plcAuxMailbox[s] = 0;
    if (calls.stopValves) calls.stopValves(int16_t(s));
    // The button's own caption is saved on the first stop only; a repeated stop would otherwise
    // save the "stopping" text and show it for good.
    if (postedDose(s)) {
        // The start stays barred until the posted doses are booked, so that
        // a restart never doses a line a second time.
        if (!stopping_[s - 1]) stopCaption_[s - 1] = view_.caption(A::Command1, stopButton(s));
        stopping_[s - 1] = true;
        view_.setCaption(A::Command1, stopButton(s), text(kMsgStopping, "stopping"));
        view_.setEnabled(A::Command1, startButton(s), false);
        return;
    }
    releaseButtons(s);
}

// Called by stop() when no dose is posted, otherwise by tick(). The caption is put back only after
// a delayed stop, as only then was one saved.
void OperatorCommands::releaseButtons(int s) {
    if (stopping_[s - 1]) view_.setCaption(A::Command1, stopButton(s), stopCaption_[s - 1]);
    stopping_[s - 1] = false;
    view_.setEnabled(A::Command1, startButton(s), true);
    view_.setEnabled(A::Command2, homeButton(s), true);
    view_.setEnabled(A::Command2, stepButton(s), true);
}

// Has to be called regularly: without it a station stopped during a dose would never get its start
// button back.
void OperatorCommands::tick() {
    for (int s = 1; s <= 2; ++s)
        if (stopping_[s - 1] && !postedDose(s)) releaseButtons(s);
}

// A tray has 24 records in a row, so one that begins at record 49 ends at 72. An error is logged,
// and the list is still redrawn.
void OperatorCommands::importTray() {
    int16_t first = int16_t(RecipeStore::recordNumber(recipes_.storeRack, recipes_.storeTray, 1));
    int16_t last = int16_t(first + 23);
    int16_t rec = 0, err = 0;
    recipes_.accessRecipeStore(RecipeStore::kRead, rec, RecipeStore::kMoveFromWaiting, first, last, err);
    if (err == RecipeStore::kErrorValue) qCWarning(lcStation) << "import of the shown tray failed";
    if (calls.prints1) calls.prints1();
}

// What the button does depends on the mode: in delete mode or clear mode it applies the mode to
// all 24 rows, otherwise it deletes the shown tray.
void OperatorCommands::deleteCommand() {
    if (s_.deleteMode) {
        for (int x = 0; x < 24; ++x) {
            // Set again before each row, so that the row's click finds the mode on whatever the
            // click before it did to the flag.
            s_.deleteMode = 1;
            if (calls.Label11_Click) calls.Label11_Click(x);
        }
        s_.deleteMode = 0;
        view_.setBackColor(A::Label4, 5, 0);
        if (s_.queuePanelState == 1) s_.requestQueuePanelRedraw();
        return;
    }
    if (s_.clearMode) {
        for (int x = 0; x < 24; ++x) {
            s_.clearMode = 1;
            if (calls.Label11_Click) calls.Label11_Click(x);
        }
        if (calls.Label11_Click) calls.Label11_Click(0);
        return;
    }
    // The button is barred while the delete runs; the catch below makes sure that it is enabled
    // again after a failure.
    view_.setEnabled(A::Command1, 6, false);
    try {
        if (calls.prints1del) calls.prints1del();
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "delete of the shown tray failed:" << e.what();
    }
    view_.setEnabled(A::Command1, 6, true);
}

void OperatorCommands::recipeEntry() {
    float now = clock_.secondsSinceMidnight();
    // A wait start of 0 means that no wait is on, so a press exactly at midnight is stored as
    // second 1.
    if (!(now > 0)) now = 1;
    s_.recipeEntryWaitStart = now;
    store_.handshake.accessHandshakeFile(3, 0);
    const LaunchResult r = launcher_.launch(kRecipeEntryProgram, {QStringLiteral("P")});
    if (!r) {
        // Nothing will answer: no wait, and the operator knows why.
        s_.recipeEntryWaitStart = 0;
        qCWarning(lcStation).noquote() << "recipe entry not started:" << r.error;
        view_.tell(text(kMsgEntryNotStarted, "The recipe entry program could not be started.") + QLatin1Char('\n') + r.error);
    }
}

// Empties the 24 boxes 4 to 27, calling boxLeft after each, and moves the four labels 53 to 56 out
// of sight, as at start-up.
void OperatorCommands::clearProblemList() {
    for (int i = 4; i <= 27; ++i) {
        view_.setCaption(A::Text1, i, QString());
        view_.boxLeft(i);
    }
    for (int i = 53; i <= 56; ++i) view_.setLeft(A::Label1, i, kHiddenLeft);
}

void OperatorCommands::openScreen(const QString& name) {
    if (!calls.screenAvailable || !calls.showScreen || !calls.screenAvailable(name)) {
        view_.tell(text(kMsgNotAvailable, "This screen is not available.") + QStringLiteral(" (") + name + QLatin1Char(')'));
        return;
    }
    calls.showScreen(name);
}

// The screen is looked for before the main loop is held. If it is not available, openScreen() only
// gives its message and the loop runs on. The hold is undone when the main screen is activated
// again.
void OperatorCommands::settings() {
    const QString hub = QStringLiteral("QV09C");
    if (!calls.screenAvailable || !calls.showScreen || !calls.screenAvailable(hub)) {
        openScreen(hub);
        return;
    }
    s_.mainLoopHeld = 1;
    view_.setMainLoopInterval(0);
    calls.showScreen(hub);
}

// A running station must be paused, have no dose posted and no valve open before its turntable
// moves. The first refusal is silent, the others tell the operator why.
bool OperatorCommands::turntableMayMove(int s) {
    if (stationRuns(s) && !stationPaused(s)) return false;
    if (postedDose(s) || stopping(s)) {
        // A paused station may still be dosing: its cup stays under the head.
        view_.tell(text(kMsgStationDosing, "A dose of this station is running: the turntable does not move."));
        return false;
    }
    // Checks outputs 1, 2 and 9 for station 1 and 5, 6 and 10 for station 2, each in its own cell
    // and in the one kOutputs further on.
    for (int out : {s == 1 ? 1 : 5, s == 1 ? 2 : 6, 8 + s}) {
        if (t_.outputTimers[out] != 0 || t_.outputTimers[MachineCycle::kOutputs + out] > 0) {
            view_.tell(text(kMsgValveOpen, "A valve of this station is open: the turntable does not move."));
            return false;
        }
    }
    return needLink();
}

void OperatorCommands::home(int s) {
    if (!turntableMayMove(s)) return;
    int32_t target = 0;
    requestUnitMove(t_, int16_t(s), target);
}

void OperatorCommands::stepTurntable(int s) {
    if (!turntableMayMove(s)) return;
    const float travel = t_.unitCell(s, unit::kMaxTravel);
    const float position = t_.unitCell(s, unit::kPosition);
    // One step is a fifth of the full travel: with a travel of 5000, position 1200 goes to 2200,
    // and position 4500 would go to 5500 and is cut to 5000.
    int32_t target = toInt32Or(roundHalfEven(double(travel) / 5 + double(position)), 0);
    if (target > travel) target = toInt32Or(double(travel), 0);
    requestUnitMove(t_, int16_t(s), target);
}

// The step is set last, when the target and the hand height are in place, because a step above 0
// marks the transfer as running.
void OperatorCommands::homeAndPark() {
    t_.transferSequence[transfer::kTargetY] = 0;
    t_.transferSequence[transfer::kTargetX] = 0;
    t_.transferSequence[transfer::kHandHeight] = t_.gantrySequence[gantry::kTravelHeight];
    t_.transferSequence[transfer::kSpare] = 0;
    t_.transferSequence[transfer::kRetried] = 0;
    t_.transferSequence[transfer::kStep] = 1;
}

void OperatorCommands::reset() {
    view_.setWindowColour(rgb(255, 0, 0));
    view_.tell(QStringLiteral("<<<<<    ") + text(kMsgMachineStopped, "Machine stopped: clear the cause, then OK.") +
               QStringLiteral("   >>>>>"));
    view_.setWindowColour(8);
    // The stop is lifted only after tell() has returned. The sequences are set to 0 before
    // homeAndPark(), which sets the transfer step to 1; clearing them afterwards would cancel the
    // homing.
    t_.machineStopped = 0;
    t_.transferSequence[transfer::kStep] = 0;
    t_.handsState = 0;
    t_.gantrySequence[gantry::kStep] = 0;
    t_.swapSequence[bottleSwap::kStep] = 0;
    // Homing the gantry needs the machine cycle: without a link the run
    // would wait for good.
    if (view_.linked()) homeAndPark();
    else qCWarning(lcStation) << "reset without a PLC link: the gantry is not homed";
    s_.supervisorState[sup::kResetMark] = 0;
}

// Does nothing while the Y, X or Z unit is active or a transfer runs, since the cells cleared
// below belong to those sequences. Otherwise it lifts the supervisor pause that start-up set,
// which is what allows stations to start.
void OperatorCommands::p9vssss() {
    for (int u : {unit::kY, unit::kX, unit::kZ})
        if (t_.unitCell(u, unit::kState) > 0 || t_.unitCell(u, unit::kBusy) > 0) return;
    if (t_.transferSequence[transfer::kStep] > 0) return;
    if (!needLink()) return;
    view_.setEnabled(A::Command2, 7, false);
    s_.supervisorState[sup::kPause] = 0;
    view_.setBackColor(A::Label1, 39, 0);
    for (int c : {gantry::kStep, gantry::kEndCode, gantry::kReserved, gantry::kApproachSide}) t_.gantrySequence[c] = 0;
    t_.unitBlocks[54] = 0;
    t_.unitBlocks[94] = 0;
    t_.plcWriteMailbox[plcWord::kCommand] = 0;
    // A supervisor that was off begins with the zero check; one already on goes to the head
    // checks.
    s_.supervisorState[sup::kState] = s_.supervisorState[sup::kState] == supState::kOff ? supState::kZeroCheck : supState::kHeadChecks;
    t_.alarmRequest[prompt::kCode] = 0;
    homeAndPark();
}

}  // namespace qv
