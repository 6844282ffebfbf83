/*
 * Drives the main screen's tick by hand and checks what one pass does: it shows states and
 * readings, steps the running stations, keeps the minute map, ends the recipe-entry wait, opens
 * the balance check and passes on machine warnings. A test starts the screen, sets state, tables
 * or handshake records, moves the clock with at and then ticks; results are read from controls,
 * tables and store files. A stopped machine cuts the pass short, and an open balance check holds
 * the loop until the main screen is active again. Times are seconds of the day, so several tests
 * cross midnight.
 */
#include "tests/station/MainScreenRig.h"

#include "store/BalanceLogs.h"
#include "store/HandshakeFile.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

namespace general = settings::general;
using test::MainScreenRig;

class MainLoop : public MainScreenRig {
protected:
    char minuteRecord(int16_t rec) {
        store.minuteMap.accessMinuteMap(1, rec);
        return store.minuteMap.minuteMapBuffer;
    }
    // Each station has a block of 20 cells, so station 1's run state is cell 1 and station 2's is
    // cell 21.
    void run(int station, bool on) { screen->state.stationRunState[(station - 1) * 20 + 1] = on ? 1.0f : 0.0f; }
    void handshake(int16_t rec, float v) {
        store.handshake.handshakeValue = v;
        store.handshake.accessHandshakeFile(2, rec);
    }
    float handshakeRecord(int16_t rec) {
        // The value is set to -1 first, so that a read that delivers nothing is not mistaken for
        // the number last written through the same field.
        store.handshake.handshakeValue = -1;
        store.handshake.accessHandshakeFile(1, rec);
        return store.handshake.handshakeValue;
    }
    // A record of blanks is enough for the test that uses this: afterwards the check no longer
    // counts as due.
    void appendAutomaticCheck() {
        store.balanceLogs.balanceLogBuffer = QByteArray(BalanceLogs::kLength, ' ');
        int32_t rec = 0;
        store.balanceLogs.accessBalanceLog(2, rec, BalanceLogs::kAutomaticCheckLog);
    }
};

// Station 2 is switched on before station 1, yet the calls must come as 1, 2: the order is by
// station number, not by start. The yield count shows one yield a tick, with or without running
// stations.
TEST_F(MainLoop, ANormalTickStepsTheRunningStationsAndTheSupervisorAndYieldsOnce) {
    QV09E& e = start();
    // The supervisor, switched on and paused, shows its state on each call.
    e.state.supervisorState[1] = 3;
    tick();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(e.Label1[40].caption(), QStringLiteral("3"));
    EXPECT_EQ(rig.yielder.yields(), 1);
    calls.clear();
    run(2, true);
    run(1, true);
    e.state.supervisorState[1] = 4;
    tick();
    EXPECT_EQ(calls, (std::vector<std::string>{"DDCCWC 1", "DDCCWC 2"}));
    EXPECT_EQ(e.Label1[40].caption(), QStringLiteral("4"));
    EXPECT_EQ(rig.yielder.yields(), 2);
    EXPECT_EQ(e.Label1[35].caption(), QStringLiteral("1"));
    EXPECT_EQ(e.Label1[36].caption(), QStringLiteral("1"));
}

