/*
 * Steps the valve time test and the weight test through their states without a controller: the
 * tests write the output timers, balance cells and dose row that the machine would write, move the
 * clock, and call the step again. Both follow the same round of settling, acting, waiting for the
 * end and showing a row, up to 45 repetitions. The two tests share the channel states, the machine
 * tables and the view, so a step sees whatever was last put there. Because a step looks at the
 * clock and the balance when it is called, each change must come before the call that should
 * notice it.
 */
#include "platform/Values.h"
#include "setup/ValveTimeTest.h"
#include "setup/WeightTest.h"
#include "tests/setup/TestPanelRig.h"

#include <cmath>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

using K = ChannelTestView::Cell;

// The two channel tests on their own tables and a fake clock: the test plays
// the controller (outputs, balances, the request row) by hand.
class ChannelTests : public TempRoot {
protected:
    ChannelTests() {
        t.outputCount = 13;
        for (int b = 1; b <= 4; ++b) settle(b, 100.0f);
    }

    // Gives a balance a reading and marks it stable. The steps reset the balance to unstable as
    // they go, so this has to be repeated before each point where a test expects progress.
    void settle(int b, float reading) {
        t.balanceCell(b, balance::kReading) = reading;
        t.balanceCell(b, balance::kStatus) = balance::kStable;
    }
    // Puts a channel where a press of its start button would leave it: the next step call does the
    // preparation.
    void start(int c) {
        channels[c].state = ChannelTest::kStarting;
        channels[c].active = 1;
    }
    void later(double s) { clock.advance(s); }
    // One valve shot as the controller and the balance give it: the output
    // is timed, then closes; the balance has lost `grams`.
    void shoot(int c, float grams) {
        const int out = testpanel::channelOutput(c);
        // A failed ASSERT leaves only this helper, not the calling test, which carries on with its
        // next line.
        ASSERT_GT(t.outputTimers[out], 0.0f);
        // The upper half of outputTimers holds the running stamp of each output, and a value above
        // 0 means the valve is still open. The small addition keeps the stamp above 0 even at
        // midnight. Although 3.5 s pass, the shot must stay timed until the stamp is cleared.
        t.outputTimers[t.outputCount + out] = clock.secondsSinceMidnight() + 0.0001f;
        later(3.5);
        time.valveTimeTestStep(c);  // still timed
        EXPECT_EQ(channels[c].state, ChannelTest::kValveTimed);
        t.outputTimers[out] = 0;
        t.outputTimers[t.outputCount + out] = 0;
        const float after = t.balanceCell(c, balance::kReading) - grams;
        settle(c, after);
        // This call weighs the shot as the loss since the valve opened.
        time.valveTimeTestStep(c);
        settle(c, after);  // fresh samples agree again
    }
    // The controller's end of the posted dose.
    void dose(int c, float dispensed, float shots = 3, float result = code::kDoseDone) {
        // The flag must still be 1, as the test posted it; clearing it is the signal that the dose
        // has ended. The results and a stable balance are in place before the step call that reads
        // them, and 2.5 s pass first because the step also waits after a dose.
        ASSERT_EQ(t.doseCell(c, dose::kFlag), 1.0f);
        t.doseCell(c, dose::kDispensed) = dispensed;
        t.doseCell(c, dose::kShots) = shots;
        t.doseCell(c, dose::kResult) = result;
        t.doseCell(c, dose::kFlag) = 0;
        settle(c, 100.0f);
        later(2.5);
        weight.ADCCCP(c);
    }
    // From the start to the posted dose of the first repetition.
    void postFirst(int c) {
        // The first call moves from starting to settling, which needs a stable balance, and the
        // second posts the dose once 2.5 s have gone by. The last wait lets the caller go straight
        // on to the end of the dose.
        start(c);
        weight.ADCCCP(c);
        later(2.5);
        weight.ADCCCP(c);
        ASSERT_EQ(channels[c].state, ChannelTest::kDosePosted);
        later(2.5);
    }
    int32_t anomalies() {
        // With 0 as its first argument the call returns the number of records in n; with 1, as in
        // anomaly(), it reads record n into the buffer.
        int32_t n = 0;
        store.anomalies.accessAnomalyLog(0, n);
        return n;
    }
    AnomalyRecord anomaly(int32_t n) {
        store.anomalies.accessAnomalyLog(1, n);
        return store.anomalies.anomalyBuffer;
    }

