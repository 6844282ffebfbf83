// The buttons and the close box on the main screen, with the real machine
// controller against the in-process simulator.
#include "plc/RegisterMap.h"
#include "station/CupSlotFilling.h"
#include "station/OperatorCommands.h"
#include "station/OperatorCommandsIdle.h"
#include "station/QV40.h"
#include "store/RecipeStore.h"
#include "tests/station/MainScreenRig.h"
#include "platform/forms/FormView.h"

#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Swaps the rig's fake controller for the real one. The PLC timer and the main loop's timer are
// stepped separately, by machineTicks() and the rig's tick(), so a test decides which side sees a
// change first.
class MainScreenCommands : public test::MainScreenRig {
protected:
    // useController() has to come before start(), because start() hands *controller to the
    // screen's services. The idleMachine hook can be set only once the screen exists. Clearing the
    // alerts lets a test count just those its own commands raise.
    QV09E& started() {
        useController();
        QV09E& e = start();
        e.plugins.idleMachine = [this] { sendMachineIdle(plc.link(), tables, rig.time); };
        wm.recordedAlerts().clear();
        return e;
    }
    // The clock moves before each poll, so every pass sees a new time: machineTicks(20) covers 200
    // ms.
    void machineTicks(int n) {
        for (int i = 0; i < n; ++i) {
            rig.clock.advanceMs(10);
            plc.Timer1_Timer();
        }
    }
    // Station s runs with a dose of channel ch posted; the log starts after.
    void runningWithADose(QV09E& e, int s, int ch) {
        // Each station has a block of 20 cells and its run state is the first: station 1 uses
        // index 1, station 2 uses index 21, the cells the tests read back.
        e.state.stationRunState[(s - 1) * 20 + 1] = 7;
        tables.doseCell(ch, dose::kFlag) = 1;
        tables.doseCell(ch, dose::kResult) = code::kPending;
        machineTicks(3);
        rig.plc.clearLog();
    }
    // Matches a write that starts at reg and carries exactly one value, 0. A block write that
    // merely covers reg does not count. The log reaches back to the last clearLog(), so clear it
    // before the command under test.
    bool wroteZero(int reg) const {
        for (const auto& w : rig.plc.writes())
            if (w.firstRegister == reg && w.values == std::vector<int32_t>{0}) return true;
        return false;
    }
};

TEST_F(MainScreenCommands, TheCloseBoxAsksWhileAStationRunsAndLeavesTheMachineIdle) {
    QV09E& e = started();
    runningWithADose(e, 2, 3);

    // The answer is queued before the click. After No, the run state must be untouched and not a
    // single register written.
    wm.recordedAlerts().answerNext(AlertAnswer::No);
    e.closeBoxClicked();
    EXPECT_TRUE(e.isLoaded());
    EXPECT_EQ(wm.endRequests(), 0);
    EXPECT_EQ(e.state.stationRunState[21], 7);
    EXPECT_TRUE(rig.plc.writes().empty());

    wm.recordedAlerts().answerNext(AlertAnswer::Yes);
    e.closeBoxClicked();
    EXPECT_FALSE(e.isLoaded());
    EXPECT_EQ(wm.endRequests(), 1);
    EXPECT_EQ(e.state.stationRunState[21], 0);
    EXPECT_EQ(tables.doseCell(3, dose::kFlag), 0);
    for (int o : {5, 6, 10}) EXPECT_TRUE(wroteZero(reg::outputOnTime(o))) << o;
    EXPECT_TRUE(wroteZero(reg::kPauseStation2));
    EXPECT_TRUE(wroteZero(reg::kCommandWord));
    // One alert for each click: a refused close does not suppress the question the next time.
    EXPECT_EQ(wm.recordedAlerts().shown().size(), 2u);
}

// The hidden end asks and stops the machine as END does, but leaves the
// print-job files that END deletes (the label program still reads them).
TEST_F(MainScreenCommands, TheHiddenEndAsksStopsTheMachineAndKeepsThePrintJobFiles) {
    QV09E& e = started();
    store.root.mapFolder(QStringLiteral("c:\\qvdats"));
    // The first and last slots stand for the whole range.
    for (int16_t f : {int16_t(1), PrintJobFiles::kSlots}) {
        store.printJobs.printJobBuffer = PrintJobRecord();
        int16_t rec = 1, err = 0;
        store.printJobs.accessPrintJobFile(2, rec, f, err);
        ASSERT_EQ(err, 0);
    }
    runningWithADose(e, 1, 1);

    wm.recordedAlerts().answerNext(AlertAnswer::No);
    e.Label9_Click(247);
    EXPECT_EQ(wm.endRequests(), 0);
    EXPECT_EQ(e.state.stationRunState[1], 7);
    EXPECT_TRUE(rig.plc.writes().empty());

    wm.recordedAlerts().answerNext(AlertAnswer::Yes);
    e.Label9_Click(247);
    EXPECT_EQ(wm.endRequests(), 1);
    EXPECT_EQ(e.state.stationRunState[1], 0);
    EXPECT_EQ(tables.doseCell(1, dose::kFlag), 0);
    EXPECT_TRUE(wroteZero(reg::kCommandWord));
    EXPECT_TRUE(wroteZero(reg::kPauseStation1));
    for (int16_t f : {int16_t(1), PrintJobFiles::kSlots}) {
        int16_t count = 0, err = 0;
        // Mode 0 returns the record count through the second argument, so the one record written
        // above must still be counted.
        store.printJobs.accessPrintJobFile(0, count, f, err);
        EXPECT_EQ(count, 1) << "print-job file " << f << " deleted";
    }
    // Nothing running: it ends without asking.
    tables.doseCell(1, dose::kResult) = code::kDoseDone;
    // Cleared so that the check for no alert covers this third click alone; the end requests are
    // not reset and go from 1 to 2.
    wm.recordedAlerts().clear();
    e.Label9_Click(247);
    EXPECT_EQ(wm.endRequests(), 2);
    EXPECT_TRUE(wm.recordedAlerts().shown().empty()) << wm.recordedAlerts().lastText().toStdString();
}

