// The status and operator panel on the state, through a recording view: the
// switches as tables of states, the Y jog and its refusals, the banners, the
// bottle boxes' rules, and every index in every state.
#include "station/OperatorPanel.h"

#include "platform/Config.h"
#include "station/StationState.h"
#include "store/MachineTables.h"
#include "store/MessageFiles.h"
#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qv {
namespace {

using A = OperatorPanelView::Array;

// Clicks the panel's labels and boxes by index and checks what changes in the shared station
// state, the machine tables and a view that merely stores what it is told. The rig gives the panel
// references to these objects, so a test sets cells, calls one handler and reads the same cells
// back. Work that belongs to other parts goes out through panel.calls and is recorded as text in
// order. Many tests preset odd values or clear a map first, so that "written" and "left alone" can
// be told apart.
class RecordingPanelView final : public OperatorPanelView {
public:
    using Key = std::pair<A, int>;
    void setCaption(A a, int i, const QString& t) override { captions[{a, i}] = t; }
    void setBackColor(A a, int i, Colour c) override { backs[{a, i}] = c.paletteNumber(); }
    void setLeft(A a, int i, int32_t left) override { lefts[{a, i}] = left; }
    // A control never switched counts as enabled, so a test needs to set only the buttons it wants
    // disabled.
    bool enabled(A a, int i) const override {
        auto it = enabledState.find({a, i});
        return it == enabledState.end() || it->second;
    }
    void setEnabled(A a, int i, bool on) override { enabledState[{a, i}] = on; }
    // The box number is used unchecked as an index, so callers must stay within 0 to 28.
    QString boxText(int b) const override { return boxes[size_t(b)]; }
    void setBoxText(int b, const QString& t) override { boxes[size_t(b)] = t; }
    void setBoxSelection(int b, int start, int length) override {
        caret[size_t(b)] = start;
        selection[size_t(b)] = length;
    }
    int boxCaret(int b) const override { return caret[size_t(b)]; }
    void focusBox(int b) override { focused = b; }
    void setProblemTimerInterval(int ms) override { problemTimer = ms; }
    void setScreenBackColor(Colour c) override { screenBack = c.paletteNumber(); }
    void placeScreen(int32_t w, int32_t l) override {
        width = w;
        left = l;
    }
    int32_t desktopWidth() const override { return 28800; }
    // The name is recorded even when the screen is not available; the result alone says whether it
    // opened.
    bool showScreen(const QString& name) override {
        shown.push_back(name.toStdString());
        return available.count(name.toStdString()) > 0;
    }
    // 0 stands for a screen that is not there; 4000 enters the centring sum in the queue panel
    // test.
    int32_t screenWidth(const QString& name) override {
        return available.count(name.toStdString()) ? 4000 : 0;
    }
    void tell(const QString& t) override { told.push_back(t); }
    void endProgram() override { ++ended; }

    // Returns -1 for a label that was never coloured, which keeps it apart from palette number 0.
    // Looking up with find adds no entry to the map.
    int back(A a, int i) const {
        auto it = backs.find({a, i});
        return it == backs.end() ? -1 : it->second;
    }

    std::map<Key, QString> captions;
    std::map<Key, int> backs;
    std::map<Key, int32_t> lefts;
    std::map<Key, bool> enabledState;
    // 29 entries for boxes 0 to 28: four for the channels, the rest for the problem list.
    std::vector<QString> boxes = std::vector<QString>(29);
    std::vector<int> caret = std::vector<int>(29);
    std::vector<int> selection = std::vector<int>(29);
    // -1 means that no handler moved the focus.
    int focused = -1;
    int problemTimer = 0;
    int screenBack = -1;
    int32_t width = 0, left = 0;
    std::vector<std::string> shown;
    std::set<std::string> available;
    std::vector<QString> told;
    int ended = 0;
};

// Replaces the panel's outgoing calls with recorders. stopMachineForEnd is left unset, so the
// hidden end first shows its own refusal and a test can add the call later.
class PanelRig : public test::TempRoot {
protected:
    PanelRig() {
        // The highest bottle number an entry may have; the box tests rely on 180 passing and 181
        // failing.
        s.bottleLimits[1] = 180;
        panel.calls.prints1 = [this] { calls.push_back("prints1"); };
        panel.calls.PRINT55 = [this](int16_t m) { calls.push_back("PRINT55 " + std::to_string(m)); };
        panel.calls.Command1_Click = [this](int i) { calls.push_back("Command1 " + std::to_string(i)); };
        panel.calls.Command2_Click = [this](int i) { calls.push_back("Command2 " + std::to_string(i)); };
        panel.calls.printbbs = [this](int16_t v) { calls.push_back("printbbs " + std::to_string(v)); };
        // Records the pending language at the moment of the call, which proves that the panel sets
        // it before calling.
        panel.calls.pvbvb = [this] { calls.push_back("pvbvb " + std::to_string(pending)); };
        panel.calls.prererer = [this](int16_t c, int16_t ch, int16_t b) {
            calls.push_back("prererer " + std::to_string(c) + " " + std::to_string(ch) + " " + std::to_string(b));
        };
    }
    float& runCell(int station, int k) { return s.stationRunState[rowBase(station, 20) + k]; }
    // The jog derives its step from the travel and its target from the position, so both are set
    // together.
    void yUnit(float travel, float position) {
        t.unitCell(unit::kY, unit::kMaxTravel) = travel;
        t.unitCell(unit::kY, unit::kPosition) = position;
    }

