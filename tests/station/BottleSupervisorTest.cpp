/*
 * Steps the bottle supervisor call by call against in-memory tables and a fake clock. A test
 * enters a state with in(), sets the cells and station state which that state reads, calls, and
 * then checks the new state number, the requested sequences and the view. A requested sequence
 * stays set until the test zeroes its first cell, standing for the machine having finished, and
 * until then the supervisor waits. Time stands still unless a test moves the clock, so waits and
 * timeouts are exact. The head stop runs beside this on its own timer, which its tests tick by
 * hand.
 */
#include "tests/station/SupervisorRig.h"

#include "store/SettingsDatabase.h"

#include <QDir>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

// The supervisor's states on the tables alone: the tests play the machine
// by writing the cells the machine controller would.
class BottleSupervisorTest : public TempRoot {
protected:
    // The defaults describe a machine ready to work: hand up, four stable balances and the zero
    // prompt already dealt with. Tests of later states are then not held up by start-up, and the
    // two zeroing tests undo these settings first.
    BottleSupervisorTest() : parts(root, t, clock, 180) {
        teachSimulatorLayout(t);
        t.optionString = "6666666666";
        t.unitCell(unit::kZ, unit::kPlcState) = 2;  // hand up
        t.gantrySequence[5] = 1500;
        for (int b = 1; b <= 4; ++b) t.balanceCell(b, balance::kStatus) = balance::kStable;
        t.channelStuckSeconds = 12;
        // Cells 5 to 8 hold the acceptance of channels 1 to 4, so k - 4 is the channel.
        for (int k = 1; k <= 8; ++k) parts.state.zeroCheck[k] = k > 4 ? 1 : 0;
        parts.state.zeroPromptState[0] = 4;
    }
    void call() { parts.supervisor.dctoBBTT(0); }
    // A little over one second, enough for the next call to act on a step that the previous call
    // has just begun.
    void later(double s = 1.1) { clock.advance(s); }
    // State n, its step time long past.
    void in(int n) {
        parts.sv(1) = float(n);
        // The step time is kept as seconds since midnight, the same scale as the clock cell it is
        // compared with.
        parts.sv(2) = clock.secondsSinceMidnight() - 5;
    }
    float& reading(int ch) { return t.balanceCell(ch, balance::kReading); }
    int state() { return int(parts.sv(1)); }

    // clock and t must stay declared before parts: members are constructed in declaration order,
    // and the constructor passes both to parts.
    FakeClock clock{QDateTime(QDate(2026, 3, 14), QTime(9, 0, 0))};
    MachineTables t;
    SupervisorParts parts;
};

// zeroPromptState[0] walks through 0 (not shown), 1 (shown, waiting), 2 (clicked) and 4 (done).
// Between 1 and 2 the supervisor must not go on by itself, however often it is called.
TEST_F(BottleSupervisorTest, TheFirstPassShowsTheZeroPromptAndZeroesAfterTheOperatorsClick) {
    parts.state.zeroCheck.fill(0);
    parts.state.zeroPromptState[0] = 0;
    reading(2) = 0.3f;
    in(1);
    call();
    EXPECT_EQ(state(), 2);
    EXPECT_EQ(parts.state.zeroCheck[5], 1) << "reads exactly 0: accepted";
    EXPECT_EQ(parts.state.zeroCheck[6], 0);
    EXPECT_EQ(t.stationZeroRequests[2], 0.5f);
    later();
    call();
    EXPECT_TRUE(parts.view.bannerShown);
    EXPECT_EQ(parts.view.banner, QStringLiteral("M504?"));
    EXPECT_EQ(parts.view.bannerColour, 9);
    EXPECT_EQ(parts.state.zeroPromptState[0], 1);
    later();
    call();
    EXPECT_EQ(parts.state.zeroPromptState[0], 1) << "waits for the operator";

    parts.state.zeroPromptState[0] = 2;  // the banner's click
    // Cleared so that the 0.5 checked after the click can only come from the zeroing at the click,
    // not from the first pass.
    t.stationZeroRequests[2] = 0;
    call();
    EXPECT_FALSE(parts.view.bannerShown);
    EXPECT_EQ(parts.view.formColour, 12);
    EXPECT_EQ(t.stationZeroRequests[2], 0.5f) << "off by more than 0.05 g: zeroed";
    EXPECT_EQ(parts.state.zeroPromptState[1], 1);
    EXPECT_EQ(parts.state.zeroPromptState[2], 0);
    EXPECT_EQ(parts.state.zeroPromptState[0], 4);
    later();
    call();
    EXPECT_EQ(state(), 1) << "channel 2's zero is not accepted yet";
    reading(2) = 0;
    // From state 1 this call reads the balances again and accepts channel 2, and the call after
    // the wait then leaves state 2 for the cycle.
    call();
    later();
    call();
    // Only a lower bound is checked, because one call can run through several states when there is
    // nothing to move.
    EXPECT_GE(state(), 3) << "all zeros accepted: the cycle starts";
    EXPECT_EQ(parts.state.zeroPromptState[0], 4) << "the prompt is not shown again";
}

