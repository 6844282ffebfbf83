/*
 * Drives the repeat test of QV09A5, which carries one bottle over four head balances, logs the
 * weights of each cycle and dispenses from head 4 in between. One fixture plays the controller: a
 * test clears the request cells in m.t, moves the fake clock and fires Timer1 for one tick. The
 * other lets the simulated machine answer. Each head takes steps 2, 333 and 3; after head 4 come
 * 100, 101 and 102 and then 2 again, or 5, 6 and 0 after the last cycle. Cells must be set before
 * the tick that is to see them.
 */
#include "tests/setup/BalanceRig.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// The repeat test on a fake clock with the test playing the controller: it
// sees the requests the test posts and ends the runs itself.
class RepeatSteps : public BalanceRig {
protected:
    // The heads are positions 181 to 184, at X 2000, 5000, 8000 and 11000. These numbers are
    // repeated in head() and kBottle25, so change them together.
    RepeatSteps() {
        teach(25, 4000, 6500);
        for (int h = 1; h <= 4; ++h) teach(180 + h, 2000 + 3000 * (h - 1), 1500);
        for (int r = 1; r <= 60; ++r) store.settings.writeText(55, int16_t(80 + r), QByteArray::number(1000 * r));
        m.t.outputCount = 13;
        // Ramp 3 is the value the test must bring back after it has set 50 for the set-down.
        m.t.unitCell(unit::kZ, unit::kRamp) = 3;
        m.t.unitCell(unit::kTurntable2, unit::kMaxTravel) = 20000;
        for (int h = 1; h <= 4; ++h) balanceAt(h, 0.0f);
    }

    // Leaves the test at its start; nothing is requested until the caller fires Timer1.
    QV09A5& start(const char* bottle, const char* cycles) {
        QV09A5& s = show<QV09A5>(QStringLiteral("QV09A5"));
        s.Text1[QV09A5::kBottleBox].setText(QString::fromLatin1(bottle));
        s.Text1[QV09A5::kCyclesBox].setText(QString::fromLatin1(cycles));
        s.Label2_Click(3);
        s.Command1_Click(1);
        return s;
    }
    void balanceAt(int h, float grams, float status = balance::kStable) {
        m.t.balanceCell(h, balance::kReading) = grams;
        m.t.balanceCell(h, balance::kStatus) = status;
    }
    float step(QV09A5& s) { return s.repeatTestState[seqcell::kStep]; }
    // The screen's tick after `seconds` of fake time.
    void after(QV09A5& s, double seconds) {
        m.clock.advance(seconds);
        s.Timer1.fire();
    }
    // Six cells in a row: X, Y and Z of the start, then X, Y and Z of the goal, in the order run()
    // builds them.
    std::array<float, 6> cells(int first) {
        std::array<float, 6> c{};
        for (int k = 0; k < 6; ++k) c[size_t(k)] = m.t.gantrySequence[first + k];
        return c;
    }
    static std::array<float, 6> run(std::array<int, 3> from, std::array<int, 3> to) {
        return {float(from[0]), float(from[1]), float(from[2]), float(to[0]), float(to[1]), float(to[2])};
    }
    static std::array<int, 3> head(int h) { return {2000 + 3000 * (h - 1), 1500, 6000}; }
    static constexpr std::array<int, 3> kBottle25{4000, 6500, 6000};