    // Members are built in this order, so whatever the two tests are given has to be declared
    // above them. The tests change t, view, channels and continuous after construction and expect
    // the next step to see the new values.
    FakeClock clock;
    Config config;
    Store store{root, clock, config};
    MachineTables t;
    FakeChannelView view;
    Cells<ChannelTest, testpanel::kChannels> channels;
    int16_t continuous = 0;
    PanelTexts texts{store.messages};
    ValveTimeTest time{channels, t, clock, texts, view};
    WeightTest weight{channels, t, clock, texts, view, store.anomalies, continuous};
};

TEST_F(ChannelTests, ValveTimeTestWeighsEachShotAndBandsItsSpread) {
    view.value = QStringLiteral("0.5");
    start(3);
    time.valveTimeTestStep(3);
    EXPECT_EQ(channels[3].state, ChannelTest::kSettling);
    EXPECT_EQ(view.colour(K::Middle, 3, 45), testpanel::kBlack);
    EXPECT_EQ(view.colour(K::Amount, 3, 1), testpanel::kLightCyan);
    // Starting reset the balance, so it needs a new stable reading before the 3 s wait can lead to
    // a shot: nothing opens at 2.9 s, the valve opens at 3.1 s.
    settle(3, 100.0f);
    later(2.9);
    time.valveTimeTestStep(3);
    EXPECT_EQ(t.outputTimers[5], 0.0f);  // not 3 s yet
    later(0.2);
    time.valveTimeTestStep(3);
    EXPECT_EQ(t.outputTimers[5], 0.5f);  // channel 3 is output 5
    EXPECT_EQ(channels[3].repetition, 1);
    shoot(3, 2.90f);
    EXPECT_EQ(view.cell(K::Amount, 3, 1), "2.90");
    EXPECT_EQ(view.cell(K::Middle, 3, 1), "");  // repetition 1: no spread
    EXPECT_EQ(view.cell(K::Result, 3, 1), "");
    EXPECT_EQ(channels[3].state, ChannelTest::kSettling);
    // The next repetition starts as soon as the balance is stable again.
    time.valveTimeTestStep(3);
    EXPECT_EQ(channels[3].repetition, 2);
    shoot(3, 2.96f);
    EXPECT_EQ(view.cell(K::Amount, 3, 2), "2.96");
    // The spread is 2.96 - 2.90 = 0.06, inside the band above 0.054 and up to 0.064. The result
    // cell holds what is left on the balance: 100 - 2.90 - 2.96 = 94.14.
    EXPECT_EQ(view.cell(K::Middle, 3, 2), "0.06");
    EXPECT_EQ(view.colour(K::Middle, 3, 2), testpanel::kYellow);
    EXPECT_EQ(view.cell(K::Result, 3, 2), "94.14");
}

TEST_F(ChannelTests, SpreadAndDeviationBandsAtTheirBounds) {
    // Each upper bound belongs to its own band: a spread of 0.044 is still 15 and 0.0441 already
    // 11. Deviations have narrower bands, starting at 0.024, and are judged by size, so -0.03 gets
    // the colour of 0.03. A spread cannot be negative, hence the condition in the loop.
    const struct {
        float v;
        int spread, deviation;
    } cases[] = {
        {0.0f, 15, 11},    {0.024f, 15, 11},  {0.0241f, 15, 15}, {0.034f, 15, 15},  {0.0341f, 15, 14},
        {0.044f, 15, 14},  {0.0441f, 11, 12}, {0.054f, 11, 12},  {0.0541f, 14, 12}, {0.064f, 14, 12},
        {0.0641f, 12, 12}, {-0.03f, 15, 15},  {-0.05f, 15, 12},
    };
    for (const auto& c : cases) {
        if (c.v >= 0) {
            EXPECT_EQ(ValveTimeTest::bandColour(c.v), c.spread) << c.v;
        }
        EXPECT_EQ(WeightTest::bandColour(c.v), c.deviation) << c.v;
    }
}