// Balance 1 fails nine checks and then reads zero, while balance 3 fails all eleven. Channel 1
// staying on shows that nine failures are still tolerated and that the failures of balance 3 are
// not added to its count.
TEST_F(BottleSupervisorTest, EachBalanceCountsItsOwnFailedZeroChecks) {
    parts.state.zeroCheck.fill(0);
    reading(1) = 0.2f;  // comes to zero at its 10th check
    reading(3) = 0.4f;  // never does
    in(1);
    // One pass is two calls: the first checks the zeros and goes to state 2, the second returns to
    // state 1 because balance 3 is still missing.
    for (int pass = 1; pass <= 11; ++pass) {
        if (pass == 10) reading(1) = 0;
        call();
        ASSERT_EQ(state(), 2);
        later();
        call();
    }
    // The flags are one character per channel from the left, so channel 3 is the third character,
    // while the labels and boxes below count from 0 and show it at index 2.
    EXPECT_EQ(parts.state.channelEnableFlags, QByteArray("1101"));
    EXPECT_EQ(parts.view.label19[2], QStringLiteral("OFF"));
    EXPECT_EQ(parts.view.label19Colours[2], 5);
    EXPECT_EQ(parts.view.boxes[2], QStringLiteral("---"));
    EXPECT_EQ(t.alarmRequest[1], 8);
    // Two triples are expected, cells 1 to 3 and cells 4 to 6, each holding 6, 2, 1.
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(t.plcTripleRequests[i], (i % 3 == 1 ? 6 : i % 3 == 2 ? 2 : 1)) << i;
}

// The bottle arrives at 86,399 s. At 00:00:05 the clock gives 5, so the elapsed time is 5 - 86,399
// + 86,400 = 6 s, below the limit of 12. At 00:00:13 it is 14 s and the channel is reported.
// Without the added day the difference would be negative.
TEST_F(BottleSupervisorTest, AStuckChannelIsJudgedWithTheMidnightWrap) {
    clock.set(QDateTime(QDate(2026, 3, 14), QTime(23, 59, 59)));
    parts.onHead(1, 25);
    parts.state.channelTimes[1] = clock.secondsSinceMidnight();
    in(8);
    parts.sv(4) = 0;
    clock.set(QDateTime(QDate(2026, 3, 15), QTime(0, 0, 5)));
    call();
    EXPECT_TRUE(parts.prererers.empty()) << "6 s, not 86,394 s";
    EXPECT_FALSE(parts.view.listed(25));
    t.transferSequence[0] = 0;  // the park that state 8 asked for is done
    clock.set(QDateTime(QDate(2026, 3, 15), QTime(0, 0, 13)));
    call();
    ASSERT_EQ(parts.prererers.size(), 1u);
    EXPECT_EQ(parts.prererers[0].code, 995);
    EXPECT_EQ(parts.prererers[0].ch, 1);
    EXPECT_TRUE(parts.view.listed(25));
    EXPECT_EQ(parts.state.channelBlockedBottle[1], 25);
    EXPECT_EQ(parts.state.channelHaltBottle[1], 25);
    call();
    EXPECT_EQ(parts.prererers.size(), 1u) << "listed once";
}

