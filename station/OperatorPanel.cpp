/*
 * Turns clicks on the main screen's labels and edits in its bottle boxes into changes of the
 * shared station state and machine tables, and repaints the controls that show them. Each handler
 * chooses its action by the control's index and ignores indexes it does not know. Movements are
 * not carried out here: a handler sets a sequence step, a mailbox word or a unit request and
 * returns. Work of other concerns goes through the optional callbacks, tested before use, so the
 * order of state change and callback inside a handler matters.
 */
#include "station/OperatorPanel.h"

#include "platform/Logging.h"
#include "platform/Values.h"
#include "platform/forms/KeyCodes.h"
#include "station/StationState.h"
#include "store/MachineTables.h"
#include "store/MessageFiles.h"
#include "store/SequenceCells.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace qv {

namespace {

using A = OperatorPanelView::Array;

constexpr int kCupCellsPerStation = 128;
constexpr int kSerialsPerStation = 15;
constexpr int kSerialListFirstCell = 85;  // Label6(85 + j), j = 1..15
constexpr int kFirstHeadBox = 0;
constexpr int kLastListBox = 27;
constexpr int32_t kLastPositionCell = 190;  // bottle numbers index the position tables

// A 0/1 switch: one step on, the next one off.
template <class T>
T toggled(T v) {
    // A whole number of 1 or more goes to 0, so a cell holding an odd value falls back to a switch
    // position: 0 gives 1, 1 gives 0 and 7 gives 0.
    return v + 1 > 1 ? T(0) : T(v + 1);
}

bool stationRuns(const StationState& s, int station) {
    return s.stationRunState[rowBase(station, StationState::kRunBlockLength) + runBlock::kState] > 0;
}

// A dose runs or waits in one of the channels' request rows.
bool doseRunning(const MachineTables& t) {
    // The channels are searched without regard to station, so one active request is enough to hold
    // back the Y jog or a hidden end that has no stop callback.
    for (int ch = 1; ch <= StationState::kChannels; ++ch) {
        const float flag = t.dosingRequests[rowBase(ch, dose::kRowLength) + dose::kFlag];
        const float result = t.dosingRequests[rowBase(ch, dose::kRowLength) + dose::kResult];
        if (flag > 0 || result == code::kPending) return true;
    }
    return false;
}

}  // namespace

// The values struct is copied, but its members are references: the panel reads and writes the
// form's own variables, which must outlive it.
OperatorPanel::OperatorPanel(StationState& state, MachineTables& tables, MessageFiles& messages,
                             OperatorPanelValues values, OperatorPanelView& view)
    : s_(state), t_(tables), messages_(messages), v_(values), view_(view) {}

// The text is trimmed before the test, so a message of blanks counts as missing. The result can
// still be empty when the caller passes an empty fallback.
QString OperatorPanel::text(int16_t number, const char* fallback) const {
    try {
        const QString t = messages_.message(number).trimmed();
        if (!t.isEmpty()) return t;
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "operator panel: message" << number << "not read:" << e.what();
    }
    return QString::fromLatin1(fallback);
}

// ---- Label1 ----------------------------------------------------------------

void OperatorPanel::Label1_Click(int i) {
    if (i == 52) {
        s_.storeListMode = toggled(s_.storeListMode);
        if (calls.prints1) calls.prints1();
        return;
    }
    if (i >= 0 && i <= 32) {
        // A click on one of these labels resets the whole group of 33, not just the one clicked.
        for (int k = 0; k <= 32; ++k) view_.setBackColor(A::Label1, k, 0);
        return;
    }
    switch (i) {
    case 33: stationPause(1); return;
    case 34: stationPause(2); return;
    case 35:
    case 36:
    case 37:
    case 38:
    case 40: view_.showScreen(QStringLiteral("QV09H")); return;
    case 39: supervisorPause(); return;
    case 41: serialList(1); return;
    case 42: serialList(2); return;
    case 43: yJog(true); return;
    case 44: yJog(false); return;
    case 45:
        if (s_.queuePanelSetting != kQueuePanelOn) return;
        s_.queuePanelState = 1;
        // A panel that is not there must not be taken as open.
        if (!view_.showScreen(QStringLiteral("QV40"))) s_.queuePanelState = 0;
        return;
    case 46: promptBanner(); return;
    case 47: s_.alarmCountdownStart -= 200; return;
    case 48:
        // Language 2 gives 3, and 3 gives 4, which wraps to 1. The step starts from the language
        // on screen, so a second click before that changes asks for the same language again.
        v_.pendingLanguage = int16_t(v_.screenLanguage + 1);
        if (v_.pendingLanguage > 3 || v_.pendingLanguage < 1) v_.pendingLanguage = 1;
        if (calls.pvbvb) calls.pvbvb();
        return;
    case 53:
    case 54:
    case 55:
    case 56: view_.setLeft(A::Label1, i, kHiddenLeft); return;
    case 61: t_.badUnitStateCount = 0; return;
    default: return;
    }
}