// While the machine is stopped, the pass still shows the stop reason and unit states, clears the
// motion requests, forces the supervisor to 2 and keeps the minute map, then ends before
// sequencer, handshake and yield. The running station and the finished recipe entry are set up so
// that going further would show.
TEST_F(MainLoop, AStoppedMachineOnlyShowsItsStateAndClearsTheMotionRequests) {
    QV09E& e = start();
    run(1, true);
    tables.machineStopped = 1;
    tables.stopReason = 6;
    tables.unitCount = 6;
    tables.unitCell(5, unit::kPlcState) = 3;
    tables.unitCell(6, unit::kPlcState) = 12;
    tables.badUnitStateCount = 42;
    for (int c : {1, 10, 20}) tables.gantrySequence[c] = 5;
    for (int c : {5, 6, 17, 18}) e.state.supervisorState[c] = 3;
    e.state.supervisorState[1] = 4;
    // A recipe entry that would end on this tick if the loop got that far.
    handshake(HandshakeFile::kDoneRecord, 999);
    e.state.recipeEntryWaitStart = rig.clock.secondsSinceMidnight() - 10;

    tick();
    for (int c : {1, 10, 20}) EXPECT_FLOAT_EQ(tables.gantrySequence[c], 0) << c;
    for (int c : {5, 6, 17, 18}) EXPECT_FLOAT_EQ(e.state.supervisorState[c], 0) << c;
    EXPECT_FLOAT_EQ(e.state.supervisorState[1], 2);
    EXPECT_EQ(e.backColor(), rgb(255, 0, 0));
    EXPECT_EQ(e.Label1[48].caption(), QStringLiteral("6"));
    EXPECT_EQ(e.Label1[62].caption(), QStringLiteral("3"));
    EXPECT_EQ(e.Label1[63].caption(), QStringLiteral("12"));
    EXPECT_EQ(e.Label1[61].caption(), QStringLiteral("42"));
    EXPECT_EQ(minuteRecord(540), '9') << "the minute map is kept";
    EXPECT_TRUE(calls.empty()) << "no sequencer, no supervisor";
    EXPECT_EQ(rig.yielder.yields(), 0);
    EXPECT_NE(e.state.recipeEntryWaitStart, 0) << "no handshake poll";
    EXPECT_FLOAT_EQ(handshakeRecord(HandshakeFile::kDoneRecord), 999);

    e.state.supervisorState[1] = 1;
    rig.clock.advance(0.01);
    tick();
    EXPECT_FLOAT_EQ(e.state.supervisorState[1], 2) << "forced on every tick";
    EXPECT_EQ(e.backColor(), rgb(255, 0, 0));
}

TEST_F(MainLoop, TheFirstTickMarksItsMinuteWithNine) {
    start();
    tick();
    EXPECT_EQ(minuteRecord(9 * 60), '9');
    EXPECT_EQ(minuteRecord(9 * 60 + 1), ' ');
}

// The record number is the minute of the day, so 09:00 is record 540 and midnight would be record
// 0, which must stay unwritten.
TEST_F(MainLoop, StartedAtMidnightTheFirstMinuteIsNotWritten) {
    at(QTime(0, 0, 10));
    start();
    tick();
    for (int16_t r = 1; r <= 3; ++r) EXPECT_EQ(minuteRecord(r), ' ');
    store.minuteMap.minuteMapBuffer = 'x';
    int16_t rec = 0;
    store.minuteMap.accessMinuteMap(1, rec);
    EXPECT_EQ(store.minuteMap.minuteMapBuffer, ' ');
}

TEST_F(MainLoop, EachMinuteRecordsWhichStationsRan) {
    struct Case {
        bool one, two;
        char expected;
    };
    const Case cases[] = {{false, false, ' '}, {true, false, '1'}, {false, true, '2'}, {true, true, '3'}};
    start();
    // This tick uses up the mark 9 for the first minute, so the cases start at 09:01 with ordinary
    // marks.
    tick();
    int16_t minute = 9 * 60;
    for (const Case& c : cases) {
        ++minute;
        at(QTime(9, minute - 9 * 60, 0));
        run(1, c.one);
        run(2, c.two);
        tick();
        EXPECT_EQ(minuteRecord(minute), c.expected) << c.one << c.two;
        // Later in the same minute nothing is written again.
        at(QTime(9, minute - 9 * 60, 30));
        // In each of the four cases this changes which stations run, so a second write in the same
        // minute would alter the record.
        run(1, !c.one);
        run(2, true);
        tick();
        EXPECT_EQ(minuteRecord(minute), c.expected) << c.one << c.two;
    }
}