// The value written is the weigh-in less the booked grams less 180 g for the empty bottle: 1180 -
// 0 - 180 gives 1000.00 and 700 - 120 - 180 gives 400.00. With no weigh-in (-99 or 0) the balance
// reading takes its place, so 250.5 gives 70.50 and 150 is held at 0.
TEST_F(BottleSupervisorTest, WeighBackOfEachTakenBackBottle) {
    struct Case {
        float weighIn, booked, reading;
        float status;
        const char* value;  // "" = the record keeps its value
    } cases[] = {
        {1180, 0, 0, 3, "1000.00"},
        {167.655f, 0, 0, 3, "-0012.3"},  // a negative value keeps its first seven characters
        {-99, 0, 250.5f, 3, "0070.50"},  // never weighed in: the head's stable reading
        {0, 0, 150, 3, "0000.00"},       // never weighed in and lighter than an empty bottle
        {-99, 0, 250.5f, 12, "keep..."}, // no stable reading: not written
        {700, 120, 0, 3, "0400.00"},
    };
    parts.runStation(1);
    for (const auto& c : cases) {
        // The weigh-back fills the first seven characters of the record. The seven from position
        // 13 on belong to other data and must survive the write, which is checked below.
        parts.store.settings.writeText(settings::kWeighBackFile, 25, "keep...      1234567");
        parts.onHead(2, 25);
        parts.state.channelWeights[2] = c.weighIn;
        // The booked grams of a channel lie four cells after its weigh-in, here 2 and 6.
        parts.state.channelWeights[6] = c.booked;
        reading(2) = c.reading;
        t.balanceCell(2, balance::kStatus) = c.status;
        in(5);
        call();
        EXPECT_EQ(parts.weighBack(25), QByteArray(c.value)) << c.weighIn << " " << c.reading;
        EXPECT_EQ(parts.store.settings.readText(settings::kWeighBackFile, 25).mid(13, 7), "1234567");
        EXPECT_EQ(state(), 6);
        EXPECT_EQ(t.gantrySequence[10], 25) << "back to its rack place";
        // Cell 17 is where the gantry picks up and cell 10 where it sets down. Head places are
        // numbered 180 plus the channel, so 182 is head 2.
        EXPECT_EQ(t.gantrySequence[17], 182);
        EXPECT_EQ(t.gantrySequence[1], 5);
        EXPECT_EQ(parts.view.boxes[1], QString()) << "the head is recorded empty";
        EXPECT_EQ(parts.state.channelBottle[2], 0);
        EXPECT_EQ(parts.state.channelWeights[2], -99);
        // The finished gantry run and the step cells are cleared by hand, since a request left
        // standing would hold up the next case.
        t.gantrySequence[1] = 0;
        for (int k = 5; k <= 8; ++k) parts.sv(k) = 0;
    }
}

TEST_F(BottleSupervisorTest, AWeighBackThatCannotBeWrittenIsLoggedAndShown) {
    parts.runStation(1);
    parts.onHead(2, 25);
    parts.state.channelWeights[2] = 1000;
    // A folder at the path of the file makes opening it for writing fail.
    ASSERT_TRUE(QDir().mkpath(root.map(QString::fromLatin1(SettingsDatabase::systemPath(settings::kWeighBackFile)))));
    in(5);
    call();
    ASSERT_EQ(parts.view.told.size(), 1u);
    EXPECT_TRUE(parts.view.told[0].startsWith(QStringLiteral("M2422 25")));
    EXPECT_EQ(state(), 6) << "the bottle still goes back";
    EXPECT_EQ(t.gantrySequence[10], 25);
}

// 200.5 g on a head without a recorded bottle is taken for a bottle, whereas the 60 g of the
// banner test further down is not. The head stop then works in a fixed order: transfer, gantry,
// machine stop. Each step waits until the first cell of the one before is back to 0, and the main
// loop is held throughout.
TEST_F(BottleSupervisorTest, AHeavyHeadRecordedEmptyLiftsItsBottleAndStopsTheMachine) {
    reading(2) = 200.5f;
    in(2);
    call();
    EXPECT_TRUE(parts.view.mainLoopHeld);
    EXPECT_TRUE(parts.view.headStopRunning);
    EXPECT_EQ(parts.state.headStopMove[0], 182);
    HeadStop& h = parts.supervisor.headStop;
    h.Timer5_Timer();
    EXPECT_EQ(t.transferSequence[0], 2);
    EXPECT_EQ(t.transferSequence[3], 0);
    EXPECT_EQ(t.transferSequence[5], 1500);
    // A tick while the transfer is still set must change nothing: the gantry may not start before
    // the transfer has ended.
    h.Timer5_Timer();
    EXPECT_EQ(t.gantrySequence[1], 0) << "waits for the transfer";
    t.transferSequence[0] = 0;
    h.Timer5_Timer();
    EXPECT_EQ(t.gantrySequence[11], t.positionX[182]);
    EXPECT_EQ(t.gantrySequence[12], t.positionY[182]);
    EXPECT_EQ(t.gantrySequence[13], t.positionZ1[182]);
    EXPECT_EQ(t.gantrySequence[10], 9999);
    EXPECT_EQ(t.gantrySequence[4], 31);
    EXPECT_EQ(t.gantrySequence[1], 5);
    h.Timer5_Timer();
    EXPECT_EQ(t.machineStopped, 0) << "waits for the gantry";
    t.gantrySequence[1] = 0;
    h.Timer5_Timer();
    EXPECT_EQ(t.machineStopped, 1);
    EXPECT_EQ(t.stopReason, 1);
    EXPECT_EQ(t.plcTripleRequests[1], 20);
    EXPECT_EQ(t.plcTripleRequests[4], 20);
    EXPECT_FALSE(parts.view.mainLoopHeld);
    EXPECT_FALSE(parts.view.headStopRunning);
    // A stop that runs to its end gives no message, which sets it apart from the timeout below.
    EXPECT_TRUE(parts.view.told.empty());
}