TEST_F(ChannelTests, AfterTheFortyFifthWeighingNoValveOpens) {
    start(1);
    time.valveTimeTestStep(1);
    settle(1, 100.0f);
    later(3.5);
    int openings = 0;
    for (int r = 1; r <= 45; ++r) {
        time.valveTimeTestStep(1);
        ASSERT_EQ(channels[1].state, ChannelTest::kValveTimed) << r;
        ++openings;
        shoot(1, 1.0f);
    }
    // The end is noticed by the call after the 45th weighing, which would otherwise open the valve
    // a 46th time.
    time.valveTimeTestStep(1);
    EXPECT_EQ(t.outputTimers[1], 0.0f);
    EXPECT_EQ(openings, 45);
    EXPECT_EQ(channels[1].state, ChannelTest::kIdle);
    EXPECT_EQ(channels[1].active, 0);
    EXPECT_EQ(channels[1].repetition, 0);
    EXPECT_EQ(view.header[1], testpanel::kBlack);
}

TEST_F(ChannelTests, ALongOpenTimeHoldsTheShotUntilTheValveCloses) {
    view.value = QStringLiteral("5");
    start(2);
    time.valveTimeTestStep(2);
    settle(2, 100.0f);
    later(3.5);
    time.valveTimeTestStep(2);
    ASSERT_EQ(channels[2].state, ChannelTest::kValveTimed);
    // The stamp stays set for 5 s, longer than the wait that is enough for a short shot, so only
    // the open valve can be holding the test back.
    t.outputTimers[t.outputCount + 2] = clock.secondsSinceMidnight();
    for (int s = 0; s < 5; ++s) {
        later(1);
        time.valveTimeTestStep(2);
        EXPECT_EQ(channels[2].state, ChannelTest::kValveTimed);
    }
    EXPECT_TRUE(view.waiting[2].contains(QStringLiteral("valve 2"))) << view.waiting[2].toStdString();
    t.outputTimers[t.outputCount + 2] = 0;
    settle(2, 99.0f);
    time.valveTimeTestStep(2);
    EXPECT_EQ(channels[2].state, ChannelTest::kSettling);
    EXPECT_EQ(view.waiting[2], "");
}

TEST_F(ChannelTests, TheTestsWaitAndSayWhatFor) {
    // A balance that never settles, a reading that is no number, a station that runs.
    start(1);
    time.valveTimeTestStep(1);
    later(3.5);
    t.balanceCell(1, balance::kStatus) = balance::kUnstable;
    time.valveTimeTestStep(1);
    EXPECT_TRUE(view.waiting[1].contains(QStringLiteral("balance 1 to settle"))) << view.waiting[1].toStdString();
    settle(1, std::nanf(""));
    time.valveTimeTestStep(1);
    EXPECT_TRUE(view.waiting[1].contains(QStringLiteral("no number")));
    settle(1, 100.0f);
    // The balance is stable and the wait is over here, so the hold text alone stops the shot. The
    // repetition stays 0 until the valve really opens.
    view.hold[1] = QStringLiteral("Station 1 is running");
    time.valveTimeTestStep(1);
    EXPECT_EQ(view.waiting[1], "Waits: Station 1 is running");
    EXPECT_EQ(t.outputTimers[1], 0.0f);
    EXPECT_EQ(channels[1].repetition, 0);
    view.hold[1].clear();
    time.valveTimeTestStep(1);
    EXPECT_EQ(channels[1].repetition, 1);
    EXPECT_GT(t.outputTimers[1], 0.0f);
    // A reading that turns into no number after the shot is not weighed.
    t.outputTimers[1] = 0;
    later(3.5);
    // The balance reports stable, so only the check of the reading itself can keep this value from
    // being shown as a weight.
    settle(1, std::nanf(""));
    time.valveTimeTestStep(1);
    EXPECT_EQ(view.cell(K::Amount, 1, 1), "");
    EXPECT_EQ(channels[1].state, ChannelTest::kValveTimed);
}