TEST_F(MainScreenCommands, TheWindowsCloseBoxKeepsTheProgramWhenTheOperatorSaysNo) {
    QV09E& e = started();
    // No dose is posted here: a nonzero run state is enough to make the close box ask.
    e.state.stationRunState[1] = 4;
    FormView view(e);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    wm.recordedAlerts().answerNext(AlertAnswer::No);
    // Closing the widget takes the window's own close path to the form instead of calling
    // closeBoxClicked() directly. The events are then processed so that a delayed unload would
    // show up in the checks.
    view.close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(e.isLoaded());
    EXPECT_EQ(wm.endRequests(), 0);
    EXPECT_EQ(wm.recordedAlerts().shown().size(), 1u);
}

TEST_F(MainScreenCommands, StopWaitsForTheSequencersPostedDoseBeforeTheStationMayStartAgain) {
    QV09E& e = started();
    e.plugins.DDCCWC = {};  // the real sequencers
    e.state.stationRunState[1] = 11;
    e.Command1[1].setEnabled(false);
    e.state.stationDosePosted[1] = 1;
    e.Command1_Click(2);
    EXPECT_TRUE(e.operatorCommands().stopping(1));
    EXPECT_FALSE(e.Command1[1].enabled());
    // A tick with the dose still posted must not finish the stop.
    tick();
    EXPECT_TRUE(e.operatorCommands().stopping(1));
    // Clearing the cell does not end the stop by itself; the next tick notices it and enables the
    // buttons again.
    e.state.stationDosePosted[1] = 0;  // booked
    tick();
    EXPECT_FALSE(e.operatorCommands().stopping(1));
    EXPECT_TRUE(e.Command1[1].enabled());
    EXPECT_TRUE(e.Command2[0].enabled());
}

TEST_F(MainScreenCommands, EndWithNothingRunningEndsWithoutAsking) {
    QV09E& e = started();
    e.Command1_Click(0);
    EXPECT_TRUE(wm.recordedAlerts().shown().empty());
    EXPECT_EQ(wm.endRequests(), 1);
    EXPECT_EQ(e.Timer1.interval(), 0);
}

TEST_F(MainScreenCommands, HomeIsRefusedWhileADoseOfThatStationIsPosted) {
    QV09E& e = started();
    machineTicks(20);
    for (int u : {1, 2}) tables.unitCell(u, unit::kState) = 0;
    e.state.stationRunState[1] = 11;
    e.state.stationRunState[12] = 1;  // paused, its dose still running
    // Channel 2 doses for station 1, so this flag blocks the first home button and leaves the
    // second free.
    tables.doseCell(2, dose::kFlag) = 1;
    e.Command2_Click(0);
    EXPECT_EQ(tables.unitCell(1, unit::kState), unit::kIdle);
    EXPECT_EQ(wm.recordedAlerts().shown().size(), 1u);
    e.Command2_Click(1);  // the other station's turntable is free
    EXPECT_EQ(tables.unitCell(2, unit::kState), unit::kReferenceRequested);
    // The run state and the pause stay as they were; ending the dose alone is enough for the same
    // click to be accepted.
    tables.doseCell(2, dose::kFlag) = 0;
    tables.doseCell(2, dose::kResult) = code::kDoseDone;
    e.Command2_Click(0);
    EXPECT_EQ(tables.unitCell(1, unit::kState), unit::kReferenceRequested);
}