// The transfer cell is never cleared here. One second before the timeout nothing happens, and one
// second after it the machine is stopped with the same reason as in a normal end, the main loop is
// released and a message is shown. Without this the main loop would stay held for good.
TEST_F(BottleSupervisorTest, TheHeadStopGivesUpWhenTheTransferNeverFinishes) {
    parts.supervisor.headStop.start(183);
    parts.supervisor.headStop.Timer5_Timer();
    later(HeadStop::kStepTimeoutSeconds - 1);
    parts.supervisor.headStop.Timer5_Timer();
    EXPECT_EQ(t.machineStopped, 0);
    later(2);
    parts.supervisor.headStop.Timer5_Timer();
    EXPECT_EQ(t.machineStopped, 1);
    EXPECT_EQ(t.stopReason, 1);
    EXPECT_FALSE(parts.view.mainLoopHeld);
    EXPECT_FALSE(parts.view.headStopRunning);
    ASSERT_EQ(parts.view.told.size(), 1u);
    EXPECT_EQ(parts.view.told[0], QStringLiteral("M2421"));
}

TEST_F(BottleSupervisorTest, AnEmptyHeadThatReadsMoreThanOneHundredthIsZeroed) {
    // The limit holds for both signs and is exclusive: 0.02 and -0.02 are zeroed, 0.01 itself is
    // not.
    for (auto [grams, zeroed] : {std::pair{0.02f, true}, {-0.02f, true}, {0.01f, false}, {0.0f, false}}) {
        // Requests are not taken back by a later pass, so one from the previous round would hide a
        // missing or a wrong one.
        t.stationZeroRequests.fill(0);
        reading(1) = grams;
        in(2);
        call();
        EXPECT_EQ(t.stationZeroRequests[1] > 0, zeroed) << grams;
    }
}

TEST_F(BottleSupervisorTest, AStrayBottleNumberInAHeadBoxIsNeverListedByTheStuckCheck) {
    parts.view.boxes[0] = QStringLiteral("999");
    // 60 s is far beyond the 12 s limit, so the elapsed time cannot be the reason that nothing is
    // listed.
    parts.state.channelTimes[1] = clock.secondsSinceMidnight() - 60;
    in(8);
    call();
    EXPECT_TRUE(parts.prererers.empty());
    EXPECT_FALSE(parts.view.listed(999));
}

TEST_F(BottleSupervisorTest, StrayWeightOnAnUnrecordedHeadShowsTheBannerUntilItGoes) {
    reading(4) = 60;
    in(2);
    call();
    EXPECT_TRUE(parts.view.bannerShown);
    EXPECT_EQ(parts.view.banner, QStringLiteral("M504-4"));
    EXPECT_EQ(parts.view.bannerColour, 12);
    EXPECT_EQ(t.stationZeroRequests[4], 0.5f) << "zeroed";
    reading(4) = 0.01f;
    // State 2 is entered afresh so that the new reading goes through the same check as the first
    // one.
    in(2);
    call();
    EXPECT_FALSE(parts.view.bannerShown);
    EXPECT_EQ(parts.state.zeroPromptState[5], 0);
}

