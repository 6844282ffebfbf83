// The main screen's buttons on the real job table and browser, and the idle
// words of END against the simulator.
#include "plc/RegisterMap.h"
#include "station/OperatorCommandsIdle.h"
#include "store/HandshakeFile.h"
#include "tests/machine/SimRig.h"
#include "tests/station/CommandsRig.h"

#include <QFile>
#include <gtest/gtest.h>

namespace qv {
namespace {

using test::CommandsRig;
using test::Recipe;
using A = OperatorCommandsView::Array;

// Sets state and table cells, clicks one button by its index, then compares the cells, captions,
// enabled flags, messages and recorded calls that result. Start, stop, END and the unit moves
// share the run cells and dose cells, so a posted dose or a running station made by one step
// decides what a later click may do. A start must come before its stop, and a stop is finished by
// tick(). The last tests drop the view and send the idle words through a real link to a simulated
// PLC, counting the writes that arrive.
class Commands : public CommandsRig {
protected:
    // Runs before each test body: recipes for the tray, and message 504, whose text the reset test
    // expects inside its banner.
    void SetUp() override {
        trayOf(10);
        message(504, "Machine stopped");
    }
    bool enabled(A a, int i) const { return view.enabled(a, i); }
    // A station owns 20 run cells in a row, counted from cell 0, so cell 15 of station 2 is index
    // (2 - 1) * 20 + 15 = 35.
    float runCell(int s, int k) const { return state.stationRunState[(s - 1) * 20 + k]; }
    // A dose counts as posted through its flag and its pending result together; both are set so
    // that the commands see a dose the PLC has not finished.
    void postDose(int ch) {
        tables.doseCell(ch, dose::kFlag) = 1;
        tables.doseCell(ch, dose::kResult) = code::kPending;
    }
    // The counterpart of postDose: the flag falls and the result turns to done. A stopping station
    // can still be held after this, see the stop test.
    void bookDose(int ch) {
        tables.doseCell(ch, dose::kFlag) = 0;
        tables.doseCell(ch, dose::kResult) = code::kDoseDone;
    }
};

// The run range comes from the lowest and highest occupied slot, here 3 and 9, and goes both into
// run cells 15 and 16 and onto the two range labels. A successful start also swaps the buttons:
// start off, stop on, and home and step (Command2 0 and 3) off while the station runs.
TEST_F(Commands, StartWithRecipesInSlotsThreeAndNineRunsOverThatRange) {
    load(3, 1);
    load(9, 2);
    state.slotSerials[4] = 77;
    state.slotSerials[16] = 88;
    commands.Command1_Click(1);
    EXPECT_EQ(runCell(1, 1), 1);
    EXPECT_EQ(runCell(1, 15), 3);
    EXPECT_EQ(runCell(1, 16), 9);
    EXPECT_EQ(view.caption(A::Label19, 16), QStringLiteral("3"));
    EXPECT_EQ(view.caption(A::Label19, 17), QStringLiteral("9"));
    EXPECT_FALSE(enabled(A::Command1, 1));
    EXPECT_TRUE(enabled(A::Command1, 2));
    EXPECT_FALSE(enabled(A::Command2, 0));
    EXPECT_FALSE(enabled(A::Command2, 3));
    // Serials of the started station are cleared; those of the other must survive, or its slots
    // would lose their numbers.
    EXPECT_EQ(state.slotSerials[4], 0);
    EXPECT_EQ(state.slotSerials[16], 88);  // station 2's
    EXPECT_EQ(state.supervisorState[1], 1);
    EXPECT_EQ(labels(StationLabelView::Array::Label18, 24).back, Colour(3));
}

// With queueOrder[0] at 1 the labels show 1 to 16 although a single slot is loaded. The run cells
// still hold the true first slot: slot 20 is position 20 - 16 = 4 of station 2.
TEST_F(Commands, StartByQueueTimeShowsTheWholeTurntable) {
    load(20, 1);
    state.queueOrder[0] = 1;
    commands.Command1_Click(4);
    EXPECT_EQ(runCell(2, 15), 4);
    EXPECT_EQ(view.caption(A::Label19, 18), QStringLiteral("1"));
    EXPECT_EQ(view.caption(A::Label19, 19), QStringLiteral("16"));
    EXPECT_EQ(runCell(2, 1), 1);
    // Button 4 belongs to station 2, so station 1's run word has to stay 0.
    EXPECT_EQ(runCell(1, 1), 0);
}

// One row holds the four conditions a start depends on, followed by what the click must lead to.
struct StartCase {
    const char* name;
    bool recipes, paused, deleteMode, link;
    bool starts;
    const char* call;  // expected call, "" none
    size_t told;
};
// GoogleTest finds this overload by the type's namespace and prints the row's name in a failure
// instead of its raw bytes.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartStates : public Commands, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartStates, StartsOnlyWhenItMay) {
    const StartCase& c = GetParam();
    if (c.recipes) load(5, 1);
    state.supervisorState[4] = c.paused ? 1 : 0;
    state.deleteMode = c.deleteMode ? 1 : 0;
    view.link = c.link;
    // A marker value: it tells how far the start got, since its first steps set the cell to 0 and
    // a paused supervisor turns the click away before them.
    state.channelWaterSlot[1] = 7;
    commands.Command1_Click(1);
    EXPECT_EQ(runCell(1, 1), c.starts ? 1 : 0);
    EXPECT_EQ(enabled(A::Command1, 1), !c.starts);
    // Delete mode lasts for one click, so it is 0 afterwards in each row, whether the station
    // started or not.
    EXPECT_EQ(state.deleteMode, 0);
    EXPECT_EQ(view.told.size(), c.told);
    if (*c.call) {
        EXPECT_EQ(calls, std::vector<std::string>{c.call});
    }
    // Without recipes the start still does its first steps.
    if (!c.recipes && !c.paused && !c.deleteMode && c.link) {
        EXPECT_EQ(state.channelWaterSlot[1], 0);
    }
    if (c.paused) {
        EXPECT_EQ(state.channelWaterSlot[1], 7);
    }
}

// In delete mode the start button clears the station's range through Label19_Click 16 and starts
// nothing. Of the refusals only the missing link gives a message. The names become parts of test
// names, so they must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Start, StartStates,
    ::testing::Values(StartCase{"with_recipes", true, false, false, true, true, "", 0},
                      StartCase{"without_recipes", false, false, false, true, false, "", 0},
                      StartCase{"supervisor_paused", true, true, false, true, false, "", 0},
                      StartCase{"delete_mode_empties_instead", true, false, true, true, false, "Label19_Click 16", 0},
                      StartCase{"no_link", true, false, false, false, false, "", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A stop sets the run word to 0 at once, but the buttons come back in tick() only when two
// conditions hold: the dose cells are finished and hasPostedDose answers false. Were the station
// released earlier, a new start could meet a dose result that still belongs to the old run.
TEST_F(Commands, StopDuringADoseWaitsForItsBookingBeforeTheStationMayStartAgain) {
    load(1, 1);
    commands.Command1_Click(1);
    // The caption is set by hand so that the test can see it replaced by "stopping" and later put
    // back.
    view.setCaption(A::Command1, 2, QStringLiteral("STOP"));
    postDose(2);
    commands.Command1_Click(2);
    EXPECT_EQ(runCell(1, 1), 0);
    EXPECT_EQ(tables.plcAuxMailbox[1], 0);
    EXPECT_TRUE(commands.stopping(1));
    EXPECT_FALSE(enabled(A::Command1, 1));
    EXPECT_FALSE(enabled(A::Command1, 2));
    EXPECT_FALSE(enabled(A::Command2, 0));
    EXPECT_EQ(view.caption(A::Command1, 2), QStringLiteral("stopping"));
    // A start meanwhile (the operator panel can run it) is refused.
    commands.Command1_Click(1);
    EXPECT_EQ(runCell(1, 1), 0);
    commands.tick();
    EXPECT_TRUE(commands.stopping(1));
    // The dose ends, but the sequencer has not booked it yet.
    bool booked = false;
    // Captured by reference, so setting booked later changes the answer without installing a new
    // call.
    commands.calls.hasPostedDose = [&](int16_t s) { return s == 1 && !booked; };
    bookDose(2);
    commands.tick();
    // The dose cells already say done here; the sequencer's answer alone still holds the station.
    EXPECT_TRUE(commands.stopping(1));
    booked = true;
    commands.tick();
    EXPECT_FALSE(commands.stopping(1));
    EXPECT_TRUE(enabled(A::Command1, 1));
    EXPECT_TRUE(enabled(A::Command2, 0));
    EXPECT_EQ(view.caption(A::Command1, 2), QStringLiteral("STOP"));
    commands.Command1_Click(1);
    EXPECT_EQ(runCell(1, 1), 1);
}

// The stop checks just its own station's doses. Station 2 is therefore released inside the click,
// with no tick() needed, while station 1's dose stays posted.
TEST_F(Commands, StopWithNothingPostedGivesTheButtonsBackAtOnce) {
    load(17, 1);
    commands.Command1_Click(4);
    postDose(1);  // station 1's dose does not hold station 2
    commands.Command1_Click(5);
    EXPECT_EQ(runCell(2, 1), 0);
    EXPECT_EQ(tables.plcAuxMailbox[2], 0);
    EXPECT_TRUE(enabled(A::Command1, 4));
    EXPECT_FALSE(enabled(A::Command1, 5));
    EXPECT_TRUE(enabled(A::Command2, 1));
    EXPECT_TRUE(enabled(A::Command2, 4));
}

// told counts the messages of two clicks, home and step, so 2 means one message per refused click.
struct TurntableCase {
    const char* name;
    float runState;
    float paused;
    bool dose;
    bool link;
    bool moves;
    size_t told;
};
void PrintTo(const TurntableCase& c, std::ostream* os) { *os << c.name; }

class TurntableStates : public Commands, public ::testing::WithParamInterface<TurntableCase> {};

// A turntable may move when its station is stopped or paused, provided no dose is posted and the
// link is up. A running station refuses without a message; a dose or a lost link is told.
TEST_P(TurntableStates, HomeAndStepMoveOnlyAnIdleTurntable) {
    const TurntableCase& c = GetParam();
    state.stationRunState[1] = c.runState;
    state.stationRunState[12] = c.paused;
    if (c.dose) postDose(1);
    view.link = c.link;
    tables.unitCell(1, unit::kMaxTravel) = 12000;
    tables.unitCell(1, unit::kPosition) = 3000;
    commands.Command2_Click(0);
    EXPECT_EQ(tables.unitCell(1, unit::kState), c.moves ? unit::kReferenceRequested : unit::kIdle);
    // Cleared between the clicks, otherwise the request left by home would hide what step does.
    tables.unitCell(1, unit::kState) = 0;
    commands.Command2_Click(3);
    EXPECT_EQ(tables.unitCell(1, unit::kState), c.moves ? unit::kMoveRequested : unit::kIdle);
    if (c.moves) {
        // The step is 2400, a fifth of the 12000 travel, so 3000 becomes 5400.
        EXPECT_EQ(tables.unitCell(1, unit::kTarget), 5400);
    }
    EXPECT_EQ(view.told.size(), c.told);
}

INSTANTIATE_TEST_SUITE_P(
    HomeAndStep, TurntableStates,
    ::testing::Values(TurntableCase{"stopped", 0, 0, false, true, true, 0},
                      TurntableCase{"running", 7, 0, false, true, false, 0},
                      TurntableCase{"running_paused", 7, 1, false, true, true, 0},
                      TurntableCase{"paused_while_a_dose_runs", 11, 1, true, true, false, 2},
                      TurntableCase{"stopped_with_a_posted_dose", 0, 0, true, true, false, 2},
                      TurntableCase{"no_link", 0, 0, false, false, false, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// 11000 + 2400 would be 13400, beyond the travel, so the target is held at 12000.
TEST_F(Commands, StepIsCutToTheMaximumTravel) {
    tables.unitCell(2, unit::kMaxTravel) = 12000;
    tables.unitCell(2, unit::kPosition) = 11000;
    commands.Command2_Click(4);
    EXPECT_EQ(tables.unitCell(2, unit::kTarget), 12000);
}

// The reset shows the stop message, clears the stop and the half-done gantry, swap and hands
// sequences, and then starts transfer step 1. The old sequences must be at 0 first, or they would
// go on beside the homing.
TEST_F(Commands, ResetAfterAMachineStopAsksThenHomesTheGantry) {
    tables.machineStopped = 1;
    tables.handsState = 3;
    tables.gantrySequence[1] = 12;
    tables.gantrySequence[5] = 4;
    tables.swapSequence[1] = 2;
    state.supervisorState[9] = 5;
    commands.Command2_Click(2);
    ASSERT_EQ(view.told.size(), 1u);
    EXPECT_EQ(view.told[0], QStringLiteral("<<<<<    Machine stopped   >>>>>"));
    EXPECT_EQ(view.window, Colour(8));
    EXPECT_EQ(tables.machineStopped, 0);
    EXPECT_EQ(tables.handsState, 0);
    EXPECT_EQ(tables.gantrySequence[1], 0);
    EXPECT_EQ(tables.swapSequence[1], 0);
    EXPECT_EQ(tables.transferSequence[0], 1);
    // Cell 5 is carried over from the gantry sequence into the transfer.
    EXPECT_EQ(tables.transferSequence[5], 4);
    EXPECT_EQ(state.supervisorState[9], 0);
}

// One busy axis is enough to refuse, and so is a transfer in progress. Once nothing moves, the
// click lifts the supervisor pause, clears the leftovers of the broken-off sequence and starts the
// transfer.
TEST_F(Commands, ReleaseAndParkOnlyWhileTheGantryStandsStill) {
    state.supervisorState[4] = 1;
    for (int u : {unit::kY, unit::kX, unit::kZ}) {
        tables.unitCell(u, unit::kBusy) = 1;
        commands.Command2_Click(7);
        EXPECT_EQ(state.supervisorState[4], 1) << u;
        EXPECT_EQ(tables.transferSequence[0], 0);
        // Freed again so that the next round tests its own axis alone.
        tables.unitCell(u, unit::kBusy) = 0;
    }
    tables.transferSequence[0] = 3;
    commands.p9vssss();
    EXPECT_EQ(state.supervisorState[4], 1);
    tables.transferSequence[0] = 0;
    // A gantry step left over while the axes stand still does not block the release; it is cleared
    // by it.
    tables.gantrySequence[1] = 9;
    tables.unitBlocks[54] = 700;
    tables.alarmRequest[1] = 4;
    commands.Command2_Click(7);
    EXPECT_EQ(state.supervisorState[4], 0);
    EXPECT_EQ(state.supervisorState[1], 1);
    EXPECT_FALSE(enabled(A::Command2, 7));
    EXPECT_EQ(tables.gantrySequence[1], 0);
    EXPECT_EQ(tables.unitBlocks[54], 0);
    EXPECT_EQ(tables.plcWriteMailbox[0], 0);
    EXPECT_EQ(tables.alarmRequest[1], 0);
    EXPECT_EQ(tables.transferSequence[0], 1);
}

// With no station running and no dose posted there is no question, and the idle words are not
// sent: the only call is ptiopop 0.
TEST_F(Commands, EndWithNothingRunningEndsAtOnce) {
    commands.Command1_Click(0);
    EXPECT_TRUE(view.asked.empty());
    EXPECT_EQ(view.ends, 1);
    EXPECT_EQ(view.mainLoopMs, 0);
    EXPECT_EQ(state.supervisorState[1], 0);
    EXPECT_EQ(calls, std::vector<std::string>{"ptiopop 0"});
}

// Answering no must leave the run word and the dose exactly as they were. Answering yes clears
// both and idles the machine before the program ends.
TEST_F(Commands, EndWithAStationRunningAsksFirstAndLeavesTheMachineIdle) {
    load(1, 1);
    commands.Command1_Click(1);
    postDose(1);
    view.answers = {false};
    commands.Command1_Click(0);
    ASSERT_EQ(view.asked.size(), 1u);
    EXPECT_EQ(view.ends, 0);
    EXPECT_EQ(runCell(1, 1), 1);
    EXPECT_EQ(tables.doseCell(1, dose::kFlag), 1);

    // Drops what the start and the refused END recorded, so that the list below holds the second
    // END alone.
    calls.clear();
    view.answers = {true};
    commands.Command1_Click(0);
    EXPECT_EQ(view.ends, 1);
    EXPECT_EQ(runCell(1, 1), 0);
    EXPECT_EQ(tables.plcAuxMailbox[1], 0);
    EXPECT_EQ(tables.plcAuxMailbox[2], 0);
    EXPECT_EQ(tables.doseCell(1, dose::kFlag), 0);
    // The order counts: the machine goes idle before ptiopop and the end.
    EXPECT_EQ(calls, (std::vector<std::string>{"idle machine", "ptiopop 0"}));
}

// END(true) returns whether the window may close and leaves the ending to its caller. A posted
// dose is reason enough to ask, even with no station running.
TEST_F(Commands, TheCloseBoxRunsEndsCleanUpWithoutEndingItself) {
    postDose(3);
    view.answers = {false};
    EXPECT_FALSE(commands.END(true));
    view.answers = {true};
    EXPECT_TRUE(commands.END(true));
    EXPECT_EQ(view.ends, 0);
    EXPECT_EQ(tables.doseCell(3, dose::kFlag), 0);
}

// A handshake left from an earlier run must be wiped before the program starts, or it could be
// taken for the new program's answer.
TEST_F(Commands, RecipeEntryStartsTheProgramOrSaysWhyNot) {
    store.handshake.handshakeValue = 999;
    store.handshake.accessHandshakeFile(2, 2);
    clock.set(QDateTime(QDate(2026, 3, 14), QTime(10, 0, 0)));
    commands.Command1_Click(7);
    ASSERT_EQ(launcher.launches().size(), 1u);
    EXPECT_EQ(launcher.launches()[0].programPath, OperatorCommands::kRecipeEntryProgram);
    EXPECT_EQ(launcher.launches()[0].arguments, QStringList{QStringLiteral("P")});
    // Seconds since midnight: 10 * 3600 = 36000.
    EXPECT_EQ(state.recipeEntryWaitStart, 36000.0f);
    store.handshake.handshakeValue = 0;
    store.handshake.accessHandshakeFile(1, 2);
    EXPECT_EQ(store.handshake.handshakeValue, 0);  // the old handshake is gone

    launcher.fail(QStringLiteral("no command configured for launch/qvkvrs.exe"));
    commands.Command1_Click(7);
    // A failed launch resets the waiting time to 0, so nothing goes on waiting for a program that
    // never started.
    EXPECT_EQ(state.recipeEntryWaitStart, 0);
    ASSERT_EQ(view.told.size(), 1u);
    EXPECT_TRUE(view.told[0].contains(QStringLiteral("launch/qvkvrs.exe")));
}

// Only boxes 4 to 27 are emptied. Boxes 0 to 3 belong to the channels and 28 is the check
// position, so the loop's limits matter at both ends.
TEST_F(Commands, ClearingTheProblemListKeepsTheCheckPosition) {
    for (int i = 0; i <= 28; ++i) view.setCaption(A::Text1, i, QString::number(100 + i));
    commands.Command1_Click(10);
    EXPECT_EQ(view.caption(A::Text1, 3), QStringLiteral("103"));
    for (int i = 4; i <= 27; ++i) EXPECT_TRUE(view.caption(A::Text1, i).isEmpty()) << i;
    EXPECT_EQ(view.caption(A::Text1, 28), QStringLiteral("128"));
    // 27 - 4 + 1 = 24, one entry per emptied box.
    EXPECT_EQ(view.boxesLeft.size(), 24u);
    // The labels are hidden by moving them far to the left. The extra parentheses keep the comma
    // inside the braces from splitting the macro's arguments.
    for (int i = 53; i <= 56; ++i) EXPECT_EQ((view.own[std::pair{A::Label1, i}].left), -20000);
}

// Without the screen calls each of the four clicks gives a message, and the main loop keeps
// running because no screen has opened to hold it.
TEST_F(Commands, ScreensOpenByNameOrTellTheyAreNotAvailable) {
    for (int i : {5, 6, 9}) commands.Command2_Click(i);
    commands.Command1_Click(14);
    EXPECT_EQ(view.told.size(), 4u);
    EXPECT_EQ(state.mainLoopHeld, 0);
    EXPECT_EQ(view.mainLoopMs, 10);

    std::vector<QString> shown;
    // One name is now missing: three screens open in click order and the fourth click is told.
    commands.calls.screenAvailable = [](const QString& n) { return n != QStringLiteral("pp88"); };
    commands.calls.showScreen = [&](const QString& n) { shown.push_back(n); };
    view.told.clear();
    for (int i : {5, 6, 9}) commands.Command2_Click(i);
    commands.Command1_Click(14);
    EXPECT_EQ(shown, (std::vector<QString>{"QV09D", "PP88C", "QV09C"}));
    EXPECT_EQ(view.told.size(), 1u);
    EXPECT_EQ(state.mainLoopHeld, 1);
    EXPECT_EQ(view.mainLoopMs, 0);
}

// A waiting recipe moves only when it belongs to the current tray and its main slot is free.
TEST_F(Commands, ImportMovesTheWaitingTrayIntoEmptyMainSlots) {
    put(30, Recipe{"W-30", {{"RED", "1.0"}}}, RecipeStore::kWaiting);
    put(2, Recipe{"W-2", {{"RED", "1.0"}}}, RecipeStore::kWaiting);
    recipes.storeRack = 0;
    recipes.storeTray = 0;
    put(12, Recipe{"W-12", {{"RED", "1.0"}}}, RecipeStore::kWaiting);
    recipes.recipeBuffer.clear();
    int16_t rec = 12, err = 0;
    // Writes the cleared buffer over main record 12, which frees that slot for W-12.
    recipes.accessRecipeStore(RecipeStore::kWrite, rec, RecipeStore::kMain, err);
    commands.Command1_Click(3);
    EXPECT_EQ(read(2).trimmedCode(), QByteArray("R-2"));   // occupied main slot kept
    EXPECT_EQ(read(12).trimmedCode(), QByteArray("W-12"));
    EXPECT_TRUE(read(30).isFree());                         // another tray
}

TEST_F(Commands, DeleteInDeleteModeRunsOverTheTrayAndRedrawsTheQueue) {
    state.deleteMode = 1;
    state.queuePanelState = 1;
    commands.Command1_Click(6);
    EXPECT_EQ(state.deleteMode, 0);
    // The redraw is asked for because queuePanelState says that the panel is open.
    EXPECT_EQ(state.queuePanelRedraw, 1);
    EXPECT_TRUE(enabled(A::Command1, 6));
}

// Covers the gaps between valid indexes as well as both outer ends.
TEST_F(Commands, IndexesWithoutACommandDoNothing) {
    for (int i : {-5, 11, 12, 13, 15, 999}) commands.Command1_Click(i);
    for (int i : {-1, 8, 10, 100}) commands.Command2_Click(i);
    EXPECT_TRUE(view.told.empty());
    EXPECT_EQ(view.ends, 0);
    EXPECT_TRUE(calls.empty());
}

// The idle words on the simulator: every dosing valve, station word and the
// command word get 0; a silent PLC costs at most the bound.
TEST(MachineIdle, SendsTheIdleWordsAndStopsAtTheBound) {
    test::SimRig rig;
    ASSERT_TRUE(rig.openLine());
    MachineTables tables;
    tables.doseCell(2, dose::kFlag) = 1;
    tables.outputTimers[5] = 0.4f;
    tables.plcAuxMailbox[1] = 1;
    // 13 valves, 2 station words and 1 command word make 16 writes; the result counts those that
    // succeeded.
    EXPECT_EQ(sendMachineIdle(rig.link, tables, rig.time), 16);
    const auto writes = rig.plc.writes();
    auto wrote = [&](int reg) {
        for (const auto& w : writes)
            if (w.firstRegister == reg && w.values == std::vector<int32_t>{0}) return true;
        return false;
    };
    for (int o = 1; o <= 13; ++o) EXPECT_TRUE(wrote(reg::outputOnTime(o))) << o;
    EXPECT_TRUE(wrote(reg::kPauseStation1));
    EXPECT_TRUE(wrote(reg::kPauseStation2));
    EXPECT_TRUE(wrote(reg::kCommandWord));
    // Valves are closed first, ahead of the station and command words.
    EXPECT_EQ(writes.front().firstRegister, reg::outputOnTime(1));
    EXPECT_EQ(tables.doseCell(2, dose::kFlag), 0);
    EXPECT_EQ(tables.outputTimers[5], 0);
    EXPECT_EQ(tables.plcAuxMailbox[1], -1);

    SimFault silent = SimFault::noReply();
    // A count of -1 keeps the fault active for all further requests.
    silent.times = -1;
    rig.plc.injectFault(silent);
    const qint64 start = rig.nowMs();
    EXPECT_EQ(sendMachineIdle(rig.link, tables, rig.time), 0);
    EXPECT_LT(rig.secondsSince(start), 1.8);
}

// On a quit request the link refuses every other request, but not these.
TEST(MachineIdle, GoOutAfterAQuitRequest) {
    test::SimRig rig;
    ASSERT_TRUE(rig.openLine());
    rig.link.setQuitRequest([] { return true; });
    MachineTables tables;
    // This refused write must not reach the PLC, which the count of exactly 16 below also proves.
    EXPECT_FALSE(rig.link.write(reg::kCommandWord, {3}));
    EXPECT_EQ(sendMachineIdle(rig.link, tables, rig.time), 16);
    EXPECT_EQ(rig.plc.writes().size(), 16u);
    // The exception ends with sendMachineIdle: afterwards an ordinary write is refused as before.
    EXPECT_FALSE(rig.link.write(reg::kCommandWord, {3}));
    EXPECT_EQ(rig.plc.writes().size(), 16u);
}

}  // namespace
}  // namespace qv