// Flips the pause of one station and brings its label, cup cells, PLC word and two buttons in line
// with it. Station 2 uses label 34, buttons 1 and 4 of Command2, and cup cells 128 to 255.
void OperatorPanel::stationPause(int station) {
    const int cell = rowBase(station, StationState::kRunBlockLength) + runBlock::kPause;
    const int label = station == 1 ? 33 : 34;
    const int home = station == 1 ? 0 : 1;
    const int stepButton = station == 1 ? 3 : 4;
    // Resuming homes the turntable before the pause ends.
    if (s_.stationRunState[cell] == 1 && calls.Command2_Click) calls.Command2_Click(home);
    s_.stationRunState[cell] = toggled(s_.stationRunState[cell]);
    const bool paused = s_.stationRunState[cell] == 1;
    view_.setBackColor(A::Label1, label, paused ? 12 : 0);
    if (paused) {
        const int first = (station - 1) * kCupCellsPerStation;
        for (int k = first; k < first + kCupCellsPerStation; ++k) view_.setBackColor(A::Label9, k, 12);
        // The station's mailbox word is the inverse of the pause cell: 0 while paused, 1 after
        // resuming.
        t_.plcAuxMailbox[station] = 0;
    } else {
        t_.plcAuxMailbox[station] = 1;
        // Resuming does not repaint the cells coloured by the pause; that is left to PRINT55,
        // called once the pause cell is already 0.
        if (calls.PRINT55) calls.PRINT55(int16_t(station));
    }
    // Homing and stepping by hand are open to the operator only while the station is paused.
    view_.setEnabled(A::Command2, home, paused);
    view_.setEnabled(A::Command2, stepButton, paused);
}

// One label serves two purposes. With the supervisor already on, the click changes the pause,
// frees Command2(7) and zeroes both station words; with it off, the click also starts it at the
// zero check. The gantry's pause cell is kept equal to the supervisor's in both cases.
void OperatorPanel::supervisorPause() {
    s_.supervisorState[sup::kPause] = toggled(s_.supervisorState[sup::kPause]);
    t_.gantrySequence[gantry::kPause] = s_.supervisorState[sup::kPause];
    view_.setBackColor(A::Label1, 39, s_.supervisorState[sup::kPause] == 1 ? 12 : 0);
    if (s_.supervisorState[sup::kState] != supState::kOff) {
        view_.setEnabled(A::Command2, 7, true);
        t_.plcAuxMailbox[plcAux::kStation1Pause] = 0;
        t_.plcAuxMailbox[plcAux::kStation2Pause] = 0;
        return;
    }
    view_.setEnabled(A::Command1, 1, true);
    view_.setEnabled(A::Command1, 4, true);
    // Only a resting transfer is set up, so one under way keeps its targets and step. The cells
    // are cleared and the hand height is taken from the gantry before step 1 is set, so the
    // sequence begins with complete data.
    if (t_.transferSequence[transfer::kStep] == 0) {
        for (int c : {transfer::kTargetY, transfer::kTargetX, transfer::kSpare, transfer::kRetried}) t_.transferSequence[c] = 0;
        t_.transferSequence[transfer::kHandHeight] = t_.gantrySequence[gantry::kTravelHeight];
        t_.transferSequence[transfer::kStep] = 1;
        view_.setScreenBackColor(5);
        v_.supervisorStarted = 1;
    }
    s_.supervisorState[sup::kState] = supState::kZeroCheck;
}