// The park position is the middle of the travel, 20000 / 2 and 16000 / 2. A re-home uses the same
// request with position 0 instead, which is how the two are told apart below.
TEST_F(BottleSupervisorTest, ParksOnceAfterACycleThatMovedNothingAndReHomesByMoveCount) {
    t.unitCell(unit::kY, unit::kMaxTravel) = 20000;
    t.unitCell(unit::kX, unit::kMaxTravel) = 16000;
    in(8);
    call();
    EXPECT_EQ(t.transferSequence[0], 2);
    EXPECT_EQ(t.transferSequence[3], 10000);
    EXPECT_EQ(t.transferSequence[4], 8000);
    EXPECT_EQ(state(), 2);
    t.transferSequence[0] = 0;
    in(8);
    call();
    EXPECT_EQ(t.transferSequence[0], 0) << "parked once";
    // A cycle that moves un-parks.
    parts.state.gantryParkFlags[0] = 1;
    // gantryParkFlags[0] says that the cycle moved something and gantryParkFlags[1] that the
    // gantry is parked. If the second were not cleared, the gantry would not be parked again after
    // later work.
    in(8);
    call();
    EXPECT_EQ(parts.state.gantryParkFlags[1], 0);

    t.unit3MoveCount = 101;
    in(8);
    call();
    EXPECT_EQ(t.transferSequence[0], 2);
    EXPECT_EQ(t.transferSequence[3], 0);
    EXPECT_EQ(t.unit3MoveCount, 0);
    EXPECT_TRUE(parts.view.command2[2]);
    t.transferSequence[0] = 0;

    // The hands by their own count, once the limit is above 100.
    t.unit5MoveCount = 101;
    in(8);
    call();
    EXPECT_EQ(t.transferSequence[0], 0) << "limit 100: never by move count";
    // The count of 101 is below 150 and still triggers the check, so the raised limit switches
    // this rule on and is not itself the number the hand moves are compared with.
    parts.state.gantryRehomeLimit = 150;
    in(8);
    call();
    EXPECT_EQ(t.transferSequence[0], 1);
    EXPECT_EQ(t.transferSequence[7], 10);
    EXPECT_EQ(state(), 8) << "waits for the hand check";
    t.transferSequence[0] = 0;
    // With the hand check finished and handsMode at 1, the next call goes on from the wait and
    // starts the hands.
    t.handsMode = 1;
    call();
    EXPECT_EQ(t.handsState, 1);
}

// The fixture's value 2 means hand up, so 0 calls for the same hand check that the move count
// requests above. The supervisor stays in state 2, because nothing else may move before the hand
// is up.
TEST_F(BottleSupervisorTest, AHandNotUpIsCheckedAndCounted) {
    t.unitCell(unit::kZ, unit::kPlcState) = 0;
    in(2);
    call();
    EXPECT_EQ(t.transferSequence[0], 1);
    EXPECT_EQ(t.transferSequence[7], 10);
    EXPECT_EQ(parts.state.handCheckCount, 1);
    EXPECT_EQ(parts.view.label4[7], QStringLiteral("1"));
    EXPECT_EQ(state(), 2);
}

// Bottle 181 has no rack place to return to. Its block has to be dropped all the same, because a
// blocked channel sends state 3 to the take-back in state 5 instead of to a bring, and this would
// repeat in each cycle.
TEST_F(BottleSupervisorTest, ABottleAboveTheHighestBottleNumberStaysOnItsHeadAndItsBlockIsReleased) {
    parts.runStation(1);
    parts.onHead(1, 181);
    parts.onHead(2, 30);
    parts.state.channelBlockedBottle[1] = 181;
    in(3);
    call();
    EXPECT_EQ(state(), 5) << "a blocked bottle goes back first";
    call();
    EXPECT_EQ(state(), 6);
    EXPECT_EQ(t.gantrySequence[10], 30) << "the other bottle still goes back";
    EXPECT_EQ(t.gantrySequence[20], 0);
    EXPECT_EQ(parts.view.boxes[0], QStringLiteral("181"));
    EXPECT_EQ(parts.state.channelBlockedBottle[1], 0) << "a block that can never be served does not hold the brings";
}