    // Head h weighed: the carry to it, the tare, the set-down, the weight.
    void weigh(QV09A5& s, int h, float tare, float gross, std::array<int, 3> from) {
        // Names the head in failures, as this helper runs many times. A failed ASSERT leaves only
        // this helper, and cycle() goes on with the next head.
        SCOPED_TRACE(h);
        ASSERT_EQ(step(s), 2.0f);
        // 1.0 s is too early and 1.0 + 1.1 = 2.1 s is past the wait. This holds only if step 2 has
        // just begun, which the caller must see to.
        after(s, 1.0);
        EXPECT_EQ(step(s), 2.0f) << "a step waits 2 s";
        after(s, 1.1);
        ASSERT_EQ(step(s), 333.0f);
        EXPECT_EQ(cells(11), run(from, head(h)));
        // The carry has 21 in cell 4 and the set-down later starts from 21, so the bottle still
        // hangs in the gantry while the tare is read. Cell 1 is the step of the run and 0 once it
        // is over.
        EXPECT_EQ(m.t.gantrySequence[4], 21.0f);
        EXPECT_EQ(m.t.gantrySequence[1], 5.0f);
        m.t.gantrySequence[1] = 20;  // carrying
        after(s, 30);
        EXPECT_EQ(step(s), 333.0f);
        EXPECT_TRUE(s.repeatTest().waiting().contains(QStringLiteral("gantry run step 20"))) << s.repeatTest().waiting().toStdString();
        EXPECT_TRUE(s.Label4[0].caption().contains(QStringLiteral("(30 s)"))) << s.Label4[0].caption().toStdString();
        m.t.gantrySequence[1] = 0;
        // The gantry is done but the balance is not, so this tick shows that the tare needs both.
        balanceAt(h, tare, balance::kUnstable);
        after(s, 0.01);
        EXPECT_EQ(step(s), 333.0f) << "the tare waits for a stable balance";
        balanceAt(h, tare);
        after(s, 0.01);
        ASSERT_EQ(step(s), 3.0f);
        // Tares go to labels 8 to 11 and net weights to 12 to 15, for heads 1 to 4.
        EXPECT_EQ(s.Label1[h + 7].caption(), QString::fromLatin1(formatPicture(tare, "###0.00")));
        EXPECT_EQ(m.t.gantrySequence[4], 31.0f);
        EXPECT_EQ(m.t.gantrySequence[1], 21.0f);
        // The slower or faster ramp holds for the set-down alone; it goes back as soon as the
        // gantry ends, even while the weight is still unstable.
        EXPECT_EQ(m.t.unitCell(unit::kZ, unit::kRamp), 50.0f);
        m.t.gantrySequence[1] = 0;
        balanceAt(h, gross, balance::kUnstable);
        after(s, 2.1);
        EXPECT_EQ(step(s), 3.0f);
        EXPECT_EQ(m.t.unitCell(unit::kZ, unit::kRamp), 3.0f) << "restored at once";
        balanceAt(h, gross);
        after(s, 0.01);
        // The step reached here is left to the caller, since it is 2 after heads 1 to 3 but 100 or
        // 5 after head 4.
        EXPECT_EQ(s.Label1[h + 11].caption(), QString::fromLatin1(formatPicture(gross - tare, "###0.00")));
        balanceAt(h, 0);
    }
    void cycle(QV09A5& s, float gross, bool first) {
        // The first cycle fetches the bottle from its place, later ones from head 4, where the
        // cycle before left it.
        weigh(s, 1, 0.0f, gross, first ? kBottle25 : head(4));
        for (int h = 2; h <= 4; ++h) weigh(s, h, 0.0f, gross + 0.01f * float(h), head(h - 1));
    }
};