// Both stations share the display cells Label6(86) to Label6(100): station 1 shows serials 1 to 15
// there, station 2 serials 16 to 30. In clear mode the same click zeroes the stored serials, so
// the list shows dashes, and the mode ends after that one use.
void OperatorPanel::serialList(int station) {
    const int first = (station - 1) * kSerialsPerStation;
    for (int j = 1; j <= kSerialsPerStation; ++j) {
        int32_t& serial = s_.slotSerials[first + j];
        if (s_.clearMode) serial = 0;
        view_.setCaption(A::Label6, kSerialListFirstCell + j,
                         serial > 0 ? QString::fromLatin1(formatPicture(double(serial), "####0")) : QStringLiteral("---"));
    }
    s_.clearMode = 0;
    view_.setBackColor(A::Label4, 6, 0);
}

QString OperatorPanel::yJogRefusal() const {
    // The gantry, transfer, swap and hands must all be at rest. The fallback text must not be
    // empty, because yJog takes an empty answer as permission.
    if (t_.gantrySequence[gantry::kStep] != 0 || t_.transferSequence[transfer::kStep] != 0 || t_.swapSequence[bottleSwap::kStep] != 0 || t_.handsState != 0 ||
        doseRunning(t_))
        return text(kMsgJogRefused, "The gantry is moving or a dose is running: no Y jog now.");
    return QString();
}

void OperatorPanel::yJog(bool forward) {
    if (const QString why = yJogRefusal(); !why.isEmpty()) {
        view_.tell(why);
        return;
    }
    MachineTables& t = t_;
    const double travel = t.unitCell(unit::kY, unit::kMaxTravel);
    const double position = t.unitCell(unit::kY, unit::kPosition);
    const double step = travel / 5;
    // A jog is a fifth of the travel, cut off at the ends. With a travel of 1000, forward from 900
    // stops at 1000 instead of 1100, and back from 150 stops at 0 instead of -50.
    double target = forward ? std::min(position + step, travel) : std::max(position - step, 0.0);
    // Rounding can pass the end again: a travel of 1001.5 rounds to 1002, is clamped to 1001.5 and
    // becomes 1001 as a whole number. The inner maximum keeps the upper bound from falling below
    // 0, which std::clamp requires.
    target = std::clamp(roundHalfEven(target), 0.0, std::max(travel, 0.0));
    int32_t whole = int32_t(target);
    int16_t result = 0;
    requestUnitMove(t, result, int16_t(unit::kY), whole);
    // A refusal by the unit reaches only the log; the operator gets a message only for the reasons
    // in yJogRefusal.
    if (result != 0) qCInfo(lcStation) << "operator panel: Y jog to" << whole << "refused by the unit";
}

// One banner serves three sources, tried in order: a shown zero prompt is acknowledged, a stray
// banner is hidden, and otherwise the click answers the alarm request.
void OperatorPanel::promptBanner() {
    if (s_.zeroPromptState[zeroPrompt::kPhase] == zeroPrompt::kShown) {
        s_.zeroPromptState[zeroPrompt::kPhase] = zeroPrompt::kAcknowledged;
        return;
    }
    if (s_.zeroPromptState[zeroPrompt::kStrayBanner] == 1) {
        s_.zeroPromptState[zeroPrompt::kStrayBanner] = 0;
        view_.setLeft(A::Label1, 46, kHiddenLeft);
        return;
    }
    const float state = t_.alarmRequest[prompt::kState];
    const float code = t_.alarmRequest[prompt::kCode];
    if ((state == 1 || state == 99) && (code == 3 || code == 4 || code == 7 || code == 8)) t_.alarmRequest[prompt::kState] = 88;
    // The cells are read again because the state may just have become 88. An answered request
    // therefore keeps its banner here; only a state or code of 0 hides it.
    if (t_.alarmRequest[prompt::kState] == 0 || t_.alarmRequest[prompt::kCode] == 0) view_.setLeft(A::Label1, 46, kHiddenLeft);
}

// ---- Queue side panel toggle (line panel codes) ----------------------------

void OperatorPanel::Label2_Click(int) {
    if (s_.queuePanelSetting != kQueuePanelOn) return;
    // An open panel is only asked to close. Its state is left as it is here, so further clicks
    // repeat the request until the state returns to 0.
    if (s_.queuePanelState != 0) {
        s_.queuePanelFlags[queuePanel::kCloseRequest] = 1;
        return;
    }
    const int32_t panelWidth = view_.screenWidth(QStringLiteral("QV40"));
    if (panelWidth <= 0) {
        view_.showScreen(QStringLiteral("QV40"));  // reports that it is not there
        return;
    }
    s_.queuePanelState = 1;
    // The panel's own redraw flag: its record cell would add record 999.
    s_.requestQueuePanelRedraw();
    // Main screen and panel are centred as a pair: on a desktop 28800 twips wide with a panel of
    // 5000, the left edge is (28800 - 13560 - 5000) / 2 = 5120.
    view_.placeScreen(kScreenWidthWithPanel, (view_.desktopWidth() - kScreenWidthWithPanel - panelWidth) / 2);
    if (!view_.showScreen(QStringLiteral("QV40"))) s_.queuePanelState = 0;
}