// Follows one failure over several cycles: the exchange runs but head 2 shows no bottle, the
// bottle is blocked and listed, and the head is left alone until the operator clears it.
TEST_F(BottleSupervisorTest, AnExchangedBottleThatNeverShowsIsBlockedAndNotPickedFromItsHead) {
    parts.runStation(1);
    parts.line(1, 1, 25, 10);
    parts.onHead(2, 47);
    in(5);
    call();
    ASSERT_EQ(state(), 6);
    EXPECT_EQ(t.swapSequence[1], 1);
    EXPECT_EQ(t.swapSequence[11], 2) << "hand 2 brings 25 to head 2, hand 1 takes 47 off";
    EXPECT_EQ(t.swapSequence[12], 25);
    EXPECT_EQ(t.swapSequence[13], 2);
    EXPECT_EQ(t.swapSequence[15], 47);
    EXPECT_EQ(parts.sv(18), 182);
    t.swapSequence[1] = 0;  // the swap ran; head 2 shows nothing
    // The first call after the swap begins the wait for a reading, and the 10.5 s that follow let
    // it run out.
    later();
    call();
    later(10.5);
    call();
    EXPECT_EQ(state(), 8);
    EXPECT_EQ(parts.state.channelBlockedBottle[2], 25);
    EXPECT_TRUE(parts.view.listed(25));
    EXPECT_EQ(t.alarmRequest[1], 7);
    EXPECT_EQ(parts.state.channelBottle[2], 25);

    // The next cycle would take it back first: it is not picked from the empty head.
    t.alarmRequest[1] = 0;
    in(3);
    call();
    call();
    EXPECT_EQ(t.gantrySequence[1], 0) << "no gantry run";
    EXPECT_EQ(t.gantrySequence[10], 0);
    EXPECT_EQ(parts.state.channelBlockedBottle[2], 0) << "its block does not hold the other heads' brings";
    EXPECT_EQ(parts.state.channelBottle[2], 25) << "left for the operator: nothing is set onto that head";
    // The weigh-back stays seven blanks, since a weight taken from an empty head would be wrong.
    EXPECT_EQ(parts.weighBack(25), QByteArray(7, ' ')) << "no weigh-back for it";
    EXPECT_EQ(state(), 6);
    // Once the operator clears the head's box, the head is served again.
    parts.view.boxes[1].clear();
    parts.state.channelBottle[2] = 0;
    // Channel 1 is switched off so that the next bring has to choose head 2, the one just cleared.
    parts.state.channelEnableFlags = "0111";
    parts.line(1, 2, 26, 10);
    in(3);
    call();
    EXPECT_EQ(t.gantrySequence[10], 182);
    EXPECT_EQ(t.gantrySequence[17], 26) << "bottle 25 is listed now: it is not brought again";
}

// A channel counts as in use in two ways, and each is used once: channel 1 through the call,
// channel 2 through its dosing flag. State 3 therefore finds nothing to bring or take and runs on
// to 6.
TEST_F(BottleSupervisorTest, NeverBringsToOrTakesFromAChannelInUse) {
    parts.runStation(1);
    parts.line(1, 1, 25, 10);
    parts.onHead(1, 30);
    t.doseCell(2, dose::kFlag) = 1;
    parts.calls.channelInUse = [](int16_t ch) { return ch == 1; };
    in(3);
    call();
    EXPECT_EQ(t.gantrySequence[1], 0);
    EXPECT_EQ(parts.state.channelBottle[1], 30);
    EXPECT_EQ(state(), 6);
}

TEST_F(BottleSupervisorTest, WaitsWhilePausedPromptedOrAnySequenceRuns) {
    parts.runStation(1);
    parts.line(1, 1, 25, 10);
    // Each condition is set alone and undone again, otherwise the next case would pass because of
    // the one before.
    auto blocked = [&](const std::function<void()>& set, const std::function<void()>& clear) {
        in(3);
        set();
        call();
        EXPECT_EQ(state(), 3);
        clear();
    };
    blocked([&] { parts.sv(4) = 1; }, [&] { parts.sv(4) = 0; });
    blocked([&] { t.alarmRequest[1] = 7; }, [&] { t.alarmRequest[1] = 0; });
    blocked([&] { t.transferSequence[0] = 1; }, [&] { t.transferSequence[0] = 0; });
    blocked([&] { t.swapSequence[1] = 2; }, [&] { t.swapSequence[1] = 0; });
    blocked([&] { t.handsState = 1; }, [&] { t.handsState = 0; });
    blocked([&] { t.unitCell(1, unit::kPlcState) = 7; }, [&] { t.unitCell(1, unit::kPlcState) = 0; });
    // The same setup with nothing in the way now moves on, which proves that the cases above were
    // held by their condition and not by a lack of work.
    in(3);
    call();
    EXPECT_EQ(state(), 4);
    EXPECT_EQ(t.gantrySequence[1], 5);
    EXPECT_EQ(t.targetZMode, 1);
    // A machine stop also withdraws the gantry run already requested, so that it does not start
    // once the machine is released.
    t.machineStopped = 1;
    call();
    EXPECT_EQ(state(), 2);
    EXPECT_EQ(t.gantrySequence[1], 0);
}

}  // namespace
}  // namespace qv::test
