#include "setup/AutomaticBalanceCheck.h"
#include "tests/setup/BalanceRig.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cmath>

namespace qv::test {
namespace {

using Where = ReferenceWeightCheck::Place::Kind;

// What the test's controller does (each knob breaks one part of it).
struct FakeMachine {
    bool endsRuns = true;
    bool endsTransfers = true;
    bool takesRequests = true;
    bool stable = true;
    std::function<float(int head, float physical)> reading;  // what balance h shows
};

// The check's steps on a fake clock with the test playing the controller:
// runs end 3 s after they are posted, balance requests are taken at once, and
// a head's balance reads 1000 g while the weight stands on it, else 0 (the
// check's own idea of where the weight is stands in for the machine here;
// the simulator tests check the carrying itself). Each knob breaks one part.
class CheckSteps : public BalanceRig {
protected:
    static constexpr int kP = 170;

    CheckSteps() {
        for (int p : {kP, 181, 182, 183, 184}) teach(p, x(p), y(p));
        m.t.optionString = "6666666666";
        m.t.unitCell(unit::kZ, unit::kRamp) = 3;
    }
    static double x(int p) { return p <= 180 ? 1000 + 600 * ((p - 1) / 10) : 2000 + 3000 * (p - 181); }
    static double y(int p) { return p <= 180 ? 3000 + 700 * ((p - 1) % 10) : 1500; }

    QV09A5& start(const char* mask = "1111", const char* position = "170") {
        store.settings.writeText(44, 9, mask);
        QV09A5& s = show<QV09A5>(QStringLiteral("QV09A5"));
        s.setAutomaticCheck(check);
        s.Text1[QV09A5::kPositionBox].setText(QString::fromLatin1(position));
        s.Label2_Click(16);
        s.Command1_Click(4);
        return s;
    }

    FakeMachine machine;
    std::vector<std::string> runs;  // "start>stop hand:from>to", as posted
    int zeroRequests[5] = {};

    // A place by its X and Y.
    static std::string name(float px, float py) {
        for (int p : {kP, 181, 182, 183, 184})
            if (std::fabs(px - x(p)) < 1 && std::fabs(py - y(p)) < 1) return p == kP ? "P" : std::to_string(p);
        return "?";
    }
    std::string describeRun() const {
        const auto& g = m.t.gantrySequence;
        const int hand = g[12] > 0 || g[15] > 0 ? 1 : 2;
        const int c = hand == 1 ? 11 : 21;
        return std::to_string(int(g[1])) + ">" + std::to_string(int(g[4])) + " " + std::to_string(hand) + ":" +
               name(g[c], g[c + 1]) + ">" + name(g[c + 3], g[c + 4]);
    }
    void controller() {
        auto& t = m.t;
        auto& g = t.gantrySequence;
        const float now = m.clock.secondsSinceMidnight();
        if (g[1] > 0 && runStarted_ < 0) {
            runStarted_ = now;
            runs.push_back(describeRun());
        }
        if (g[1] > 0 && machine.endsRuns && now - runStarted_ > 3) g[1] = g[4] = 0;
        if (g[1] == 0) runStarted_ = -1;
        if (t.transferSequence[0] > 0 && transferStarted_ < 0) transferStarted_ = now;
        if (t.transferSequence[0] > 0 && machine.endsTransfers && now - transferStarted_ > 3) t.transferSequence[0] = 0;
        if (t.transferSequence[0] == 0) transferStarted_ = -1;
        if (machine.takesRequests && t.balanceZeroRequests[0] > 0) {
            const int b = int(t.balanceZeroRequests[0]);
            if (t.balanceZeroRequests[b] > 0) ++zeroRequests[b];
            t.balanceZeroRequests[b] = t.balanceCalibrateRequests[b] = t.balanceZeroRequests[0] = 0;
        }
        for (int h = 1; h <= 4; ++h) {
            const auto& at = check->place();
            const float physical = at.kind == Where::OnHead && at.head == h ? 1000.0f : 0.0f;
            t.balanceCell(h, balance::kReading) = machine.reading ? machine.reading(h, physical) : physical;
            t.balanceCell(h, balance::kStatus) = machine.stable ? balance::kStable : balance::kUnstable;
        }
    }
    void tickOnce(QV09A5& s) {
        m.clock.advanceMs(10);
        controller();
        if (s.isLoaded()) s.Timer1.fire();
    }
    bool runUntil(QV09A5& s, const std::function<bool()>& done, double seconds = 3600) {
        const qint64 end = m.clock.now().toMSecsSinceEpoch() + qint64(seconds * 1000);
        while (m.clock.now().toMSecsSinceEpoch() < end) {
            if (done()) return true;
            tickOnce(s);
        }
        return done();
    }
    bool ended(QV09A5& s) { return s.autoCheckState[seqcell::kStep] == 0; }
    // END, and the ticks until the screen has gone (the weight back first).
    void close(QV09A5& s) {
        s.Command1_Click(0);
        runUntil(s, [&] { return !s.isLoaded(); });
    }
    bool at(QV09A5& s, float step, int head) {
        return s.autoCheckState[seqcell::kStep] == step && s.autoCheckState[seqcell::kHead] == float(head);
    }
    std::string lastRun() const { return runs.empty() ? std::string() : runs.back(); }
    std::string shown(QV09A5& s) { return s.Label4[0].caption().toStdString(); }