// ---- Banner previews on the bottle list ------------------------------------

void OperatorPanel::Label6_Click(int i) {
    if (i == 0) {
        // State 1 with code 8 is one of the pairs that a click on the banner answers with 88 in
        // promptBanner.
        t_.alarmRequest[prompt::kState] = 1;
        t_.alarmRequest[prompt::kCode] = 8;
        return;
    }
    static constexpr int16_t kSampleBottle[] = {88, 53, 6, 123};
    if (i >= 86 && i <= 89 && calls.prererer) {
        const int k = i - 86;
        // Label 88 gives k = 2 and so calls prererer(997, 3, 6).
        calls.prererer(int16_t(995 + k), int16_t(k + 1), kSampleBottle[k]);
    }
}

// ---- Auto-fill limit and the requeue switch --------------------------------

void OperatorPanel::Label8_Click(int i) {
    // Labels 0 to 14 act as one choice: all are reset, the clicked one is lit, and the limit is
    // the index plus one, so label 4 sets 5. Label 15 is a separate switch.
    if (i >= 0 && i <= 14) {
        for (int k = 0; k <= 14; ++k) view_.setBackColor(A::Label8, k, 0);
        view_.setBackColor(A::Label8, i, 3);
        s_.autoFillLimit = int16_t(i + 1);
    } else if (i == 15) {
        s_.requeueAllowed = toggled(s_.requeueAllowed);
        view_.setBackColor(A::Label8, 15, s_.requeueAllowed == 1 ? 12 : 0);
    }
}

// ---- Cup grid --------------------------------------------------------------

void OperatorPanel::Label9_Click(int i) {
    switch (i) {
    case 4: view_.showScreen(QStringLiteral("QV09A7")); return;
    case 112:
        // A disabled start button stands for a busy station. The flags are set before the screen
        // is shown, so they are current when it opens.
        t_.stationBusyFlags[1] = view_.enabled(A::Command1, 1) ? 0 : 1;
        t_.stationBusyFlags[2] = view_.enabled(A::Command1, 4) ? 0 : 1;
        view_.showScreen(QStringLiteral("QV09A7"));
        return;
    case 247: hiddenEnd(); return;
    default: return;
    }
}

bool OperatorPanel::stationBusy() const {
    return stationRuns(s_, 1) || stationRuns(s_, 2) || doseRunning(t_);
}

// Ends the program at once, leaving the files the END command would delete;
// the machine is brought to rest first.
void OperatorPanel::hiddenEnd() {
    // The callback decides alone when it is plugged in; stationBusy is asked only without it.
    if (calls.stopMachineForEnd) {
        if (!calls.stopMachineForEnd()) return;
    } else if (stationBusy()) {
        view_.tell(text(kMsgEndRefused, "A station is running or a dose is posted: stop it before ending."));
        return;
    }
    view_.endProgram();
}

// ---- Cup table, bottle list views, water switches --------------------------

void OperatorPanel::Label18_Click(int i) {
    if (i >= 4 && i <= 7) {
        view_.showScreen(QStringLiteral("QV09A4"));
        return;
    }
    if (i == 8 || i == 9) {
        if (calls.printbbs) calls.printbbs(int16_t(i == 8 ? 0 : 1));
        view_.setBackColor(A::Label18, i, 9);
        view_.setBackColor(A::Label18, i == 8 ? 9 : 8, 0);
        return;
    }
    int station = 0;
    if (i == 20 || i == 24) station = 1;
    if (i == 21 || i == 25) station = 2;
    // Other indexes leave the station at 0 and stop here, before the array is used. A cell of 9
    // locks the switch; without this test toggled would turn the 9 into 0.
    if (station == 0 || s_.stationWaterOff[station] == 9) return;
    s_.stationWaterOff[station] = toggled(s_.stationWaterOff[station]);
    // The colour goes to label 24 or 25 even when 20 or 21 was clicked.
    view_.setBackColor(A::Label18, station == 1 ? 24 : 25, s_.stationWaterOff[station] == 1 ? 12 : 3);
}