TEST_F(RepeatSteps, TwoCyclesStepByStep) {
    QV09A5& s = start("25", "2");
    EXPECT_FALSE(s.Command1[1].enabled());
    EXPECT_TRUE(s.Command1[3].enabled());
    s.Timer1.fire();
    EXPECT_EQ(step(s), 2.0f);
    EXPECT_EQ(m.t.transferSequence[0], 1.0f);
    EXPECT_EQ(m.t.transferSequence[5], m.t.gantrySequence[5]);
    after(s, 5);
    EXPECT_EQ(step(s), 2.0f) << "nothing while the transfer runs";
    m.t.transferSequence[0] = 0;
    m.clock.advance(-2.5);
    // Restarts the wait of step 2. The 5 s spent above would otherwise let it end on the first
    // tick in weigh(), which expects to wait.
    s.repeatTestState[seqcell::kStepTime] = m.clock.secondsSinceMidnight();

    cycle(s, 680.00f, true);
    ASSERT_EQ(step(s), 100.0f);
    EXPECT_EQ(s.Text1[QV09A5::kCyclesBox].text(), QStringLiteral("1"));
    ASSERT_EQ(logCount(10), 1);
    // Four weights of 7 characters and two blanks. Head 1 has the plain 680.00, the others 0.01 g
    // times their number more.
    EXPECT_EQ(logRecord(11, 1), QByteArray("0680.000680.020680.030680.04  "));
    EXPECT_EQ(logRecord(10, 1).mid(12), QByteArray("0.000.000.000.00  ")) << "0.01 g in 680 g";

    // Fired without moving the clock: step 100 has no 2 s wait.
    s.Timer1.fire();
    EXPECT_EQ(step(s), 101.0f);
    EXPECT_EQ(m.t.unitCell(unit::kTurntable2, unit::kState), unit::kMoveRequested);
    EXPECT_EQ(m.t.unitCell(unit::kTurntable2, unit::kTarget), 1000.0f) << "settings file 55 record 81";
    after(s, 3);
    EXPECT_EQ(step(s), 101.0f);
    EXPECT_TRUE(s.repeatTest().waiting().contains(QStringLiteral("turntable 2")));
    m.t.unitCell(unit::kTurntable2, unit::kState) = 0;
    after(s, 0.01);
    EXPECT_EQ(step(s), 102.0f);
    EXPECT_EQ(m.t.outputTimers[6], 10.0f);
    // With outputCount 13, cell 13 + 6 is the start time belonging to output 6. After 5 of its 10
    // s the test must still wait; clearing both cells ends it.
    m.t.outputTimers[13 + 6] = m.clock.secondsSinceMidnight();
    after(s, 5);
    EXPECT_EQ(step(s), 102.0f);
    EXPECT_TRUE(s.repeatTest().waiting().contains(QStringLiteral("valve of head 4")));
    m.t.outputTimers[6] = 0;
    m.t.outputTimers[13 + 6] = 0;
    after(s, 0.01);
    EXPECT_EQ(step(s), 2.0f);
    EXPECT_EQ(s.repeatTestState[seqcell::kHead], 1.0f);

    cycle(s, 622.00f, false);
    EXPECT_EQ(step(s), 5.0f) << "the last cycle goes on to step 4 in the same tick";
    EXPECT_EQ(cells(11), run(head(4), kBottle25));
    EXPECT_EQ(m.t.gantrySequence[4], 31.0f);
    EXPECT_EQ(m.t.gantrySequence[1], 5.0f);
    EXPECT_EQ(logCount(10), 2);
    EXPECT_EQ(logCount(11), 2);
    EXPECT_EQ(s.Label1[24].caption(), QStringLiteral("2"));
    m.t.gantrySequence[1] = 0;
    after(s, 2.1);
    EXPECT_EQ(step(s), 6.0f);
    EXPECT_EQ(m.t.transferSequence[0], 1.0f);
    m.t.transferSequence[0] = 0;
    after(s, 2.1);
    EXPECT_EQ(step(s), 0.0f);
    EXPECT_TRUE(s.Command1[1].enabled());
    EXPECT_FALSE(s.Command1[3].enabled());
    EXPECT_TRUE(s.Command1[4].enabled());
    EXPECT_EQ(m.t.outputTimers[6], 0.0f) << "no dispensing after the last cycle";
}

