// Start-up of the main screen: load, activation, background click and the
// last-run stamp.
#include "station/QV09E.h"

#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "platform/Launch.h"
#include "platform/Logging.h"
#include "platform/Values.h"
#include "station/HiddenController.h"
#include "station/StartupValues.h"
#include "store/MachineTables.h"
#include "store/PositionHelpers.h"
#include "store/SettingsRecordMap.h"
#include "store/Store.h"

#include <cmath>

namespace qv {

namespace general = settings::general;

namespace {

// Settings 44 record 13 carries the window offset besides the low content limit.
constexpr int16_t kTopOffsetRecord = general::kLowContentLimit;

// Started by Form_Load with the single argument P, when automatic label mode is set and the probe
// finds the program not running.
const QString kLabelProgram = QStringLiteral("c:\\kvrsexe\\rowcat.exe");

}  // namespace

// Prepares the screen before it is shown: data folders are mapped ahead of the steps that read
// settings, the controller is loaded before its link state is asked, and then state, colours and
// captions get their starting values. Form_Activate carries on with the window's place and the
// one-time machine set-up.
void QV09E::Form_Load() {
    step("window height", [&] { setHeight(kWindowHeight); });
    for (const QString& folder : mainScreenDataFolders()) step("data folder", [&] { store_.root.mapFolder(folder); });
    step("balances", [&] {
        t_.firstBalance = 1;
        t_.lastBalance = 4;
    });
    step("machine controller", [&] { controller_.load(); });
    // Kept for later: Form_Activate homes the turntables only when this is true.
    linked_ = controller_.linked();
    if (!linked_) qCWarning(lcStation) << "QV09E: no PLC link; the main screen asks nothing of the machine";
    // A silent PLC is shown when the link sees it: the main loop's tick
    // waits behind the machine tick's failing exchanges.
    if (linked_) controller_.watchLinkTrouble([this] {
        // Redraws on a change only; a report that matches what is already shown costs nothing.
        if (linkTrouble() != shownLinkTrouble_) showLinkState();
    });
    step("start time", [&] {
        state.mainLoopHeld = 0;
        // ptiopop measures the length of the run from this time before it writes a new stamp.
        startTime = now();
    });
    step("balance check days", [&] {
        balanceCheckDays = toInt16Or(settingValue(settings::kGeneralFile, general::kBalanceCheckDays, 3), 0);
        // A setting that is missing, unreadable or below 1 gives 30 days.
        if (balanceCheckDays < 1) balanceCheckDays = 30;
    });
    step("batch option", [&] {
        state.queueBatchOption = 5;
        state.fabricOffWater = 0;
    });
    step("fabric and water", [&] {
        const WaterSettings w = parseWaterSettings(settingText(settings::kGeneralFile, 41));
        state.fabricOffWater = w.fabricOffWater;
        // The parsed flags count from 0 and the state's stations from 1, so flag 0 belongs to
        // station 1.
        if (w.waterOff[0]) state.stationWaterOff[1] = 9;
        if (w.waterOff[1]) state.stationWaterOff[2] = 9;
    });
    step("main loop timer", [&] {
        Timer1.setInterval(kMainLoopMs);
        state.cupSlotCursor1 = 0;
        state.cupSlotCursor2 = 16;
        state.minimumLineAmount = 0.03f;
    });
    step("hand check count", [&] { Label4[7].setCaption(QStringLiteral("0")); });
    step("store list shading", [&] {
        // The grey falls by 6 a row from bottom to top: row 23 gets 150 and row 0 gets 150 - 138 =
        // 12.
        for (int r = 23; r >= 0; --r) {
            const int v = 150 - 6 * (23 - r);
            Label12[r].setBackColor(rgb(v, v, v));
            Label14[r].setBackColor(rgb(v, v, v));
        }
        state.recipeEntryWaitStart = 0;
        // Fifteen steps of 10 cover both halves of the 30 labels: rows 14 and 29 get 150, rows 0
        // and 15 get 10.
        for (int r = 14; r >= 0; --r) {
            const int v = 150 - 10 * (14 - r);
            for (LabelArray* a : {&Label2, &Label16}) {
                (*a)[r].setBackColor(rgb(v, v, v));
                (*a)[r + 15].setBackColor(rgb(v, v, v));
            }
        }
    });
    step("cup grid", [&] { PRINT55(0); });
    step("zero checks", [&] {
        state.zeroCheck.fill(0);
        t_.plcAuxMailbox[1] = 0;
        t_.plcAuxMailbox[2] = 0;
    });
    step("banners", [&] {
        // These labels are parked off the left edge until needed; index 46 is the prompt banner.
        Label1[46].setLeft(-20000);
        for (int i = 53; i <= 56; ++i) Label1[i].setLeft(-20000);
    });
    step("buttons", [&] {
        Command1[14].setEnabled(true);
        Command1[1].setEnabled(true);
        Command1[4].setEnabled(true);
    });
    step("background", [&] { setBackColor(0); });
    step("settle time", [&] {
        // The default of 2 stands unless the setting lies within 1 to 10: a 4 is taken, while 0 or
        // 12 leaves 2.
        state.channelTimes[0] = 2;
        const double v = settingValue(settings::kGeneralFile, general::kSettleTime, 4);
        if (v >= 1 && v <= 10) state.channelTimes[0] = float(v);
    });
    step("label program", [&] {
        state.labelPrintMode = 0;
        // This return leaves just the label step, with the mode still 0; the captions and history
        // files are handled regardless.
        if (settingText(settings::kPrintLayoutFile, settings::kAutoLabelMode).first(4) != "AUTO") return;
        int16_t count = 0, err = 0;
        // Without the label program's folder there is no probe: the program is not running.
        store_.printJobs.accessPrintJobFile(0, count, PrintJobFiles::kProbe, err);
        if (count == 0) {
            // A failed start is told to the operator, and the mode still becomes 2 below.
            const LaunchResult r = launcher_.launch(kLabelProgram, {QStringLiteral("P")});
            if (!r) alert(QStringLiteral("The label program could not be started.\n") + r.error);
        }
        state.labelPrintMode = 2;
    });
    step("captions", [&] { pvbvb(); });
    step("history files", [&] { checkArchivesAtStartup(); });
}

// The steps down to the main loop restart run at each activation, so the window is placed again
// every time. The rest runs once, guarded by activationDone, because it homes turntables and
// resets state that a running station relies on.
void QV09E::Form_Activate() {
    step("top offset", [&] {
        screenTopOffset = parseTopOffset(settingText(settings::kGeneralFile, kTopOffsetRecord), screenTopOffset);
    });
    step("window placement", [&] {
        // Centres the window, with halves rounded to the even number: a screen 1000 wide and a
        // window 800 wide give left 100. The top offset is subtracted, so a positive one moves the
        // window up.
        const int32_t left = int32_t(roundHalfEven((screenWidth() - double(kWindowWidth)) / 2));
        const int32_t top = int32_t(roundHalfEven((screenHeight() - double(kWindowHeight)) / 2)) - screenTopOffset;
        setGeometry(left, top, kWindowWidth, kWindowHeight);
    });
    step("unit labels", [&] {
        for (int i = 57; i <= 60; ++i) Label1[i].setBackColor(rgb(60, 90, 90));
    });
    step("main loop restart", [&] {
        // Only a loop held with the value 1 is released here. The resume time is stamped so that
        // the restart can be told from the start of the program.
        if (state.mainLoopHeld != 1) return;
        state.mainLoopHeld = 0;
        Timer1.setInterval(kMainLoopMs);
        mainLoopResumeTime = now();
    });
    if (activationDone != 0) return;

    // A reference run the machine cycle never executes would leave the unit
    // waiting for good, and everything that waits on it.
    auto home = [&](int16_t unit) {
        if (!linked_) {
            qCInfo(lcStation) << "QV09E: no PLC link, turntable" << unit << "is not homed";
            return;
        }
        int32_t target = 0;
        requestUnitMove(t_, unit, target);
    };

    step("history code tag", [&] {
        state.historyCodeTag = toInt16Or(settingValue(settings::kPrintLayoutFile, settings::kTagHistoryCode, 1), 0);
    });
    step("home turntable 1", [&] { home(1); });
    step("minimum dose", [&] {
        const double v = settingValue(settings::kGeneralFile, general::kMinimumSolution, 6);
        // Outside 1 to 10 the minimum becomes 4 rather than the nearest limit: 0.5 and 12 both
        // give 4, while 10 is kept.
        t_.minDoseAmount = v < 1 || v > 10 ? 4.0f : float(v);
    });
    step("prompt banner", [&] { Label1_Click(46); });
    step("PLC word 0", [&] { t_.plcWriteMailbox[0] = 0; });
    step("fast stirring minutes", [&] {
        double v = settingValue(settings::kGeneralFile, general::kFastStirMinutes, 2);
        // Limits the minutes to 3 to 10: a missing setting read as 0 gives 3, and 12 gives 10.
        if (v > 10) v = 10;
        if (v < 3) v = 3;
        t_.fastStirTimer[0] = float(v);
    });
    step("last-run stamp", [&] { ptiopop(1); });
    step("position bottles", [&] { clearAssignedPositionBottles(store_.settings, store_.ingredients); });
    step("queue order", [&] {
        // Label19_Click(8) flips the order and sets the caption, so the opposite of the wanted
        // value is stored first. A setting of 1 stores 0 and the click makes it 1; a setting of 0
        // stores 1, which the click raises to 2 and wraps to 0.
        state.queueOrder[0] = settingValue(settings::kGeneralFile, general::kSlotOrder, 1) > 0 ? 0 : 1;
        Label19_Click(8);
    });
    step("supervisor pause", [&] {
        state.supervisorState[4] = 1;
        Label1[39].setBackColor(12);
    });
    step("main store", [&] { Label4_Click(3); });
    step("bottle panel", [&] { Label18_Click(8); });
    step("highest bottle", [&] {
        state.bottleLimits[1] = toInt16Or(settingValue(settings::kGeneralFile, general::kBottleCount, 3), 0);
        // The limit never starts below 120: a setting of 80 gives 120, and 150 stays.
        if (state.bottleLimits[1] < 120) state.bottleLimits[1] = 120;
    });
    step("Y threshold", [&] {
        // The threshold lies 100 above the stored Y position: 2400 gives 2500.
        t_.yThreshold = toInt32(settingValue(settings::kPositionFile, settings::positionRecord(5, settings::kPosY), 7) + 100);
    });
    step("balance check position", [&] {
        state.bottleLimits[0] = toInt16Or(settingValue(settings::kGeneralFile, general::kBalanceCheckPosition, 3), 0);
        // Only a position within 1 to 186 is shown in the box; another value stays in the state
        // but leaves the box as it was.
        if (state.bottleLimits[0] >= 1 && state.bottleLimits[0] <= 186)
            Text1[28].setText(QString::fromLatin1(formatPicture(double(state.bottleLimits[0]), "##0")));
    });
    step("gantry re-home limit", [&] {
        int16_t v = toInt16Or(settingValue(settings::kGeneralFile, general::kGantryRehomeMoves, 4), 0);
        // Zero must be replaced before the limits are applied, or a missing setting would end at
        // 50 instead of 100. Otherwise 30 becomes 50 and 250 becomes 200.
        if (v == 0) v = 100;
        if (v > 200) v = 200;
        if (v < 50) v = 50;
        state.gantryRehomeLimit = v;
    });
    step("home turntable 2", [&] { home(2); });
    step("dose time limit", [&] {
        double v = settingValue(settings::kGeneralFile, general::kDoseTimeLimit, 3);
        // As above, zero is taken first and means 60; without this line it would be raised to 30.
        if (v == 0) v = 60;
        if (v < 30) v = 30;
        if (v > 200) v = 200;
        state.dosingTimeLimit = float(v);
    });
    step("flush cups", [&] {
        const FlushCups f = parseFlushCups(settingText(settings::kGeneralFile, general::kCupsPerTurntable));
        state.flushCup[1] = f.station1;
        state.flushCup[2] = f.station2;
    });
    step("cup numbers", [&] {
        for (int k = 0; k <= 15; ++k) {
            Label8[k].setBackColor(0);
            // Needs the flush cup read in the step before. Labels count from 0 and cups from 1:
            // with station 1's flush cup at 12, labels 0 to 11 get colour 15 and labels 12 to 15
            // get 7.
            Label8[k].setForeColor(k + 1 <= state.flushCup[1] ? 15 : 7);
        }
    });
    step("heads", [&] {
        state.channelEnableFlags = settingText(settings::kGeneralFile, general::kHeadFlags).first(4);
        for (int h = 1; h <= 4; ++h) {
            // One character per head, and anything but 1 switches it off. With 1011, head 2 is
            // off: Label19(1) and Text1(1) show it, and channelBottle[2] is cleared so no bottle
            // stays assigned to it.
            if (state.channelEnableFlags.at(h - 1) == '1') continue;
            Label19[h - 1].setBackColor(5);
            Label19[h - 1].setCaption(QStringLiteral("OFF"));
            Text1[h - 1].setText(QStringLiteral("---"));
            state.channelBottle[h] = 0;
        }
    });
    step("empty bottle weight", [&] {
        const double v = settingValue(settings::kGeneralFile, general::kBottleEmptyWeight, 7);
        // Accepts weights above 50 and up to 300; a missing setting, or exactly 50, gives 300.
        state.supervisorState[10] = v > 50 && v <= 300 ? float(v) : 300.0f;
    });
    step("queue panel", [&] {
        state.queuePanelSetting = toInt16Or(settingValue(settings::kGeneralFile, general::kQueuePanel, 2), 0);
    });
    step("home both turntables", [&] {
        home(1);
        home(2);
    });
    // Set at the very end, so later activations stop after the main loop restart.
    activationDone = 1;
}

// A click on the background stands for Command2(2), but only while the machine is marked as
// stopped.
void QV09E::Form_Click() {
    if (t_.machineStopped == 1) Command2_Click(2);
}

// Any mode but 0 compares the stored stamp with the clock and writes no new one; mode 0 writes the
// stamp.
void QV09E::ptiopop(int16_t mode) {
    const DateParts p = clock_.parts();
    if (mode != 0) {
        const LastRunStamp s = parseLastRunStamp(settingText(settings::kGeneralFile, general::kLastRunStamp));
        const int nowMinutes = p.hour * 60 + p.minute;
        // A break of more than 60 minutes, or another day, starts the fast stirring timer and sets
        // the PLC word. A stamp of 08:00 is minute 480: at 08:45 the gap is 45 and nothing
        // happens, at 09:01 it is 61. From 23:50 to 00:10 the day differs, so that short break
        // counts too.
        if (std::abs(nowMinutes - s.minuteOfDay) > 60 || s.day != p.day) {
            t_.fastStirTimer[3] = now();
            t_.plcWriteMailbox[21] = 1;
        }
        return;
    }
    if (elapsedSince(startTime, now()) < 180) return;  // a short run keeps the older stamp
    store_.settings.writeText(settings::kGeneralFile, general::kLastRunStamp, formatLastRunStamp(p));
}

}  // namespace qv
