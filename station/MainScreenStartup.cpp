// Start-up of the main screen: load, activation, background click and the
// last-run stamp.
#include "station/MainScreenStartup.h"

#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "platform/Launch.h"
#include "platform/Logging.h"
#include "platform/Values.h"
#include "station/HiddenController.h"
#include "station/MainScreenCaptions.h"
#include "station/MainScreenSettings.h"
#include "station/MainScreenStep.h"
#include "station/QV09E.h"
#include "station/StartupValues.h"
#include "store/MachineTables.h"
#include "store/PositionHelpers.h"
#include "store/SettingsRecordMap.h"
#include "store/Store.h"
#include "store/SequenceCells.h"

#include <cmath>

namespace qv {

namespace general = settings::general;

namespace {

// Settings 44 record 13 carries the window offset besides the low content limit.
constexpr int16_t kTopOffsetRecord = general::kLowContentLimit;

const QString kLabelProgram = QStringLiteral("c:\\kvrsexe\\rowcat.exe");

}  // namespace

QByteArray MainScreenStartup::settingText(int16_t fileNo, int16_t recNo) {
    return mainScreenSetting(store_.settings, fileNo, recNo);
}

// An unreadable record arrives here as blanks and so as 0, which many of the callers below turn
// into a default with a range check of their own.
double MainScreenStartup::settingValue(int16_t fileNo, int16_t recNo, int k) {
    return mainScreenSettingValue(store_.settings, fileNo, recNo, k);
}

// The steps are wrapped one by one, so a failing setting costs only its own step and the rest of
// the screen still loads. The controller has to be loaded before its link state is read, since the
// later homing depends on linked_.
void MainScreenStartup::Form_Load() {
    mainScreenStep("window height", [&] { e_.setHeight(QV09E::kWindowHeight); });
    for (const QString& folder : mainScreenDataFolders()) mainScreenStep("data folder", [&] { store_.root.mapFolder(folder); });
    mainScreenStep("balances", [&] {
        t_.firstBalance = 1;
        t_.lastBalance = 4;
    });
    mainScreenStep("machine controller", [&] { controller_.load(); });
    linked_ = controller_.linked();
    if (!linked_) qCWarning(lcStation) << "QV09E: no PLC link; the main screen asks nothing of the machine";
    // A silent PLC is shown when the link sees it: the main loop's tick
    // waits behind the machine tick's failing exchanges.
    if (linked_) controller_.watchLinkTrouble([this] { captions_.showLinkStateIfChanged(); });
    // startTime is what ptiopop(0) measures the length of the run from.
    mainScreenStep("start time", [&] {
        e_.state.mainLoopHeld = 0;
        e_.startTime = clock_.secondsSinceMidnight();
    });
    // A blank or unreadable setting reads as 0, and anything below 1 becomes 30 days.
    mainScreenStep("balance check days", [&] {
        e_.balanceCheckDays = toInt16Or(settingValue(settings::kGeneralFile, general::kBalanceCheckDays, 3), 0);
        if (e_.balanceCheckDays < 1) e_.balanceCheckDays = 30;
    });
    mainScreenStep("batch option", [&] {
        e_.state.queueBatchOption = 5;
        e_.state.fabricOffWater = 0;
    });
    // The step above has already set fabricOffWater to 0, so that value stands if this one throws.
    // waterOff counts from 0 and stationWaterOff from 1; 9 is written only for a station whose
    // flag is set, and a station without it keeps the value it had.
    mainScreenStep("fabric and water", [&] {
        const WaterSettings w = parseWaterSettings(settingText(settings::kGeneralFile, 41));
        e_.state.fabricOffWater = w.fabricOffWater;
        if (w.waterOff[0]) e_.state.stationWaterOff[1] = 9;
        if (w.waterOff[1]) e_.state.stationWaterOff[2] = 9;
    });
    mainScreenStep("main loop timer", [&] {
        e_.Timer1.setInterval(QV09E::kMainLoopMs);
        e_.state.cupSlotCursor1 = 0;
        e_.state.cupSlotCursor2 = 16;
        e_.state.minimumLineAmount = 0.03f;
    });
    mainScreenStep("hand check count", [&] { e_.Label4[7].setCaption(QStringLiteral("0")); });
    // Row 23 gets grey 150 and each lower row number is 6 darker, down to 150 - 6 * 23 = 12 for
    // row 0.
    mainScreenStep("store list shading", [&] {
        for (int r = 23; r >= 0; --r) {
            const int v = 150 - 6 * (23 - r);
            e_.Label12[r].setBackColor(rgb(v, v, v));
            e_.Label14[r].setBackColor(rgb(v, v, v));
        }
        e_.state.recipeEntryWaitStart = 0;
        // Rows 0 to 14 run from grey 10 to grey 150 in steps of 10, and rows 15 to 29 repeat the
        // same scale.
        for (int r = 14; r >= 0; --r) {
            const int v = 150 - 10 * (14 - r);
            for (LabelArray* a : {&e_.Label2, &e_.Label16}) {
                (*a)[r].setBackColor(rgb(v, v, v));
                (*a)[r + 15].setBackColor(rgb(v, v, v));
            }
        }
    });
    mainScreenStep("cup grid", [&] { e_.PRINT55(0); });
    mainScreenStep("zero checks", [&] {
        e_.state.zeroCheck.fill(0);
        t_.plcAuxMailbox[plcAux::kStation1Pause] = 0;
        t_.plcAuxMailbox[plcAux::kStation2Pause] = 0;
    });
    // Hidden by parking them far to the left of the window. Label 46 is the banner that the
    // supervisor's view moves back into sight.
    mainScreenStep("banners", [&] {
        e_.Label1[46].setLeft(-20000);
        for (int i = 53; i <= 56; ++i) e_.Label1[i].setLeft(-20000);
    });
    mainScreenStep("buttons", [&] {
        e_.Command1[14].setEnabled(true);
        e_.Command1[1].setEnabled(true);
        e_.Command1[4].setEnabled(true);
    });
    mainScreenStep("background", [&] { e_.setBackColor(0); });
    // The default 2 is stored first and replaced only by a setting from 1 to 10, so 0, 12 or a
    // failed read leaves 2.
    mainScreenStep("settle time", [&] {
        e_.state.channelTimes[chTime::kSettleCount] = 2;
        const double v = settingValue(settings::kGeneralFile, general::kSettleTime, 4);
        if (v >= 1 && v <= 10) e_.state.channelTimes[chTime::kSettleCount] = float(v);
    });
    mainScreenStep("label program", [&] {
        e_.state.labelPrintMode = 0;
        // This leaves the step only, not Form_Load; the mode then stays 0.
        if (settingText(settings::kPrintLayoutFile, settings::kAutoLabelMode).first(4) != "AUTO") return;
        int16_t count = 0, err = 0;
        // Without the label program's folder there is no probe: the program is not running.
        store_.printJobs.accessPrintJobFile(0, count, PrintJobFiles::kProbe, err);
        // A count of 0 from the probe means that the label program is not running yet; a running
        // one is not started a second time.
        if (count == 0) {
            const LaunchResult r = launcher_.launch(kLabelProgram, {QStringLiteral("P")});
            if (!r) e_.alert(QStringLiteral("The label program could not be started.\n") + r.error);
        }
        e_.state.labelPrintMode = 2;
    });
    mainScreenStep("captions", [&] { e_.pvbvb(); });
    mainScreenStep("history files", [&] { e_.checkArchivesAtStartup(); });
}

// Can run many times. The steps down to the activationDone test are repeated on each call; those
// after it are done once, and since a failing step is only logged, the flag is set at the end even
// when some of them failed.
void MainScreenStartup::Form_Activate() {
    mainScreenStep("top offset", [&] {
        e_.screenTopOffset = parseTopOffset(settingText(settings::kGeneralFile, kTopOffsetRecord), e_.screenTopOffset);
    });
    mainScreenStep("window placement", [&] {
        // Centred by halving the spare width; a spare width of 5 gives 2.5, which rounds to the
        // even 2. The top is worked out the same way and then moved up by the offset, so the step
        // that reads the offset has to come first.
        const int32_t left = int32_t(roundHalfEven((e_.screenWidth() - double(QV09E::kWindowWidth)) / 2));
        const int32_t top = int32_t(roundHalfEven((e_.screenHeight() - double(QV09E::kWindowHeight)) / 2)) - e_.screenTopOffset;
        e_.setGeometry(left, top, QV09E::kWindowWidth, QV09E::kWindowHeight);
    });
    mainScreenStep("unit labels", [&] {
        for (int i = 57; i <= 60; ++i) e_.Label1[i].setBackColor(rgb(60, 90, 90));
    });
    // The settings command of OperatorCommands sets mainLoopHeld to 1 and stops this timer before
    // it opens its screen; coming back here undoes both. Without the flag the running timer is
    // left alone.
    mainScreenStep("main loop restart", [&] {
        if (e_.state.mainLoopHeld != 1) return;
        e_.state.mainLoopHeld = 0;
        e_.Timer1.setInterval(QV09E::kMainLoopMs);
        e_.mainLoopResumeTime = clock_.secondsSinceMidnight();
    });
    if (e_.activationDone != 0) return;

    // A reference run the machine cycle never executes would leave the unit
    // waiting for good, and everything that waits on it.
    auto home = [&](int16_t unit) {
        if (!linked_) {
            qCInfo(lcStation) << "QV09E: no PLC link, turntable" << unit << "is not homed";
            return;
        }
        // Home is a move to target 0.
        int32_t target = 0;
        requestUnitMove(t_, unit, target);
    };

    mainScreenStep("history code tag", [&] {
        e_.state.historyCodeTag = toInt16Or(settingValue(settings::kPrintLayoutFile, settings::kTagHistoryCode, 1), 0);
    });
    mainScreenStep("home turntable 1", [&] { home(1); });
    // Outside 1 to 10 the value is dropped, not clamped: 12 gives 4, not 10.
    mainScreenStep("minimum dose", [&] {
        const double v = settingValue(settings::kGeneralFile, general::kMinimumSolution, 6);
        t_.minDoseAmount = v < 1 || v > 10 ? 4.0f : float(v);
    });
    mainScreenStep("prompt banner", [&] { e_.Label1_Click(46); });
    mainScreenStep("PLC word 0", [&] { t_.plcWriteMailbox[plcWord::kCommand] = 0; });
    // Clamped to 3 to 10 minutes, so a blank setting gives 3. It has to stand before the last-run
    // stamp step, which may start fast stirring.
    mainScreenStep("fast stirring minutes", [&] {
        double v = settingValue(settings::kGeneralFile, general::kFastStirMinutes, 2);
        if (v > 10) v = 10;
        if (v < 3) v = 3;
        t_.fastStirTimer[fastStir::kMinutes] = float(v);
    });
    mainScreenStep("last-run stamp", [&] { ptiopop(1); });
    mainScreenStep("position bottles", [&] { clearAssignedPositionBottles(store_.settings, store_.ingredients); });
    // A positive setting selects mode 0; 0 or a failed read selects mode 1, in which
    // OperatorCommands::start shows the fixed range 1 to 16 instead of the filled slots.
    mainScreenStep("queue order", [&] {
        e_.state.queueOrder[queueOrderCell::kMode] = settingValue(settings::kGeneralFile, general::kSlotOrder, 1) > 0 ? 0 : 1;
        e_.Label19_Click(8);
    });
    // While this is 1 a station cannot be started; p9vssss, behind Command2 button 7, clears it
    // and sets the label's colour to 0.
    mainScreenStep("supervisor pause", [&] {
        e_.state.supervisorState[sup::kPause] = 1;
        e_.Label1[39].setBackColor(12);
    });
    mainScreenStep("main store", [&] { e_.Label4_Click(3); });
    mainScreenStep("bottle panel", [&] { e_.Label18_Click(8); });
    // A lower limit as well as the default: 90 or a failed read becomes 120, and 150 stays.
    mainScreenStep("highest bottle", [&] {
        e_.state.bottleLimits[1] = toInt16Or(settingValue(settings::kGeneralFile, general::kBottleCount, 3), 0);
        if (e_.state.bottleLimits[1] < 120) e_.state.bottleLimits[1] = 120;
    });
    // The threshold lies 100 above the Y of position record 5: a stored 2500 gives 2600.
    mainScreenStep("Y threshold", [&] {
        t_.yThreshold = toInt32(settingValue(settings::kPositionFile, settings::positionRecord(5, settings::kPosY), 7) + 100);
    });
    // Only a position from 1 to 186 is shown; with any other value the box keeps its text, though
    // the value is still stored.
    mainScreenStep("balance check position", [&] {
        e_.state.bottleLimits[0] = toInt16Or(settingValue(settings::kGeneralFile, general::kBalanceCheckPosition, 3), 0);
        if (e_.state.bottleLimits[0] >= 1 && e_.state.bottleLimits[0] <= 186)
            e_.Text1[28].setText(QString::fromLatin1(formatPicture(double(e_.state.bottleLimits[0]), "##0")));
    });
    // 0 stands for not set and has to be tested before the clamp: it gives 100, whereas 20 is
    // raised to 50 and 250 cut to 200.
    mainScreenStep("gantry re-home limit", [&] {
        int16_t v = toInt16Or(settingValue(settings::kGeneralFile, general::kGantryRehomeMoves, 4), 0);
        if (v == 0) v = 100;
        if (v > 200) v = 200;
        if (v < 50) v = 50;
        e_.state.gantryRehomeLimit = v;
    });
    mainScreenStep("home turntable 2", [&] { home(2); });
    // Again 0 is tested first and gives 60; the clamp to 30 to 200 would otherwise turn it into
    // 30.
    mainScreenStep("dose time limit", [&] {
        double v = settingValue(settings::kGeneralFile, general::kDoseTimeLimit, 3);
        if (v == 0) v = 60;
        if (v < 30) v = 30;
        if (v > 200) v = 200;
        e_.state.dosingTimeLimit = float(v);
    });
    // Comes before the cup numbers, which are coloured from flushCup[1].
    mainScreenStep("flush cups", [&] {
        const FlushCups f = parseFlushCups(settingText(settings::kGeneralFile, general::kCupsPerTurntable));
        e_.state.flushCup[1] = f.station1;
        e_.state.flushCup[2] = f.station2;
    });
    // Labels count from 0 and cups from 1: with flushCup[1] at 12, labels 0 to 11 get colour 15
    // and labels 12 to 15 colour 7.
    mainScreenStep("cup numbers", [&] {
        for (int k = 0; k <= 15; ++k) {
            e_.Label8[k].setBackColor(0);
            e_.Label8[k].setForeColor(k + 1 <= e_.state.flushCup[1] ? 15 : 7);
        }
    });
    mainScreenStep("heads", [&] {
        // One character per head, '1' for on. Any other character, blanks included, turns the head
        // off, so a record that cannot be read shows all four heads as OFF and clears their
        // bottles.
        e_.state.channelEnableFlags = settingText(settings::kGeneralFile, general::kHeadFlags).first(4);
        for (int h = 1; h <= 4; ++h) {
            if (e_.state.channelEnableFlags.at(h - 1) == '1') continue;
            e_.Label19[h - 1].setBackColor(5);
            e_.Label19[h - 1].setCaption(QStringLiteral("OFF"));
            e_.Text1[h - 1].setText(QStringLiteral("---"));
            e_.state.channelBottle[h] = 0;
        }
    });
    // Accepted only above 50 and up to 300; 50 itself, 0 or a failed read gives 300.
    mainScreenStep("empty bottle weight", [&] {
        const double v = settingValue(settings::kGeneralFile, general::kBottleEmptyWeight, 7);
        e_.state.supervisorState[sup::kEmptyBottleWeight] = v > 50 && v <= 300 ? float(v) : 300.0f;
    });
    mainScreenStep("queue panel", [&] {
        e_.state.queuePanelSetting = toInt16Or(settingValue(settings::kGeneralFile, general::kQueuePanel, 2), 0);
    });
    mainScreenStep("home both turntables", [&] {
        home(1);
        home(2);
    });
    e_.activationDone = 1;
}

// A click on the background acts only while the machine is marked as stopped, and then takes the
// same way as Command2 button 2, the reset.
void MainScreenStartup::Form_Click() {
    if (t_.machineStopped == 1) e_.Command2_Click(2);
}

// The start of a run only compares with the stored stamp; it is the end of a run that writes a new
// one, which the next start then reads.
void MainScreenStartup::ptiopop(int16_t mode) {
    const DateParts p = clock_.parts();
    if (mode != 0) {
        const LastRunStamp s = parseLastRunStamp(settingText(settings::kGeneralFile, general::kLastRunStamp));
        const int nowMinutes = p.hour * 60 + p.minute;
        // The gap counts in both directions, and exactly 60 minutes is still short: a stamp of
        // 10:00 is minute 600, so 11:00 starts nothing and 11:01 does. Another day counts as a
        // long pause however few minutes lie between, as with 23:55 and 00:05.
        if (std::abs(nowMinutes - s.minuteOfDay) > 60 || s.day != p.day) {
            t_.fastStirTimer[fastStir::kStartedAt] = clock_.secondsSinceMidnight();
            t_.plcWriteMailbox[plcWord::kFastStir] = 1;
        }
        return;
    }
    if (elapsedSince(e_.startTime, clock_.secondsSinceMidnight()) < 180) return;  // a short run keeps the older stamp
    store_.settings.writeText(settings::kGeneralFile, general::kLastRunStamp, formatLastRunStamp(p));
}

}  // namespace qv