TEST_F(RepeatSteps, TheCyclesBoxLimitsTheTest) {
    struct Case {
        const char* cycles;
        float stepAfter;
        // 80 is cut to 50 cycles and one is done, leaving 49. With 1, 0, blank or text the first
        // cycle is the last, and the box is not counted down.
        const char* boxAfter;
    } cases[] = {{"80", 100, "49"}, {"3", 100, "2"}, {"1", 5, "1"}, {"0", 5, "0"}, {"", 5, ""}, {"abc", 5, "abc"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cycles);
        QV09A5& s = start("25", c.cycles);
        s.Timer1.fire();
        m.t.transferSequence[0] = 0;
        cycle(s, 600.0f, true);
        EXPECT_EQ(step(s), c.stepAfter);
        EXPECT_EQ(s.Text1[QV09A5::kCyclesBox].text(), QString::fromLatin1(c.boxAfter));
        m.t.gantrySequence[1] = 0;
        // Cancelled and then closed, so that the next case starts on a newly loaded screen.
        s.Command1_Click(3);
        s.Command1_Click(0);
        ASSERT_FALSE(s.isLoaded());
    }
}

TEST_F(RepeatSteps, ABottleNumberOutside1To180IsRefusedBeforeAnythingMoves) {
    // 181 is refused although the fixture teaches it, because it is a head and not a bottle place.
    // Below, 25abc passes on its leading number.
    const char* refused[] = {"", "0", "181", "186", "abc", "-3", "0.4"};
    for (const char* n : refused) {
        SCOPED_TRACE(n);
        QV09A5& s = start(n, "5");
        s.Timer1.fire();
        EXPECT_EQ(step(s), 0.0f);
        EXPECT_EQ(m.t.transferSequence[0], 0.0f);
        EXPECT_EQ(m.t.gantrySequence[1], 0.0f);
        EXPECT_TRUE(s.Command1[1].enabled());
        EXPECT_TRUE(s.Command1[4].enabled());
        EXPECT_FALSE(s.Command1[3].enabled());
        EXPECT_TRUE(s.Label4[0].caption().contains(QStringLiteral("not 1..180"))) << s.Label4[0].caption().toStdString();
        s.Command1_Click(0);
    }
    for (const char* n : {"1", "180", "25abc", "179.5"}) {
        SCOPED_TRACE(n);
        QV09A5& s = start(n, "5");
        s.Timer1.fire();
        EXPECT_EQ(step(s), 2.0f);
        EXPECT_EQ(m.t.transferSequence[0], 1.0f);
        // Cleared by hand, so that the 1 expected in the next case can only come from its own
        // start.
        m.t.transferSequence[0] = 0;
        s.Command1_Click(3);
        s.Command1_Click(0);
    }
}

TEST_F(RepeatSteps, AWaitThatNeverEndsStaysCancellable) {
    QV09A5& s = start("25", "5");
    s.Timer1.fire();
    m.t.transferSequence[0] = 0;
    after(s, 2.1);
    m.t.gantrySequence[1] = 0;
    balanceAt(1, 0.3f, balance::kUnstable);
    after(s, 2.1);
    for (int i = 0; i < 10; ++i) after(s, 60);
    EXPECT_EQ(step(s), 333.0f);
    // 2.1 s plus ten ticks of 60 s make 602.1 s, shown as 602.
    EXPECT_EQ(s.Label4[0].caption(), QStringLiteral("Step 333 waits for balance 1 to settle (602 s)"));
    EXPECT_TRUE(s.Command1[3].enabled());
    s.Command1_Click(3);
    EXPECT_EQ(step(s), 0.0f);
    EXPECT_EQ(m.t.unitCell(unit::kZ, unit::kRamp), 3.0f) << "never parked";
}

// The test against the simulated machine: bottle 25 weighed on the four head
// balances in five cycles, with head 4 dispensing 10 s between cycles.
class RepeatOnTheMachine : public GantryBalanceRig {};