// ---- Queue order, delete mode TO, side exclusions --------------------------

void OperatorPanel::Label19_Click(int i) {
    if (i == 8) {
        s_.queueOrder[queueOrderCell::kMode] = toggled(s_.queueOrder[queueOrderCell::kMode]);
        // The caption names the mode just switched to, and becomes blank when its message is
        // missing.
        view_.setCaption(A::Label19, 8, text(s_.queueOrder[queueOrderCell::kMode] == 1 ? kMsgByTime : kMsgBySlot, ""));
        return;
    }
    if (i < 16 || i > 19) return;
    const int station = i <= 17 ? 1 : 2;
    // Delete mode takes over all four labels, leaving the side exclusions untouched. It is still
    // set while Command1_Click runs and ends afterwards, so it serves a single click.
    if (s_.deleteMode) {
        if (calls.Command1_Click) calls.Command1_Click(station == 1 ? 8 : 9);
        s_.deleteMode = 0;
        view_.setBackColor(A::Label4, 5, 0);
        return;
    }
    s_.sideSupervisionOff[station] = toggled(s_.sideSupervisionOff[station]);
    const Colour c = s_.sideSupervisionOff[station] == 1 ? 12 : 0;
    view_.setBackColor(A::Label19, station == 1 ? 16 : 18, c);
    view_.setBackColor(A::Label19, station == 1 ? 17 : 19, c);
}

// ---- Bottle boxes ----------------------------------------------------------

void OperatorPanel::Text1_GotFocus(int i) {
    if (i < 0 || i > kLastBox) return;
    // Head boxes 0 to 3 are recorded as channels 1 to 4; 0 means that no head box is being edited,
    // which also covers the list boxes.
    v_.editedChannelBox = int16_t(i <= kLastHeadBox ? i + 1 : 0);
    view_.setBoxSelection(i, 0, 0);
}

void OperatorPanel::Text1_KeyDown(int i, int& keyCode) {
    if (i < 0 || i > kLastBox) return;
    // The first box has none above it, so there the key is left for the caller unchanged.
    if (keyCode == key::Up && i > 0) {
        view_.focusBox(i - 1);
        keyCode = 0;
    }
}

void OperatorPanel::Text1_KeyPress(int i, int& key) {
    if (i < 0 || i > kLastBox) return;
    // Typing overwrites the character at the caret.
    view_.setBoxSelection(i, view_.boxCaret(i), 1);
    if (key == key::Enter) {
        // Enter moves on one box and returns from box 27 to box 0. Box 28 also leads to box 0 and
        // is not reached by Enter.
        view_.focusBox(i >= kLastListBox ? kFirstHeadBox : i + 1);
        key = 0;
    }
}

void OperatorPanel::Text1_LostFocus(int i) {
    if (i < 0 || i > kLastBox) return;
    v_.editedChannelBox = 0;
    // A refused entry is emptied without a word: typing 0 into a problem-list
    // box is how a blocked bottle is cleared.
    const QString t = view_.boxText(i).trimmed();
    // The length decides before the value does: four characters are refused even when they hold a
    // small number, such as 0012.
    if (t.size() >= 4) {
        view_.setBoxText(i, QString());
        return;
    }
    const double value = roundHalfEven(leadingValue(t.toLatin1()));
    const int highest = s_.bottleLimits[1];
    if (i <= kLastHeadBox) {
        // The head's bottle indexes the position tables: a number beyond them
        // is emptied, and the channel keeps its bottle.
        if (value < 0 || value > std::min(highest, kLastPositionCell)) {
            view_.setBoxText(i, QString());
            return;
        }
        s_.channelBottle[i + 1] = int16_t(value);
        s_.channelLastBottle[i + 1] = 0;
        return;
    }
    // List boxes differ from head boxes: 0 is refused, and only the highest bottle number limits
    // the entry, not the position tables.
    if (!(value > 0) || value > highest) {
        view_.setBoxText(i, QString());
        return;
    }
    // An accepted number stays in its box and is not stored here; the entry only resets the alarm
    // countdown and sets the problem-list timer to 30 ms.
    s_.alarmCountdownStart = 0;
    view_.setProblemTimerInterval(30);
}

}  // namespace qv