    std::shared_ptr<ReferenceWeightCheck> check = std::make_shared<ReferenceWeightCheck>();

private:
    float runStarted_ = -1, transferStarted_ = -1;
};

TEST_F(CheckSteps, AFullCheckPostsItsRunsInOrder) {
    QV09A5& s = start("1111");
    ASSERT_TRUE(runUntil(s, [&] { return ended(s); }));
    EXPECT_EQ(runs, (std::vector<std::string>{"5>21 1:P>181", "21>31 1:181>181", "5>21 1:181>181", "21>31 1:181>181",
                                              "5>21 1:181>182", "21>31 1:182>182", "5>21 1:182>183", "21>31 1:183>183",
                                              "10>27 2:183>184", "26>31 2:184>184", "5>31 2:184>P"}));
    EXPECT_EQ(zeroRequests[1], 2) << "once for the first weighing, once before the calibration";
    EXPECT_EQ(zeroRequests[4], 1);
    EXPECT_EQ(logCount(12), 1);
    EXPECT_EQ(check->place().kind, Where::AtStart);
    EXPECT_EQ(shown(s), "");
    EXPECT_EQ(m.t.unitCell(unit::kZ, unit::kRamp), 3.0f);
}

// Every wait of the unattended check has a limit. A run that does not end
// leaves the weight where the check cannot know: it ends at once and says
// where the weight was going; any other wait takes the weight back first.
struct TimeOutCase {
    const char* name;
    float step;
    int head;
    void (*fault)(FakeMachine&, MachineTables&);
    const char* reason;
    Where where;
    const char* lastRun;
    const char* told;
};
void PrintTo(const TimeOutCase& c, std::ostream* os) { *os << c.name; }

class CheckTimeOuts : public CheckSteps, public ::testing::WithParamInterface<TimeOutCase> {};

TEST_P(CheckTimeOuts, EndTheCheckSafelyAndSayWhy) {
    const TimeOutCase& c = GetParam();
    QV09A5& s = start("1111");
    bool faulted = false;
    const bool done = runUntil(s, [&] {
        if (!faulted && (c.step == 1 || at(s, c.step, c.head))) {
            c.fault(machine, m.t);
            faulted = true;
        }
        return ended(s);
    });
    ASSERT_TRUE(done);
    ASSERT_TRUE(faulted);
    EXPECT_NE(shown(s).find(c.reason), std::string::npos) << shown(s);
    EXPECT_NE(shown(s).find(c.told), std::string::npos) << shown(s);
    EXPECT_EQ(check->place().kind, c.where);
    EXPECT_EQ(lastRun(), c.lastRun);
    EXPECT_EQ(logCount(12), 0);
    EXPECT_NE(shown(s).find("The check stays due."), std::string::npos);
    EXPECT_EQ(wm.recordedAlerts().shown().size(), c.where == Where::AtStart ? 0u : 1u);
    EXPECT_EQ(s.Label2[0].caption(), QStringLiteral("---"));
    EXPECT_TRUE(s.Command1[4].enabled());
    EXPECT_FALSE(s.Command2[0].enabled());
}

INSTANTIATE_TEST_SUITE_P(
    Waits, CheckTimeOuts,
    ::testing::Values(
        TimeOutCase{"transferAtTheStart", 1, 1, [](FakeMachine& k, MachineTables&) { k.endsTransfers = false; },
                    "the transfer run to end did not come within 240 s", Where::AtStart, "", ""},
        TimeOutCase{"balanceBeforeTheFirstCarry", 2, 1, [](FakeMachine& k, MachineTables&) { k.stable = false; },
                    "balance 1 to settle did not come within 60 s", Where::AtStart, "", ""},
        TimeOutCase{"gantryCarryingToTheFirstHead", 3, 1, [](FakeMachine& k, MachineTables&) { k.endsRuns = false; },
                    "the gantry run (step 5) did not come within 240 s", Where::Unknown, "5>21 1:P>181",
                    "somewhere between position 170 and hand 1 above head 1. Put it back at position 170"},
        TimeOutCase{"balanceWithTheWeightHeld", 5, 1, [](FakeMachine& k, MachineTables&) { k.stable = false; },
                    "balance 1 to settle did not come within 60 s", Where::AtStart, "20>31 1:181>P",
                    "back at position 170"},
        TimeOutCase{"requestCellNeverCleared", 5, 2,
                    [](FakeMachine& k, MachineTables& t) {
                        k.takesRequests = false;
                        t.balanceCalibrateRequests[2] = 4;
                    },
                    "the controller to take the request of balance 2 did not come within 30 s", Where::AtStart,
                    "20>31 1:182>P", "back at position 170"},
        TimeOutCase{"balanceWithTheWeightOnTheHead", 447, 1, [](FakeMachine& k, MachineTables&) { k.stable = false; },
                    "balance 1 to settle did not come within 60 s", Where::AtStart, "5>31 1:181>P",
                    "back at position 170"},
        TimeOutCase{"gantrySettingDownOnTheSecondHandHead", 8, 4,
                    [](FakeMachine& k, MachineTables&) { k.endsRuns = false; },
                    "the gantry run (step 26) did not come within 240 s", Where::Unknown, "26>31 2:184>184",
                    "somewhere between hand 2 above head 4 and head 4"}),
    [](const auto& info) { return std::string(info.param.name); });

// Zeroes that never come out at exactly 0 are asked for a bounded number of
// times; a zero that comes within the bound lets the check go on.
TEST_F(CheckSteps, ZeroRequestsAreRetriedABoundedNumberOfTimes) {
    struct Case {
        int badZeros;
        bool ends;
    } cases[] = {{1000, true}, {ReferenceWeightCheck::kZeroAttempts - 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.badZeros);
        zeroRequests[2] = 0;
        wm.recordedAlerts().clear();
        machine.reading = [&](int h, float physical) {
            return h == 2 && physical == 0 && zeroRequests[2] <= c.badZeros ? 0.01f : physical;
        };
        QV09A5& s = start("0100");
        ASSERT_TRUE(runUntil(s, [&] { return ended(s); }));
        if (c.ends) {
            EXPECT_EQ(zeroRequests[2], ReferenceWeightCheck::kZeroAttempts);
            EXPECT_NE(shown(s).find("balance 2 did not zero after 5 requests (0.01 g)"), std::string::npos) << shown(s);
            EXPECT_EQ(lastRun(), "20>31 1:182>P");
            EXPECT_EQ(logCount(12), 0);
        } else {
            EXPECT_EQ(zeroRequests[2], ReferenceWeightCheck::kZeroAttempts + 1) << "the last try of the first weighing, then one more";
            EXPECT_EQ(shown(s), "");
            EXPECT_EQ(logCount(12), 1);
        }
        EXPECT_EQ(check->place().kind, Where::AtStart);
        close(s);
    }
}

// What the first head weighs decides: within 10 g of 1000 the check goes on;
// a garbage reading is never plausible; next to nothing means nothing came.
TEST_F(CheckSteps, TheFirstWeighingJudgesWhatCameFromP) {
    struct Case {
        float reading;
        const char* run;  // posted after the weighing
        const char* told;
    } cases[] = {
        {1009.9f, "5>21 1:181>181", ""},
        {990.5f, "5>21 1:181>181", ""},
        {985.0f, "5>31 1:181>P", "weighs 985.00 g"},
        {1010.5f, "5>31 1:181>P", "weighs 1010.50 g"},
        {std::nanf(""), "5>31 1:181>P", "weighs 0.00 g"},
        {1e30f, "5>31 1:181>P", "CHECK ENDED: the object from position 170"},
        {-1000.0f, "5>31 1:181>P", "weighs -1000.00 g"},
        {0.3f, "21>31 1:181>181", "no weight came from position 170 (head 1: 0.30 g)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reading);
        runs.clear();
        machine.reading = [&](int, float physical) { return physical > 0 ? c.reading : physical; };
        QV09A5& s = start("1000");
        ASSERT_TRUE(runUntil(s, [&] { return at(s, 448, 1) || ended(s); }));
        ASSERT_TRUE(runUntil(s, [&] { return !at(s, 448, 1); }));
        tickOnce(s);  // the controller takes the run
        EXPECT_EQ(lastRun(), c.run);
        if (*c.told) {
            ASSERT_TRUE(runUntil(s, [&] { return ended(s); }));
            EXPECT_NE(shown(s).find(c.told), std::string::npos) << shown(s);
            EXPECT_EQ(logCount(12), 0);
        }
        close(s);
    }
}

// The verified reading as shown, against 1000, in 32-bit floats: a
// difference of 0.025 g or more is done again.
TEST_F(CheckSteps, AVerifiedReadingOffBy0025OrMoreIsDoneAgain) {
    struct Case {
        float reading;
        float next;
    } cases[] = {{1000.025f, 88}, {999.975f, 88}, {1000.024f, 9}, {999.976f, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reading);
        machine.reading = [&](int, float physical) { return physical > 0 ? c.reading : physical; };
        QV09A5& s = start("0010");
        ASSERT_TRUE(runUntil(s, [&] { return at(s, 86, 3); }));
        ASSERT_TRUE(runUntil(s, [&] { return !at(s, 86, 3); }));
        EXPECT_EQ(s.autoCheckState[seqcell::kStep], c.next) << s.Label1[6].caption().toStdString();
        close(s);
    }
}

// Where the check cannot run at all, nothing moves.
TEST_F(CheckSteps, NoEnabledHeadOrNoPlaceMovesNothing) {
    struct Case {
        const char* mask;
        const char* position;
        const char* told;
    } cases[] = {
        {"0000", "170", "no head is enabled"},
        {"   ", "170", "no head is enabled"},
        {"1111", "", "NO CHECK: reference weight position  is not 1..186."},
        {"1111", "187", "NO CHECK: reference weight position 187"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        QV09A5& s = start(c.mask, c.position);
        s.Timer1.fire();
        EXPECT_TRUE(ended(s));
        EXPECT_NE(shown(s).find(c.told), std::string::npos) << shown(s);
        EXPECT_EQ(m.t.transferSequence[0], 0.0f);
        EXPECT_EQ(m.t.gantrySequence[1], 0.0f);
        EXPECT_TRUE(s.Command1[4].enabled());
        close(s);
    }
    EXPECT_TRUE(runs.empty());
}

// A file that cannot be read before anything moves ends the check at once; a
// log that cannot be written at the end still lets the weight go back.
TEST_F(CheckSteps, FileFaultsEndTheCheckSafely) {
    {
        const QString positions = root.map(QStringLiteral("C:\\KVRSEXE\\QVDAT\\QV66.DAT"));
        QFile::remove(positions);
        QDir().mkpath(positions);  // a folder in its place
        QV09A5& s = start("1111");
        s.Timer1.fire();
        EXPECT_TRUE(ended(s));
        EXPECT_NE(shown(s).find("CHECK ENDED: "), std::string::npos) << shown(s);
        EXPECT_EQ(m.t.transferSequence[0], 0.0f);
        EXPECT_EQ(m.t.gantrySequence[1], 0.0f);
        close(s);
        QDir(positions).removeRecursively();
        for (int p : {kP, 181, 182, 183, 184}) teach(p, x(p), y(p));
    }
    QDir().mkpath(root.map(BalanceLogs::systemPath(12)));
    QV09A5& s = start("0010");
    ASSERT_TRUE(runUntil(s, [&] { return ended(s); }));
    EXPECT_EQ(lastRun(), "5>31 1:183>P");
    EXPECT_EQ(check->place().kind, Where::AtStart);
    EXPECT_NE(shown(s).find("The reference weight is back at position 170. The check stays due."), std::string::npos)
        << shown(s);
}

// A machine stop ends the check without a further move; the operator is told
// where the weight is, or where it was going when a run was under way.
TEST_F(CheckSteps, AMachineStopEndsTheCheckAndTellsWhereTheWeightIs) {
    struct Case {
        float step;
        const char* told;
    } cases[] = {
        {5, "The reference weight hangs in hand 1 above head 1."},
        {8, "The reference weight is somewhere between hand 1 above head 1 and head 1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        QV09A5& s = start("1000");
        ASSERT_TRUE(runUntil(s, [&] { return at(s, c.step, 1); }));
        const size_t posted = runs.size();
        m.t.machineStopped = 1;
        m.t.gantrySequence[1] = 0;
        tickOnce(s);
        EXPECT_TRUE(ended(s));
        EXPECT_NE(shown(s).find("CHECK ENDED: the machine stopped."), std::string::npos);
        EXPECT_NE(shown(s).find(c.told), std::string::npos) << shown(s);
        EXPECT_EQ(wm.recordedAlerts().lastText().toStdString(), shown(s));
        runUntil(s, [] { return false; }, 10);
        EXPECT_EQ(runs.size(), posted);
        m.t.machineStopped = 0;
        close(s);
    }
}

// Manual mode: the check waits for the operator after steps 1, 3, 5, 6 and
// 8, without the first weighing; a confirmation runs the next step 2 s later.
TEST_F(CheckSteps, ManualModeWaitsForEachConfirmation) {
    store.settings.writeText(44, 9, "0100");
    QV09A5& s = show<QV09A5>(QStringLiteral("QV09A5"));
    s.setAutomaticCheck(check);
    enter(s.Text1, QV09A5::kCodeBox, kSettingsCode);
    s.Label2_Click(7);
    ASSERT_EQ(s.manualMode, 1);
    s.Text1[QV09A5::kPositionBox].setText(QStringLiteral("170"));
    s.Command1_Click(4);
    std::vector<int> confirmed;
    const bool done = runUntil(s, [&] {
        if (ended(s)) return true;
        for (int k = 1; k <= 5; ++k) {
            if (!s.Command2[k].enabled() || s.autoCheckState[seqcell::kStep] != 100) continue;
            confirmed.push_back(k);
            s.Command2_Click(k);
            break;
        }
        return false;
    });
    ASSERT_TRUE(done);
    EXPECT_EQ(confirmed, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(runs, (std::vector<std::string>{"5>21 1:P>182", "21>31 1:182>182", "5>31 1:182>P"}));
    EXPECT_EQ(zeroRequests[2], 1) << "no first weighing";
    EXPECT_EQ(logCount(12), 1);
    EXPECT_FALSE(s.Command2[6].enabled()) << "nothing to redo once the weight is back";
}

}  // namespace
}  // namespace qv::test