TEST_F(RepeatOnTheMachine, FiveCyclesLogWhatTheBalancesWeighedAndDispenseBetweenThem) {
    SimBottle b;
    b.number = 25;
    gantry.putBottle(kBottle, b);
    for (int h = 1; h <= 4; ++h) {
        // No noise and quick settling, so the logged weights can be compared to the hundredth of a
        // gram.
        m.sim.balances->setNoise(h, 0);
        m.sim.balances->setSettling(h, 0.05);
    }
    // Balance 2 weighs 0.1 per mille heavy, so that the heads differ.
    constexpr double kSpan2 = 1.0001;
    m.sim.balances->setSpan(2, kSpan2);
    for (int r = 1; r <= 5; ++r) store.settings.writeText(55, int16_t(80 + r), QByteArray::number(500 * r));
    m.runFor(1.0);
    m.plc.setLogLimit(size_t(1) << 22);  // the whole run's writes
    // Taken before the start, so that onTimesSent counts this run's valve times only.
    const size_t mark = m.exchangeCount();
    QV09A5& s = show<QV09A5>(QStringLiteral("QV09A5"));
    s.Text1[QV09A5::kBottleBox].setText(QStringLiteral("25"));
    s.Text1[QV09A5::kCyclesBox].setText(QStringLiteral("5"));
    s.Label2_Click(3);
    s.Command1_Click(1);
    ASSERT_EQ(s.repeatTestState[seqcell::kStep], 1.0f) << m.t.gantrySequence[1] << " " << m.t.transferSequence[0];
    // What the simulated bottle weighs on each head in each cycle.
    double gross[5][4] = {};
    // Samples on every tick, so each cell ends up with the last weight seen on that head in that
    // cycle. The c < 5 test keeps the cycle counter from indexing past the array, and the run
    // counts as done only when the transfer has ended too.
    const bool done = runUntil(s.Timer1, [&] {
        const int c = int(s.repeatTestState[seqcell::kCycle]);
        for (int h = 1; h <= 4; ++h)
            if (const SimBottle* on = m.sim.liquid->bottleOn(h); on && c < 5) gross[c][h - 1] = on->emptyGrams + on->contentGrams;
        return s.repeatTestState[seqcell::kStep] == 0 && m.t.transferSequence[0] == 0;
    }, 3600);
    ASSERT_TRUE(done) << "step " << s.repeatTestState[seqcell::kStep] << ": " << s.Label4[0].caption().toStdString();
    for (const auto& a : wm.recordedAlerts().shown()) ADD_FAILURE() << a.text.toStdString();
    ASSERT_EQ(logCount(10), 5);
    ASSERT_EQ(logCount(11), 5);
    for (int c = 0; c < 5; ++c) {
        const QByteArray w = logRecord(11, c + 1);
        for (int h = 1; h <= 4; ++h) {
            const double logged = leadingValue(w.mid(7 * (h - 1), 7));
            // Only head 2 has the changed span. The tolerance is half a logged step of 0.01 g and
            // a little more.
            EXPECT_NEAR(logged, gross[c][h - 1] * (h == 2 ? kSpan2 : 1.0), 0.006) << "cycle " << c + 1 << " head " << h;
        }
        // Without this, a bottle never seen on head 1 would compare 0 with 0 and pass.
        EXPECT_GT(gross[c][0], 300.0);
        EXPECT_EQ(logRecord(10, c + 1).mid(12, 18), QByteArray("0.000.010.000.00  ")) << "head 2 is 0.01 % off";
        if (c > 0) {
            EXPECT_NEAR(gross[c - 1][3] - gross[c][0], 58.0, 1.0) << "10 s at 5.8 g/s from head 4";
        }
    }
    // Five cycles have four gaps between them, so the valve opens four times.
    EXPECT_EQ(m.sim.liquid->openings(4), 4);
    EXPECT_EQ(m.onTimesSent(6, mark), (std::vector<int32_t>{10000, 10000, 10000, 10000}));
    EXPECT_EQ(gantry.bottleAt(kBottle), 25) << "back in its place";
    for (int h = 1; h <= 4; ++h) EXPECT_EQ(m.sim.liquid->bottleOn(h), nullptr);
    EXPECT_TRUE(m.plc.violations().empty());
    EXPECT_EQ(m.t.machineStopped, 0);
    EXPECT_EQ(m.t.unitCell(unit::kZ, unit::kRamp), 2.0f);
    EXPECT_EQ(s.Text1[QV09A5::kCyclesBox].text(), QStringLiteral("1"));
}

}  // namespace
}  // namespace qv::test