TEST_F(MainScreenCommands, ReleaseAndParkWaitsForTheGantryToStandStill) {
    QV09E& e = started();
    ASSERT_EQ(e.state.supervisorState[4], 1);  // paused at start-up
    // Busy is set by hand, with no move behind it, to show that this cell alone holds the command
    // back.
    tables.unitCell(unit::kX, unit::kBusy) = 1;
    e.Command2_Click(7);
    EXPECT_EQ(e.state.supervisorState[4], 1);
    EXPECT_EQ(tables.transferSequence[0], 0);
    tables.unitCell(unit::kX, unit::kBusy) = 0;
    e.Command2_Click(7);
    EXPECT_EQ(e.state.supervisorState[4], 0);
    EXPECT_FALSE(e.Command2[7].enabled());
    EXPECT_EQ(tables.transferSequence[0], 1);
    machineTicks(5);  // the cycle takes the homing run
}

TEST_F(MainScreenCommands, ReleaseAndParkDoesNothingWhileTheCycleMovesX) {
    QV09E& e = started();
    machineTicks(20);
    int32_t target = 4000;
    ASSERT_EQ(requestUnitMove(tables, int16_t(unit::kX), target), 0);
    machineTicks(3);
    // Guards the test's premise: after three ticks the move may show in the state cell or in the
    // busy cell, so the sum accepts either.
    ASSERT_GT(tables.unitCell(unit::kX, unit::kState) + tables.unitCell(unit::kX, unit::kBusy), 0);
    e.Command2_Click(7);
    EXPECT_EQ(e.state.supervisorState[4], 1);
    EXPECT_EQ(tables.transferSequence[0], 0);
    EXPECT_TRUE(e.Command2[7].enabled());
}

TEST_F(MainScreenCommands, AResetAfterAMachineStopShowsItsMessageAndHomesTheGantry) {
    // Stop reason 2 leads to this text, which the alert wraps in arrows.
    message(2, 504, QStringLiteral("Machine stopped"));
    QV09E& e = started();
    tables.machineStopped = 1;
    tables.stopReason = 2;
    e.clicked();
    ASSERT_EQ(wm.recordedAlerts().shown().size(), 1u);
    EXPECT_EQ(wm.recordedAlerts().lastText(), QStringLiteral("<<<<<    Machine stopped   >>>>>"));
    EXPECT_EQ(tables.machineStopped, 0);
    EXPECT_EQ(tables.transferSequence[0], 1);
    EXPECT_EQ(e.backColor(), Colour(8));
}

TEST_F(MainScreenCommands, ScreensOfOtherSubsystemsSayTheyAreNotAvailable) {
    QV09E& e = started();
    for (int i : {5, 6, 9}) e.Command2_Click(i);
    e.Command1_Click(14);
    EXPECT_EQ(wm.recordedAlerts().shown().size(), 4u);
    // A refused screen must leave the main loop running: not held, its timer still at 10, whereas
    // END sets the interval to 0.
    EXPECT_EQ(e.state.mainLoopHeld, 0);
    EXPECT_EQ(e.Timer1.interval(), 10);
}

TEST_F(MainScreenCommands, TheQueuePanelOpensBesideTheMainScreenOnlyWhenSetTo40) {
    QV09E& e = started();
    // The setting has not been made yet, so this first call must open nothing.
    e.showQueuePanel();
    EXPECT_FALSE(e.queuePanel().isLoaded());
    e.state.queuePanelSetting = 40;
    e.showQueuePanel();
    EXPECT_TRUE(e.queuePanel().isLoaded());
    EXPECT_EQ(e.state.queuePanelState, 1);
    EXPECT_EQ(e.queuePanel().left(), e.width() - 700);
}

// Store record 999 (rack F, tray 2, slot 15) is a recipe like any other: the
// line panel's toggle must not offer it to the queue when it opens the panel.
TEST_F(MainScreenCommands, OpeningTheQueuePanelFromTheLinePanelAddsNoRecipe) {
    // Built on the same root and tables as the screen, so the record is in place before the screen
    // starts.
    RecipeStore recipes{root, tables, LineSolutionFn()};
    RecipeRecord r;
    r.code = "F2-15";
    r.ingredientCodes[0] = "RED";
    r.nominalAmounts[0] = "1.0";
    r.setEndOfRecord();
    recipes.recipeBuffer = r;
    int16_t rec = 999, err = 0;
    recipes.accessRecipeStore(RecipeStore::kWrite, rec, RecipeStore::kMain, err);
    ASSERT_EQ(err, 0);

    // Uses start(), not started(): the fake controller is enough, as no machine step is involved.
    QV09E& e = start();
    e.state.queuePanelSetting = 40;
    e.Label2_Click(0);
    ASSERT_TRUE(e.queuePanel().isLoaded());
    EXPECT_EQ(e.state.queuePanelState, 1);
    // Gives the panel's own timer three passes, time enough to queue a recipe wrongly or to finish
    // the redraw. Queue entries count from 1.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(e.queuePanel().Timer1.fire());
    for (int k = 1; k <= StationState::kQueueEntries; ++k) EXPECT_EQ(e.state.queueRecipeNumbers[k], 0) << k;
    EXPECT_EQ(e.state.queuePanelFlags[2], 0);
    EXPECT_EQ(e.state.queuePanelRedraw, 0);  // the opening's redraw was done
}

}  // namespace
}  // namespace qv