// The first tick sets the resume time to 09:00:00. At 09:00:30 only 30 s have passed, at 09:01:01
// it is 61 s and the check opens, holding the loop and stopping its timer. Activating the main
// screen releases both and starts the minute again from 09:20.
TEST_F(MainLoop, TheBalanceCheckOpensOnlyAfterTheSupervisorStartedAndOnceAMinute) {
    QV09E& e = start();
    tick();  // 09:00: due (no check in balance log 12), but the supervisor never started
    EXPECT_TRUE(callsOf("show").empty());
    EXPECT_FLOAT_EQ(e.mainLoopResumeTime, secondsOf(QTime(9, 0)));

    e.supervisorStarted = 1;
    at(QTime(9, 0, 30));
    tick();
    EXPECT_TRUE(callsOf("show").empty()) << "the test runs once a minute";
    at(QTime(9, 1, 1));
    tick();
    ASSERT_EQ(callsOf("show").size(), 1u);
    EXPECT_EQ(e.state.mainLoopHeld, 1);
    EXPECT_EQ(e.Timer1.interval(), 0);
    EXPECT_EQ(tables.balanceCheckLaunch, 9);
    EXPECT_EQ(rig.yielder.yields(), 3) << "the tick goes on to its end";

    // The check writes its record; back on the main screen the loop resumes.
    appendAutomaticCheck();
    at(QTime(9, 20, 0));
    wm.activate(e);
    EXPECT_EQ(e.state.mainLoopHeld, 0);
    EXPECT_EQ(e.Timer1.interval(), 10);
    EXPECT_FLOAT_EQ(e.mainLoopResumeTime, secondsOf(QTime(9, 20)));
    at(QTime(9, 21, 1));
    tick();
    EXPECT_EQ(callsOf("show").size(), 1u) << "done: not due again";
}

// A pending recipe entry and a started station both hold the check back; a disabled start button
// stands for the started station. The check opens one second after the tick that was turned away,
// so a refusal does not cost another minute of waiting.
TEST_F(MainLoop, TheBalanceCheckWaitsForIdleStationsAndTheRecipeEntry) {
    QV09E& e = start();
    e.supervisorStarted = 1;
    e.state.recipeEntryWaitStart = secondsOf(QTime(8, 59, 0));
    tick();
    EXPECT_TRUE(callsOf("show").empty());
    EXPECT_TRUE(e.Command1[14].enabled());

    e.state.recipeEntryWaitStart = 0;
    e.Command1[1].setEnabled(false);  // station 1 started
    at(QTime(9, 2, 0));
    tick();
    EXPECT_TRUE(callsOf("show").empty());
    EXPECT_FALSE(e.Command1[14].enabled());

    e.Command1[1].setEnabled(true);
    at(QTime(9, 2, 1));
    tick();
    EXPECT_EQ(callsOf("show").size(), 1u);
    EXPECT_TRUE(e.Command1[14].enabled());
}

// The ticks are two minutes apart, so the once-a-minute rule cannot be what keeps the check
// closed; the setting has to do it.
TEST_F(MainLoop, BalanceCheckDays999NeverSchedulesTheCheck) {
    general(general::kBalanceCheckDays, "999");
    QV09E& e = start();
    e.supervisorStarted = 1;
    for (int m = 0; m < 5; ++m) {
        at(QTime(9, m * 2, 0));
        tick();
    }
    EXPECT_TRUE(callsOf("show").empty());
}

// From 23:59:30 to 00:00:20 is 20 - 86370 + 86400 = 50 s, still too short; at 00:00:31 it is 61 s
// and the check opens.
TEST_F(MainLoop, TheMinuteOfTheCheckTestRunsOnAcrossMidnight) {
    at(QTime(23, 59, 30));
    QV09E& e = start();
    tick();  // resume time 23:59:30
    e.supervisorStarted = 1;
    at(QTime(0, 0, 20), 1);
    tick();
    EXPECT_TRUE(callsOf("show").empty()) << "50 s, not 86,350 s";
    at(QTime(0, 0, 31), 1);
    tick();
    EXPECT_EQ(callsOf("show").size(), 1u);
}

// Station 1 is running and the supervisor has started, but with the link off neither the sequencer
// nor the balance check may begin. The tick still reaches its yield.
TEST_F(MainLoop, WithoutAMachineNothingWaitsForIt) {
    fake.link = false;
    QV09E& e = start();
    e.supervisorStarted = 1;
    run(1, true);
    tick();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(rig.yielder.yields(), 1);
    EXPECT_EQ(e.state.mainLoopHeld, 0);
}