TEST_F(ChannelTests, WeightTestPostsTheRowAndShowsTheDialog) {
    view.value = QStringLiteral("2.5");
    view.bottle = QStringLiteral("17");
    t.doseCell(4, dose::kReferenceAmount) = 42;  // a cell the test leaves
    settle(4, 123.45f);
    start(4);
    t.balanceCell(4, balance::kStatus) = balance::kUnstable;
    weight.ADCCCP(4);
    EXPECT_EQ(channels[4].state, ChannelTest::kStarting);  // waits for a stable balance
    settle(4, 123.45f);
    weight.ADCCCP(4);
    EXPECT_EQ(channels[4].state, ChannelTest::kSettling);
    later(2.5);
    // Taken before the step because the row stores the time of posting; the test's clock stands
    // still in between, which allows an exact comparison.
    const float now = clock.secondsSinceMidnight();
    weight.ADCCCP(4);
    EXPECT_EQ(channels[4].state, ChannelTest::kDosePosted);
    EXPECT_EQ(channels[4].repetition, 1);
    const struct {
        int cell;
        float value;
    } row[] = {{1, 1}, {3, 123.45f}, {4, 42}, {7, 6}, {8, 70}, {10, -77}, {11, 2.5f}, {12, 0.025f},
               {13, now}, {14, 0}, {15, 17}, {16, 4}, {19, 0}, {20, 0}};
    for (const auto& r : row) EXPECT_EQ(t.doseCell(4, r.cell), r.value) << r.cell;
    EXPECT_EQ(view.dialogs, std::vector<int16_t>{4});
    EXPECT_EQ(t.balanceCell(4, balance::kStatus), balance::kUnstable);  // readings reset
    EXPECT_TRUE(weight.ownDose(4));
    EXPECT_FALSE(weight.ownDose(3));
}

TEST_F(ChannelTests, TheBottleIsOneUnlessItIsOneToOneHundredForty) {
    // The text is read up to the first character that is no part of a number, so " 9x" is 9.
    // Halves go to the even neighbour: 12.5 gives 12 and 13.5 gives 14. Only then does the range
    // decide.
    const struct {
        const char* text;
        int16_t bottle;
    } cases[] = {{"0", 1}, {"141", 1}, {"abc", 1}, {"", 1}, {"-5", 1}, {"140", 140}, {"7", 7}, {"12.5", 12}, {"13.5", 14}, {" 9x", 9}};
    for (const auto& c : cases) EXPECT_EQ(WeightTest::bottleOf(QString::fromLatin1(c.text)), c.bottle) << c.text;
}

TEST_F(ChannelTests, WeightTestWaitsWhileAnotherDoseHoldsTheRow) {
    start(2);
    weight.ADCCCP(2);
    // A flag of 1 that this channel did not set must not be overwritten. The settling wait runs
    // out meanwhile, so the test's own dose is posted by the first call after the flag clears.
    t.doseCell(2, dose::kFlag) = 1;  // the station's dose
    t.doseCell(2, dose::kTarget) = 9;
    for (int s = 0; s < 5; ++s) {
        later(1);
        weight.ADCCCP(2);
    }
    EXPECT_EQ(channels[2].state, ChannelTest::kSettling);
    EXPECT_EQ(t.doseCell(2, dose::kTarget), 9.0f);
    EXPECT_TRUE(view.dialogs.empty());
    EXPECT_TRUE(view.waiting[2].contains(QStringLiteral("channel 2 to end")));
    t.doseCell(2, dose::kFlag) = 0;
    weight.ADCCCP(2);
    EXPECT_EQ(channels[2].state, ChannelTest::kDosePosted);
}