    StationState s;
    MachineTables t;
    Config config;
    // Needs config and the root folder first; members are built in the order of their declaration.
    MessageFiles messages{root, config};
    int16_t pending = 0, shownLanguage = 1, supervisorStarted = 0, editedBox = 0;
    RecordingPanelView view;
    // Declared after what it refers to. Tests may assign a fresh value to s or t, since the
    // objects stay in place and the references remain valid, but must not replace the objects
    // themselves.
    OperatorPanel panel{s, t, messages, {pending, shownLanguage, supervisorStarted, editedBox}, view};
    std::vector<std::string> calls;
};

using Panel = PanelRig;

// The label toggles run cell 12. Going from 1 to 0 resumes: first the home command, then PRINT55,
// with the pause word at 1 and home and step disabled. Going from 0 to 1 pauses: the word becomes
// 0, the buttons are enabled and no call goes out.
TEST_F(Panel, StationPauseHomesBeforeResumingAndNeverMovesWhenPausing) {
    struct Case {
        int label, station;
        float before;
        bool homes;
        float after;
        int aux, back;
        bool buttons;
    } const cases[] = {
        {33, 1, 0, false, 1, 0, 12, true},
        {33, 1, 1, true, 0, 1, 0, false},
        {34, 2, 0, false, 1, 0, 12, true},
        {34, 2, 1, true, 0, 1, 0, false},
    };
    for (const Case& c : cases) {
        calls.clear();
        runCell(c.station, 12) = c.before;
        // Neither 0 nor 1, so both outcomes prove that the word was written.
        t.plcAuxMailbox[c.station] = 7;
        panel.Label1_Click(c.label);
        EXPECT_EQ(runCell(c.station, 12), c.after) << c.label;
        EXPECT_EQ(t.plcAuxMailbox[c.station], c.aux);
        EXPECT_EQ(view.back(A::Label1, c.label), c.back);
        EXPECT_EQ(view.enabled(A::Command2, c.station - 1), c.buttons);
        // Home and step lie three indexes apart: 0 and 3 for station 1, 1 and 4 for station 2.
        EXPECT_EQ(view.enabled(A::Command2, c.station + 2), c.buttons);
        const std::string home = "Command2 " + std::to_string(c.station - 1);
        if (c.homes)
            EXPECT_EQ(calls, (std::vector<std::string>{home, "PRINT55 " + std::to_string(c.station)}));
        else
            EXPECT_TRUE(calls.empty());
        // Each station has 128 cells in Label9, so the last one is 127 for station 1 and 128 + 127
        // = 255 for station 2.
        const int firstCell = (c.station - 1) * 128;
        if (!c.homes) {
            EXPECT_EQ(view.back(A::Label9, firstCell + 127), 12);
        }
        // The home command is only recorded here, so the unit stays at 0 unless the panel itself
        // asks for a motion.
        EXPECT_EQ(t.unitCell(c.station, unit::kState), 0);
    }
}

// The first release does more than lift the pause: it starts the first transfer, carries gantry
// cell 5 into it and marks the supervisor as started. Later clicks find supervisorStarted at 1 and
// must not start that transfer again.
TEST_F(Panel, SupervisorPauseStartsTheSupervisorOnceAndLaterReleasesTheStations) {
    s.supervisorState[4] = 1;  // as start-up leaves it
    t.gantrySequence[5] = 1234;
    panel.Label1_Click(39);
    EXPECT_EQ(s.supervisorState[4], 0);
    // Gantry cell 9 follows the pause state, 0 here and 1 after the next click.
    EXPECT_EQ(t.gantrySequence[9], 0);
    EXPECT_EQ(t.transferSequence[0], 1);
    EXPECT_EQ(t.transferSequence[5], 1234);
    EXPECT_EQ(s.supervisorState[1], 1);
    EXPECT_EQ(supervisorStarted, 1);
    EXPECT_EQ(view.screenBack, 5);
    EXPECT_TRUE(view.enabled(A::Command1, 1));

    // Running: a pause and a release only set the stations' pause words to 0.
    t.transferSequence[0] = 0;
    // Set to 1 so that the fall to 0 can be seen on both stations.
    t.plcAuxMailbox[1] = t.plcAuxMailbox[2] = 1;
    panel.Label1_Click(39);
    EXPECT_EQ(s.supervisorState[4], 1);
    EXPECT_EQ(t.gantrySequence[9], 1);
    EXPECT_EQ(view.back(A::Label1, 39), 12);
    EXPECT_EQ(t.plcAuxMailbox[1], 0);
    EXPECT_EQ(t.plcAuxMailbox[2], 0);
    EXPECT_EQ(t.transferSequence[0], 0);  // no second first transfer
}

// A transfer already under way keeps its step and its data. supervisorStarted stays 0 because no
// first transfer was started by this click.
TEST_F(Panel, NotStartedWithATransferRunningStartsNoOtherTransfer) {
    t.transferSequence[0] = 3;
    t.transferSequence[4] = 77;
    panel.Label1_Click(39);
    EXPECT_EQ(t.transferSequence[0], 3);
    EXPECT_EQ(t.transferSequence[4], 77);
    EXPECT_EQ(supervisorStarted, 0);
    EXPECT_EQ(s.supervisorState[1], 1);
}

// Labels 41 and 42 fill the same cells from 86 on, one from serial 1 and the other from serial 16,
// so the later click replaces the earlier list. A serial of 0 is shown as dashes.
TEST_F(Panel, SerialListsShareTheirCellsAndClearModeClearsFirst) {
    s.slotSerials[1] = 42;
    s.slotSerials[16] = 7;
    panel.Label1_Click(41);
    EXPECT_EQ((view.captions[{A::Label6, 86}]), "42");
    EXPECT_EQ((view.captions[{A::Label6, 87}]), "---");
    panel.Label1_Click(42);
    EXPECT_EQ((view.captions[{A::Label6, 86}]), "7");
    // Clear mode serves one click: it empties the clicked station's serials before they are shown,
    // switches itself off and leaves the other station's serials alone.
    s.clearMode = 1;
    panel.Label1_Click(41);
    EXPECT_EQ(s.slotSerials[1], 0);
    EXPECT_EQ((view.captions[{A::Label6, 86}]), "---");
    EXPECT_EQ(s.clearMode, 0);
    EXPECT_EQ(view.back(A::Label4, 6), 0);
    EXPECT_EQ(s.slotSerials[16], 7);
}

// A jog moves by a fifth of the travel: 10000 / 5 = 2000, so 5000 becomes 7000 or 3000. 9000 +
// 2000 is cut to 10000, and 1000 - 2000 falls below 0 and becomes a reference run instead of a
// move.
TEST_F(Panel, YJogStaysWithinTheTravel) {
    struct Case {
        float travel, position;
        int label;
        float target, state;
    } const cases[] = {
        {10000, 5000, 43, 7000, unit::kMoveRequested},
        {10000, 9000, 43, 10000, unit::kMoveRequested},   // at most the travel
        {10000, 5000, 44, 3000, unit::kMoveRequested},
        {10000, 1000, 44, 0, unit::kReferenceRequested},  // at least 0: a reference run
        {10001, 0, 43, 2000, unit::kMoveRequested},       // 2000.2 rounds to a whole step
    };
    for (const Case& c : cases) {
        // State and target are cleared for each row, as the request of the row before would
        // otherwise pass for this one's.
        t.unitCell(unit::kY, unit::kState) = 0;
        t.unitCell(unit::kY, unit::kTarget) = 0;
        yUnit(c.travel, c.position);
        panel.Label1_Click(c.label);
        EXPECT_EQ(t.unitCell(unit::kY, unit::kState), c.state) << c.position;
        // A reference run is given no target to compare, so the target is checked for moves only.
        if (c.state == unit::kMoveRequested) {
            EXPECT_EQ(t.unitCell(unit::kY, unit::kTarget), c.target) << c.position;
        }
    }
    EXPECT_TRUE(view.told.empty());
}

// Each row sets one single condition, which shows that any of the six is enough to refuse. The
// dose rows use flag and result separately and different channels, so the check has to cover both
// cells.
TEST_F(Panel, YJogIsRefusedWhileTheGantryMovesOrADoseRuns) {
    struct Case {
        const char* what;
        std::function<void(MachineTables&)> set;
    } const cases[] = {
        {"gantry", [](MachineTables& m) { m.gantrySequence[1] = 5; }},
        {"transfer", [](MachineTables& m) { m.transferSequence[0] = 1; }},
        {"swap", [](MachineTables& m) { m.swapSequence[1] = 2; }},
        {"hands", [](MachineTables& m) { m.handsState = 1; }},
        {"dose flag", [](MachineTables& m) { m.doseCell(3, dose::kFlag) = 1; }},
        {"dose pending", [](MachineTables& m) { m.doseCell(2, dose::kResult) = code::kPending; }},
    };
    for (const Case& c : cases) {
        // A fresh table removes the condition of the row before. It also resets the Y unit, so
        // travel and position must be set again.
        t = MachineTables();
        yUnit(10000, 5000);
        c.set(t);
        view.told.clear();
        panel.Label1_Click(43);
        panel.Label1_Click(44);
        EXPECT_EQ(t.unitCell(unit::kY, unit::kState), 0) << c.what;
        // One message per direction, up and down.
        EXPECT_EQ(view.told.size(), 2u) << c.what;
    }
}

// A click handles one thing, in a fixed order: the zero prompt, then the stray-weight banner, then
// the alarm request. In the first row both prompts wait, yet only the zero prompt changes, from 1
// to 2, and the other needs a click of its own. Codes 3, 4, 7 and 8 turn the request to 88, while
// code 5 leaves it at 99.
TEST_F(Panel, PromptBannerAcknowledgesTheZeroPromptFirst) {
    struct Case {
        int16_t zero, stray;
        float state, code;
        int16_t zeroAfter, strayAfter;
        float stateAfter;
        bool hidden;
    } const cases[] = {
        {1, 1, 99, 8, 2, 1, 99, false},   // zero prompt waiting: acknowledged, nothing else
        {0, 1, 99, 8, 0, 0, 99, true},    // stray-weight banner hidden
        {0, 0, 99, 8, 0, 0, 88, false},   // prompt dismissed; Timer3 hides it
        {0, 0, 1, 3, 0, 0, 88, false},
        {0, 0, 99, 7, 0, 0, 88, false},
        {0, 0, 99, 4, 0, 0, 88, false},
        {0, 0, 0, 0, 0, 0, 0, true},      // nothing pending: the banner goes
        {0, 0, 99, 5, 0, 0, 99, false},   // a code the system does not raise stays
    };
    for (const Case& c : cases) {
        // Emptied so that an entry for label 46 can only come from this row's click.
        view.lefts.clear();
        s.zeroPromptState[0] = c.zero;
        s.zeroPromptState[5] = c.stray;
        t.alarmRequest[0] = c.state;
        t.alarmRequest[1] = c.code;
        panel.Label1_Click(46);
        EXPECT_EQ(s.zeroPromptState[0], c.zeroAfter);
        EXPECT_EQ(s.zeroPromptState[5], c.strayAfter);
        EXPECT_EQ(t.alarmRequest[0], c.stateAfter) << c.code;
        EXPECT_EQ(view.lefts.count({A::Label1, 46}) > 0, c.hidden) << c.state << " " << c.code;
    }
}

// Goes through the label switches that need just one or two checks each.
TEST_F(Panel, SmallSwitchesOfLabel1) {
    panel.Label1_Click(52);
    EXPECT_EQ(s.storeListMode, 1);
    EXPECT_EQ(calls, std::vector<std::string>{"prints1"});
    view.backs[{A::Label1, 7}] = 3;  // a cyan mark on a line number
    panel.Label1_Click(7);
    EXPECT_EQ(view.back(A::Label1, 7), 0);
    // Label 32 is cleared along with 7, although only 7 was marked and clicked. It had no entry
    // before, so 0 proves that it was written.
    EXPECT_EQ(view.back(A::Label1, 32), 0);
    s.alarmCountdownStart = 500;
    panel.Label1_Click(47);
    EXPECT_EQ(s.alarmCountdownStart, 300);
    for (int i = 53; i <= 56; ++i) {
        panel.Label1_Click(i);
        EXPECT_EQ((view.lefts[{A::Label1, i}]), -20000);
    }
    t.badUnitStateCount = 12;
    panel.Label1_Click(61);
    EXPECT_EQ(t.badUnitStateCount, 0);
    // 39 is left out because it is the supervisor's switch.
    for (int i : {35, 36, 37, 38, 40}) panel.Label1_Click(i);
    EXPECT_EQ(view.shown, std::vector<std::string>(5, "QV09H"));
}

// Steps 1 to 2, 2 to 3 and 3 back to 1. A shown language of 0 leads to 1 like the last one, so the
// pending language stays within 1 to 3.
TEST_F(Panel, TheLanguageButtonStepsThroughTheThreeLanguages) {
    for (int16_t from : {1, 2, 3, 0}) {
        calls.clear();
        shownLanguage = from;
        panel.Label1_Click(48);
        const int16_t expected = from == 3 || from == 0 ? 1 : int16_t(from + 1);
        EXPECT_EQ(calls, std::vector<std::string>{"pvbvb " + std::to_string(expected)}) << from;
    }
}

// The setting is a number that becomes part of the screen's name, 40 giving QV40, and 0 means no
// panel. The state turns to 1 only when the view reports that the screen opened; otherwise the
// program would go on talking to a panel that is not there.
TEST_F(Panel, QueuePanelOpensOnlyWhenConfiguredAndThere) {
    s.queuePanelSetting = 0;
    panel.Label1_Click(45);
    panel.Label2_Click(3);
    EXPECT_TRUE(view.shown.empty());
    EXPECT_EQ(s.queuePanelState, 0);

    s.queuePanelSetting = 40;
    panel.Label1_Click(45);  // not there: reported by the view, not taken as open
    EXPECT_EQ(s.queuePanelState, 0);
    view.available.insert("QV40");
    panel.Label1_Click(45);
    EXPECT_EQ(s.queuePanelState, 1);

    // The line panel toggle: open asks it to close; closed opens and places the screen.
    panel.Label2_Click(0);
    // The panel is not closed directly: a flag asks it to close.
    EXPECT_EQ(s.queuePanelFlags[7], 1);
    s.queuePanelState = 0;
    panel.Label2_Click(0);
    EXPECT_EQ(s.queuePanelState, 1);
    EXPECT_EQ(s.queuePanelFlags[2], 0);  // a record cell, not the redraw
    EXPECT_EQ(s.queuePanelRedraw, 1);
    EXPECT_EQ(view.width, 13560);
    // The main screen and the panel beside it are centred as one block: 28800 - 13560 - 4000 =
    // 11240, half of which is 5620 on the left.
    EXPECT_EQ(view.left, (28800 - 13560 - 4000) / 2);
}

// Label 0 raises an alarm request directly, while labels 86 to 89 go out as calls for channels 1
// to 4 with codes 995 to 998.
TEST_F(Panel, BannerPreviewsOnTheBottleList) {
    panel.Label6_Click(0);
    EXPECT_EQ(t.alarmRequest[0], 1);
    EXPECT_EQ(t.alarmRequest[1], 8);
    for (int i = 86; i <= 89; ++i) panel.Label6_Click(i);
    // One past the last preview; it must add no fifth entry to the list.
    panel.Label6_Click(90);
    EXPECT_EQ(calls, (std::vector<std::string>{"prererer 995 1 88", "prererer 996 2 53", "prererer 997 3 6",
                                               "prererer 998 4 123"}));
}

// The limit is the label's index plus one: label 4 gives 5 and label 0 gives 1. Label 15 belongs
// to the same array but is a switch of its own and must not alter the limit.
TEST_F(Panel, AutoFillLimitAndRequeueSwitch) {
    panel.Label8_Click(4);
    EXPECT_EQ(s.autoFillLimit, 5);
    EXPECT_EQ(view.back(A::Label8, 4), 3);
    panel.Label8_Click(0);
    EXPECT_EQ(s.autoFillLimit, 1);
    // Choosing a new limit takes the mark off the label chosen before.
    EXPECT_EQ(view.back(A::Label8, 4), 0);
    panel.Label8_Click(15);
    EXPECT_EQ(s.requeueAllowed, 1);
    EXPECT_EQ(view.back(A::Label8, 15), 12);
    panel.Label8_Click(15);
    EXPECT_EQ(s.requeueAllowed, 0);
    EXPECT_EQ(view.back(A::Label8, 15), 0);
    EXPECT_EQ(s.autoFillLimit, 1);
}

// A station counts as busy when its start button is disabled, so the flags are taken from the view
// and not from the run cells.
TEST_F(Panel, CupGridOpensTheTestPanelWithTheBusyStations) {
    view.enabledState[{A::Command1, 1}] = false;  // station 1 running
    panel.Label9_Click(112);
    EXPECT_EQ(t.stationBusyFlags[1], 1);
    EXPECT_EQ(t.stationBusyFlags[2], 0);
    panel.Label9_Click(4);
    panel.Label9_Click(5);
    // Three clicks, two openings: not every cell of Label9 leads to this screen.
    EXPECT_EQ(view.shown, (std::vector<std::string>{"QV09A7", "QV09A7"}));
}

// There are two ways to end. If stopMachineForEnd is not set, the panel refuses with a message
// while a station runs. If it is set, its result alone decides, and false leaves the program
// running.
TEST_F(Panel, HiddenEndStopsTheMachineSafelyFirst) {
    // Without the commands' safe stop: refused while a station runs.
    runCell(2, 1) = 3;
    panel.Label9_Click(247);
    EXPECT_EQ(view.ended, 0);
    EXPECT_EQ(view.told.size(), 1u);
    runCell(2, 1) = 0;
    panel.Label9_Click(247);
    EXPECT_EQ(view.ended, 1);

    // With it: the operator's answer decides.
    bool answer = false;
    // Captures answer by reference, so the second click gets the changed value.
    panel.calls.stopMachineForEnd = [&] { return answer; };
    panel.Label9_Click(247);
    EXPECT_EQ(view.ended, 1);
    answer = true;
    panel.Label9_Click(247);
    EXPECT_EQ(view.ended, 2);
}

// Labels 8 and 9 choose between two views and mark the chosen one. Each water switch works from
// two labels per station, 20 and 24 or 21 and 25, and toggles between 0 and 1.
TEST_F(Panel, CupTableBottleViewsAndWaterSwitches) {
    panel.Label18_Click(5);
    EXPECT_EQ(view.shown, std::vector<std::string>{"QV09A4"});
    panel.Label18_Click(9);
    EXPECT_EQ(view.back(A::Label18, 9), 9);
    EXPECT_EQ(view.back(A::Label18, 8), 0);
    panel.Label18_Click(8);
    EXPECT_EQ(calls, (std::vector<std::string>{"printbbs 1", "printbbs 0"}));

    struct Case {
        int label, station;
        int16_t before, after;
        int back;
    } const cases[] = {
        {20, 1, 0, 1, 12}, {24, 1, 1, 0, 3}, {21, 2, 0, 1, 12}, {25, 2, 1, 0, 3}, {20, 1, 9, 9, -1}, {25, 2, 9, 9, -1},
    };
    for (const Case& c : cases) {
        // Cleared so that -1 can show that nothing was coloured. The rows with 9 need this, since
        // that value is neither toggled nor redrawn.
        view.backs.clear();
        s.stationWaterOff[c.station] = c.before;
        panel.Label18_Click(c.label);
        EXPECT_EQ(s.stationWaterOff[c.station], c.after) << c.label;
        // The colour goes to 24 or 25 even when 20 or 21 was clicked.
        EXPECT_EQ(view.back(A::Label18, c.station == 1 ? 24 : 25), c.back) << c.label;
    }
}

// Either range label of a station toggles the same word and colours both labels. In delete mode
// the click goes to Command1 instead, with 9 for station 2, and the supervision word stays
// untouched.
TEST_F(Panel, RangeLabelsSwitchSideSupervisionOrSendTheDeleteModeTo) {
    panel.Label19_Click(17);
    EXPECT_EQ(s.sideSupervisionOff[1], 1);
    EXPECT_EQ(view.back(A::Label19, 16), 12);
    EXPECT_EQ(view.back(A::Label19, 17), 12);
    panel.Label19_Click(16);
    EXPECT_EQ(s.sideSupervisionOff[1], 0);
    EXPECT_EQ(view.back(A::Label19, 17), 0);
    s.deleteMode = 1;
    panel.Label19_Click(18);
    EXPECT_EQ(calls, std::vector<std::string>{"Command1 9"});
    // The mode is used up by this click, so the next one toggles supervision again.
    EXPECT_EQ(s.deleteMode, 0);
    EXPECT_EQ(s.sideSupervisionOff[2], 0);
    EXPECT_EQ(view.back(A::Label4, 5), 0);
    panel.Label19_Click(8);
    EXPECT_EQ(s.queueOrder[0], 1);
    panel.Label19_Click(8);
    EXPECT_EQ(s.queueOrder[0], 0);
}

// A refused entry is emptied without a message: 0 in a problem-list box is
// how a blocked bottle is cleared. The head boxes keep their range guard (the
// bottle indexes the position tables): a refused entry leaves the channel's
// bottle as it was.
TEST_F(Panel, BottleBoxEntriesAreTakenOrEmptiedSilently) {
    struct Case {
        int box;
        const char* text;
        int16_t bottleAfter;  // channel's bottle (head boxes)
        const char* boxAfter;
        bool refused, timer;
    } const cases[] = {
        {0, "12", 12, "12", false, false},
        {1, " 7 ", 7, " 7 ", false, false},
        {2, "0", 0, "0", false, false},     // removes the channel's bottle
        {3, "", 0, "", false, false},
        {0, "abc", 0, "abc", false, false}, // non-numeric reads as 0
        {1, "180", 180, "180", false, false},
        {1, "1234", 5, "", true, false},    // too long: emptied, the channel keeps its bottle
        {2, "-5", 5, "", true, false},      // not a bottle
        {3, "999", 5, "", true, false},     // beyond the highest bottle
        {0, "181", 5, "", true, false},
        {1, "1e3", 1, "1e3", false, false}, // the leading number only
        {4, "88", 5, "88", false, true},
        {27, "180", 5, "180", false, true},
        {28, "1", 5, "1", false, true},
        {5, "0", 5, "", true, false},       // clears a blocked bottle
        {6, "181", 5, "", true, false},
        {7, "x", 5, "", true, false},
        {8, "", 5, "", false, false},
        {9, "12345", 5, "", true, false},
        {10, "1000", 5, "", true, false},
        {11, "-1", 5, "", true, false},
    };
    for (const Case& c : cases) {
        // Starts from 5 in both arrays, so a refused entry shows as 5 and an accepted one as a new
        // bottle with the last bottle at 0.
        for (int ch = 1; ch <= 4; ++ch) {
            s.channelBottle[ch] = 5;
            s.channelLastBottle[ch] = 5;
        }
        view.told.clear();
        view.problemTimer = 0;
        s.alarmCountdownStart = 77;
        // Leaving a box must reset this to 0 whether the entry is taken or refused.
        editedBox = 3;
        view.boxes[size_t(c.box)] = QString::fromLatin1(c.text);
        panel.Text1_LostFocus(c.box);
        EXPECT_EQ(editedBox, 0);
        EXPECT_EQ(view.boxes[size_t(c.box)], QString::fromLatin1(c.boxAfter)) << c.box << " " << c.text;
        // Box 0 is channel 1, hence the + 1. Boxes from 4 on have no channel, and bottleAfter is
        // not compared for them.
        if (c.box <= 3) {
            EXPECT_EQ(s.channelBottle[c.box + 1], c.bottleAfter) << c.text;
            EXPECT_EQ(s.channelLastBottle[c.box + 1], c.refused ? 5 : 0) << c.text;
        }
        EXPECT_TRUE(view.told.empty()) << c.box << " " << c.text;
        // An accepted problem-list entry starts the countdown: interval 30 and the start value
        // back to 0. An empty or refused one leaves both as they were, as the 77 shows.
        EXPECT_EQ(view.problemTimer, c.timer ? 30 : 0) << c.text;
        EXPECT_EQ(s.alarmCountdownStart, c.timer ? 0 : 77) << c.text;
    }
}

// The guard holds below a highest bottle number beyond the position tables.
TEST_F(Panel, AHeadBoxNeverTakesABottleBeyondThePositionTables) {
    // Raised far above the tables, so the refusal of 191 cannot come from the configured limit.
    // 190 is the last number taken.
    s.bottleLimits[1] = 999;
    s.channelBottle[1] = 5;
    view.boxes[0] = QStringLiteral("191");
    panel.Text1_LostFocus(0);
    EXPECT_EQ(view.boxes[0], QString());
    EXPECT_EQ(s.channelBottle[1], 5);
    view.boxes[0] = QStringLiteral("190");
    panel.Text1_LostFocus(0);
    EXPECT_EQ(s.channelBottle[1], 190);
    EXPECT_TRUE(view.told.empty());
}

// Focus on a channel box stores its number plus one, and on a problem-list box 0. Enter goes one
// box on, but 27 and 28 both lead to box 0; Up goes one box back and does nothing in box 0. A key
// that moved the focus is set to 0 so that the box does not handle it as well.
TEST_F(Panel, BoxFocusAndKeys) {
    panel.Text1_GotFocus(2);
    EXPECT_EQ(editedBox, 3);
    panel.Text1_GotFocus(10);
    EXPECT_EQ(editedBox, 0);
    struct Case {
        int box, key;
        bool keyDown;
        int focusAfter, keyAfter;
    } const cases[] = {
        {3, 13, false, 4, 0}, {26, 13, false, 27, 0}, {27, 13, false, 0, 0}, {28, 13, false, 0, 0},
        {5, 38, true, 4, 0},  {0, 38, true, -1, 38},  {5, 40, true, -1, 40}, {5, '7', false, -1, '7'},
    };
    for (const Case& c : cases) {
        // -1 lets the rows without a move be told from a move to box 0.
        view.focused = -1;
        int key = c.key;
        if (c.keyDown)
            panel.Text1_KeyDown(c.box, key);
        else
            panel.Text1_KeyPress(c.box, key);
        EXPECT_EQ(view.focused, c.focusAfter) << c.box << " " << c.key;
        EXPECT_EQ(key, c.keyAfter);
        if (!c.keyDown) {
            // After a key press one character is selected, so the next one typed replaces it
            // instead of being inserted.
            EXPECT_EQ(view.selection[size_t(c.box)], 1);
        }
    }
}

// Every index in every state: the Part's result or a message, never an
// exception, never a motion while a dose runs.
TEST_F(Panel, EveryIndexInEveryStateIsSafe) {
    // The four rounds differ in run state, queue panel, delete mode, clear mode and a water word
    // of 9, while a posted dose is present in each round.
    for (int state = 0; state < 4; ++state) {
        t = MachineTables();
        s = StationState();
        // The fresh state has lost the rig's bottle limit, so it is set again.
        s.bottleLimits[1] = 180;
        s.queuePanelSetting = state % 2 ? 40 : 0;
        s.deleteMode = int16_t(state == 2);
        s.clearMode = int16_t(state == 3);
        s.stationWaterOff[1] = state == 1 ? 9 : 0;
        runCell(1, 1) = float(state);
        t.doseCell(1, dose::kFlag) = 1;
        t.doseCell(1, dose::kResult) = code::kPending;
        yUnit(10000, 5000);
        // Runs beyond both ends of the label indexes. Label9's 247 is skipped because it would end
        // the program, and the box handlers that read the view's boxes get 0 to 28 only.
        for (int i = -3; i <= 300; ++i) {
            // Gives values from -3 to 4, since the remainder of a negative number is negative.
            // Languages outside 1 to 3 are thus tried as well.
            shownLanguage = int16_t(i % 5);
            EXPECT_NO_THROW({
                panel.Label1_Click(i);
                panel.Label2_Click(i);
                panel.Label6_Click(i);
                panel.Label8_Click(i);
                panel.Label18_Click(i);
                panel.Label19_Click(i);
                if (i != 247) panel.Label9_Click(i);
                int k = i;
                panel.Text1_KeyDown(i, k);
                k = i;
                if (i >= 0 && i <= 28) panel.Text1_KeyPress(i, k);
                panel.Text1_GotFocus(i);
                if (i >= 0 && i <= 28) panel.Text1_LostFocus(i);
            }) << i;
        }
        // The Y jog labels were among those clicked, so 0 shows that the posted dose held them
        // back.
        EXPECT_EQ(t.unitCell(unit::kY, unit::kState), 0) << state;
        // Whatever language was shown, the next one chosen has to be one of the three.
        EXPECT_GE(pending, 1);
        EXPECT_LE(pending, 3);
    }
}

}  // namespace
}  // namespace qv