struct HandshakeCase {
    const char* name;
    std::optional<float> record3;  // nothing: the file holds no record 3
    std::vector<std::string> clicks;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in a
// failure instead of its raw bytes.
void PrintTo(const HandshakeCase& c, std::ostream* os) { *os << c.name; }
class RecipeEntryHandshake : public MainLoop, public ::testing::WithParamInterface<HandshakeCase> {};

// The done record holds 999 and the wait is 120 s old, so the answer ends it, not the timeout. The
// reported value less 100 gives the rack in its tens and the tray in its last digit, both from 0:
// 123 leaves 23, rack 2 and tray 3. Racks run to 23 and trays to 7, so 345 and 128 are ignored.
TEST_P(RecipeEntryHandshake, MovesTheBrowserToTheReportedRackAndTray) {
    const HandshakeCase& c = GetParam();
    QV09E& e = start();
    handshake(HandshakeFile::kDoneRecord, 999);
    if (c.record3) handshake(HandshakeFile::kRackTrayRecord, *c.record3);
    e.state.recipeEntryWaitStart = secondsOf(QTime(8, 58, 0));
    e.setWindowState(WindowState::Minimized);
    // A browser selection that no handshake names: it stays unless the
    // handshake selects a rack and tray.
    e.recipes.storeRack = 5;
    e.recipes.storeTray = 5;
    tick();
    EXPECT_EQ(e.state.recipeEntryWaitStart, 0);
    EXPECT_EQ(e.windowState(), WindowState::Normal);
    EXPECT_FLOAT_EQ(handshakeRecord(HandshakeFile::kDoneRecord), 0);
    std::vector<std::string> clicks;
    // The strings are built from the selection left behind, not from recorded clicks. Rack 5 with
    // tray 5 counts as unmoved, so a case reporting 155 could not be told from one that is
    // ignored.
    if (e.recipes.storeRack != 5 || e.recipes.storeTray != 5)
        clicks = {"Label3_Click " + std::to_string(e.recipes.storeRack), "Label7_Click " + std::to_string(e.recipes.storeTray)};
    EXPECT_EQ(clicks, c.clicks);
}

// Cases are numbered in the test names because GoogleTest accepts just letters, digits and
// underscores there, and the descriptions contain colons and spaces.
INSTANTIATE_TEST_SUITE_P(
    MainScreen, RecipeEntryHandshake,
    ::testing::Values(
        HandshakeCase{"123: rack C, tray 4", 123.0f, {"Label3_Click 2", "Label7_Click 3"}},
        HandshakeCase{"100: rack A, tray 1", 100.0f, {"Label3_Click 0", "Label7_Click 0"}},
        HandshakeCase{"337: rack X, tray 8", 337.0f, {"Label3_Click 23", "Label7_Click 7"}},
        HandshakeCase{"0: the browser stays", 0.0f, {}},
        HandshakeCase{"no record 3", std::nullopt, {}},
        HandshakeCase{"99: a negative rack selects nothing", 99.0f, {}},
        HandshakeCase{"-123", -123.0f, {}},
        HandshakeCase{"345: no rack 24, ignored", 345.0f, {}},
        HandshakeCase{"128: no tray 9, ignored", 128.0f, {}},
        HandshakeCase{"1234: four digits, ignored", 1234.0f, {}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// No done record is written, so time alone ends the wait: 600 s is not enough, 602 s is. The rack
// and tray record is still used then, and 123 selects rack 2.
TEST_F(MainLoop, TheRecipeEntryWaitEndsAfter600SecondsWithoutAnAnswer) {
    QV09E& e = start();
    handshake(HandshakeFile::kRackTrayRecord, 123);
    e.state.recipeEntryWaitStart = secondsOf(QTime(8, 50, 0));
    tick();  // 600 s: not more
    EXPECT_NE(e.state.recipeEntryWaitStart, 0);
    at(QTime(9, 0, 2));
    tick();
    EXPECT_EQ(e.state.recipeEntryWaitStart, 0);
    EXPECT_EQ(e.recipes.storeRack, 2);
}

// Counted over midnight, 00:03:00 is 300 s after the start and 00:08:01 is 601 s, just past the
// limit.
TEST_F(MainLoop, TheRecipeEntryWaitRunsOnAcrossMidnight) {
    at(QTime(23, 58, 0));
    QV09E& e = start();
    e.state.recipeEntryWaitStart = secondsOf(QTime(23, 58, 0));
    at(QTime(0, 3, 0), 1);
    tick();
    EXPECT_NE(e.state.recipeEntryWaitStart, 0) << "5 minutes, not a day";
    at(QTime(0, 8, 1), 1);
    tick();
    EXPECT_EQ(e.state.recipeEntryWaitStart, 0);
}

// A disabled button stands for a started station. Before a start both warning values leave screen
// and alarm alone. Afterwards -8888 raises the alarm and turns the screen to colour 14, while
// -9999 just changes the colour to 8; 0 does nothing even with a station started.
TEST_F(MainLoop, ThePLCWarningSignalsOnlyOnceAStationWasStarted) {
    struct Case {
        int16_t state;
        bool started;
        float alarm;
        Colour back;
    };
    const Case cases[] = {
        {-8888, false, 0, Colour(0)},
        {-9999, false, 0, Colour(0)},
        {-8888, true, 1, Colour(14)},
        {-9999, true, 0, Colour(8)},
        {0, true, 0, Colour(0)},
    };
    for (const Case& c : cases) {
        QV09E& e = start();
        tables.plcD1000State = c.state;
        tables.alarmRequest[0] = 0;
        // Filled with -1 so that an untouched cell can be told from one set to 0 by the pattern.
        tables.plcTripleRequests.fill(-1);
        e.Command1[4].setEnabled(!c.started);
        tick();
        EXPECT_FLOAT_EQ(tables.alarmRequest[0], c.alarm) << c.state << c.started;
        EXPECT_EQ(e.backColor(), c.back) << c.state << c.started;
        if (c.alarm == 1) {
            EXPECT_FLOAT_EQ(tables.alarmRequest[1], 8);
            const float pattern[] = {0.5f, 0.5f, 0, 0.5f, 0.5f, 0};
            for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(tables.plcTripleRequests[1 + i], pattern[i]);
            EXPECT_EQ(e.Timer3.interval(), 1) << "the prompt banner takes over";
        } else {
            EXPECT_FLOAT_EQ(tables.plcTripleRequests[1], -1);
        }
    }
}

// Channel 1's count of stable ticks is in channelTimes[5] and channel 2's in [6]. Two stable ticks
// give 2, and a tick during editing adds nothing. From 9999, two more ticks end at 10000, so the
// count stops there instead of growing on.
TEST_F(MainLoop, ChannelsShowTheirReadingsAndCountStableTicks) {
    QV09E& e = start();
    tables.balanceCell(1, balance::kReading) = 123.456f;
    tables.balanceCell(1, balance::kStatus) = balance::kStable;
    tables.balanceCell(2, balance::kReading) = -0.5f;
    tables.balanceCell(2, balance::kStatus) = balance::kUnstable;
    e.Text1[0].setText(QStringLiteral("17"));
    e.Text1[1].setText(QStringLiteral("18"));
    e.state.channelTimes[1] = 100;
    e.state.channelTimes[2] = 100;
    tick();
    tick();
    EXPECT_EQ(e.Label18[0].caption(), QStringLiteral("123.456"));
    EXPECT_EQ(e.Label18[0].backColor(), Colour(3));
    EXPECT_EQ(e.Label18[1].caption(), QStringLiteral("-0.50"));
    EXPECT_EQ(e.Label18[1].backColor(), Colour(12));
    EXPECT_FLOAT_EQ(e.state.channelTimes[5], 2);
    EXPECT_EQ(e.Label19[4].caption(), QStringLiteral("2"));
    EXPECT_FLOAT_EQ(e.state.channelTimes[6], 0) << "no count while unstable";

    e.editedChannelBox = 1;
    tick();
    EXPECT_FLOAT_EQ(e.state.channelTimes[5], 2) << "skipped while the operator edits its box";
    e.editedChannelBox = 0;
    e.state.channelTimes[5] = 9999;
    tick();
    tick();
    EXPECT_FLOAT_EQ(e.state.channelTimes[5], 10000) << "the counter stops";
}

// The drop is measured from the reading of 500 after the last dose. On a stable balance it must
// exceed 100: 399 empties the box, 400 does not. On an unstable one the limit is 350, so 149, a
// drop of 351, empties it while 200 does not.
TEST_F(MainLoop, ABottleLiftedOffAnUnsupervisedHeadEmptiesItsBox) {
    struct Case {
        float status;
        float reading;
        int16_t lastBottle;
        bool sideOff;
        bool emptied;
    };
    const Case cases[] = {
        {balance::kStable, 399.0f, 5, true, true},     // 101 g less than after the last dose
        {balance::kStable, 400.0f, 5, true, false},    // 100 g: not more
        {balance::kUnstable, 200.0f, 5, true, false},  // 300 g, while unstable 350 g are needed
        {balance::kUnstable, 149.0f, 5, true, true},
        {balance::kStable, 0.0f, 0, true, false},      // no finished dose
        {balance::kStable, 0.0f, 5, false, false},     // the side is supervised
    };
    for (const Case& c : cases) {
        calls.clear();
        QV09E& e = start();
        e.state.sideSupervisionOff[1] = c.sideOff ? 1 : 0;
        e.state.channelLastReading[1] = 500;
        e.state.channelLastBottle[1] = c.lastBottle;
        tables.balanceCell(1, balance::kReading) = c.reading;
        tables.balanceCell(1, balance::kStatus) = c.status;
        e.Text1[0].setText(QStringLiteral("5"));
        e.state.channelBottle[1] = 5;
        tick();
        EXPECT_EQ(e.Text1[0].text().isEmpty(), c.emptied) << c.reading;
        // The emptied box is taken into the channel: its bottle is gone.
        EXPECT_EQ(e.state.channelBottle[1], c.emptied ? 0 : 5) << c.reading;
    }
}

// The bottle-date request of another program is served at most every 600 s;
// the request file is gone once it was served.
TEST_F(MainLoop, BottleDateRequestsAreServedEveryTenMinutes) {
    struct Step {
        QTime time;
        int dayOffset;
        bool served;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"morning",
         {{QTime(9, 0, 0), 0, true}, {QTime(9, 5, 0), 0, false}, {QTime(9, 10, 0), 0, false}, {QTime(9, 10, 1), 0, true}}},
        {"across midnight",
         {{QTime(23, 55, 0), 0, true}, {QTime(0, 4, 0), 1, false}, {QTime(0, 5, 1), 1, true}}},
    };
    constexpr int16_t kRequestFile = 96;
    for (const Case& c : cases) {
        at(c.steps.front().time, c.steps.front().dayOffset);
        // A fresh screen for each case, so the first request is served at once and the 600 s of
        // the previous case do not carry over.
        start();
        for (const Step& s : c.steps) {
            // The request is written again before each tick, since a served one has removed its
            // file. At 09:10:00 exactly 600 s have passed and it must stay; one second later it is
            // taken.
            setting(kRequestFile, 1, "2026/03/14 08:00");
            at(s.time, s.dayOffset);
            tick();
            EXPECT_EQ(store.settings.recordCount(kRequestFile) == 0, s.served)
                << c.name << " " << s.time.toString().toStdString();
        }
    }
}

// From 23:58 to 00:01 the plain difference is 60 - 86280 = -86220 s; adding the 86400 s of a day
// gives the 180 shown. A start time of 0 means the station has not started.
TEST_F(MainLoop, RunTimesCountOnAcrossMidnight) {
    at(QTime(23, 59, 0));
    QV09E& e = start();
    e.stationRunStart[1] = secondsOf(QTime(23, 58, 0));
    e.stationRunStart[2] = 0;
    at(QTime(0, 1, 0), 1);
    tick();
    EXPECT_EQ(e.Label1[43].caption(), QStringLiteral("180"));
    EXPECT_EQ(e.Label1[44].caption(), QString()) << "a station that has not started shows nothing";
}

}  // namespace
}  // namespace qv