TEST_F(ChannelTests, EachDoseIsJudgedAndAMissRecorded) {
    // The deviation is the target minus the dispensed amount. Up to 0.024 either way it is
    // accepted; 0.0241 is already recorded. 1 - 1.25 = -0.25 counts as a miss just like a
    // shortage.
    const struct {
        const char* target;
        float dispensed;
        int colour;
        bool recorded;
        float result;
    } cases[] = {
        {"0.024", 0.0f, 11, false, code::kDoseDone},
        {"0.0241", 0.0f, 15, true, code::kDoseDone},
        {"1", 1.25f, 12, true, code::kDoseDone},
        {"2", 1.0f, 12, true, code::kTooLittle},  // an anomaly is judged like any other end
        {"1", 0.99f, 11, false, code::kDoseDone},
    };
    int32_t records = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // A new channel state puts each case back at repetition 1, so every result lands in row 1.
        channels[1] = ChannelTest();
        view.value = QString::fromLatin1(c.target);
        postFirst(1);
        weight.ADCCCP(1);
        EXPECT_TRUE(view.waiting[1].contains(QStringLiteral("to end")));
        dose(1, c.dispensed, 4, c.result);
        const float deviation = float(view.value.toDouble()) - c.dispensed;
        EXPECT_EQ(view.cell(K::Amount, 1, 1), QString::fromLatin1(formatPicture(c.dispensed, "##0.00")));
        EXPECT_EQ(view.cell(K::Middle, 1, 1), "4");
        EXPECT_EQ(view.cell(K::Result, 1, 1), QString::fromLatin1(formatPicture(deviation, "##0.00")));
        EXPECT_EQ(view.colour(K::Result, 1, 1), c.colour);
        EXPECT_EQ(channels[1].state, ChannelTest::kSettling);
        if (c.recorded) ++records;
        ASSERT_EQ(anomalies(), records);
    }
    // The over-dose keeps its sign.
    const AnomalyRecord a = anomaly(2);
    // The second record belongs to the third case, since the first case recorded nothing. Its
    // percentage is relative to the target: -0.25 of 1 g is -25.
    EXPECT_EQ(a.ingredientCode, QByteArray("----        "));
    EXPECT_EQ(a.bottle, 1);
    EXPECT_EQ(a.kind, "-");
    EXPECT_EQ(a.balance, "1");
    EXPECT_EQ(a.valve, "1");
    EXPECT_EQ(a.target, 1.0f);
    EXPECT_EQ(a.shots, 4);
    EXPECT_EQ(a.deviationGrams, -0.25f);
    EXPECT_EQ(a.deviationPercent, -25.0f);
    EXPECT_EQ(a.balanceReading, 100.0f);
    EXPECT_EQ(a.stamp.left(4), QByteArray("14  "));
}

TEST_F(ChannelTests, ContinuousModeWritesRepetitionFortySixOverRowOne) {
    for (int16_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        continuous = mode;
        channels[3] = ChannelTest();
        postFirst(3);
        for (int r = 1; r <= 45; ++r) {
            dose(3, 1.0f - 0.001f * float(r));
            later(2.5);
            weight.ADCCCP(3);
            if (r < 45) {
                ASSERT_EQ(channels[3].repetition, r + 1);
                later(2.5);
            }
        }
        if (mode == 0) {
            EXPECT_EQ(channels[3].state, ChannelTest::kIdle);
            EXPECT_EQ(channels[3].active, 0);
            EXPECT_EQ(t.doseCell(3, dose::kFlag), 0.0f);
        } else {
            // The count went from 45 back to 1, and a further dose is already posted.
            EXPECT_EQ(channels[3].repetition, 1);
            EXPECT_EQ(channels[3].state, ChannelTest::kDosePosted);
            later(2.5);
            dose(3, 0.5f);
            // Only row 1 is replaced. Row 2 still shows the second dose, 1 - 0.002 = 0.998,
            // rounded to 1.00.
            EXPECT_EQ(view.cell(K::Amount, 3, 1), "0.50");
            EXPECT_EQ(view.cell(K::Amount, 3, 2), "1.00");
        }
    }
}

}  // namespace
}  // namespace qv::test
