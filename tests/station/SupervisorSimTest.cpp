#include "tests/machine/GantryDosingRig.h"
#include "tests/station/SupervisorRig.h"

#include <gtest/gtest.h>
#include <random>
#include <set>

namespace qv {
// The machine build by its name in the test names (found beside MachineProfile).
static void PrintTo(MachineProfile profile, std::ostream* os) { *os << profileName(profile); }
}  // namespace qv

namespace qv::test {
namespace {

// The supervisor with the whole machine controller on the simulated machine
// of the reference build (five units, both hands on unit 5), bottles in
// their rack places whose weight the head balances read. Each 10 ms the
// machine cycle runs, then the supervisor (or the head stop while it holds
// the main loop), with the sequencer's weigh-in of newly arrived bottles.
class SupervisorSim : public TempRoot {
protected:
    static constexpr float kEmpty = 180;

    explicit SupervisorSim(MachineProfile profile = MachineProfile::ReferenceBuild)
        : m(root, profile), rig(m.rig), gantry(m.gantry), alert(m.alert),
          parts(root, rig.t, rig.clock, kEmpty) {
        rig.t.channelStuckSeconds = 12;
        // Empty heads whose balances weigh what stands on them.
        for (int h = 1; h <= 4; ++h) {
            rig.sim.liquid->takeBottle(h);
            rig.sim.liquid->setWeighsBottle(h, true);
        }
        rig.runFor(2.0);
        // Zeros accepted and the start prompt answered: the cycle runs.
        for (int ch = 1; ch <= 4; ++ch) parts.state.zeroCheck[ch + 4] = 1;
        parts.state.zeroPromptState[0] = 4;
        parts.sv(1) = 2;
    }

    void rack(int n, double content = 500) {
        SimBottle b;
        b.number = n;
        b.contentGrams = content;
        b.emptyGrams = kEmpty;
        gantry.putBottle(n, b);
    }
    void tick() {
        rig.tick();
        if (parts.view.headStopRunning) parts.supervisor.headStop.Timer5_Timer();
        if (parts.view.mainLoopHeld) return;
        for (int ch = 1; ch <= 4; ++ch) {
            auto& times = parts.state.channelTimes;
            // The main loop counts the stable ticks of a head with a bottle.
            if (times[ch] > 0 && rig.status(ch) != balance::kUnstable) times[ch + 4] += 1;
            if (parts.state.channelBottle[ch] > 0 && parts.state.channelWeights[ch] <= 0) parts.checks.twbttwbt(ch);
        }
        parts.supervisor.dctoBBTT(0);
    }
    bool runUntil(const std::function<bool()>& done, double seconds) {
        const qint64 end = rig.clock.now().toMSecsSinceEpoch() + qint64(seconds * 1000);
        while (rig.clock.now().toMSecsSinceEpoch() < end) {
            if (done()) return true;
            tick();
        }
        return done();
    }
    bool idle() { return m.idle() && rig.t.transferSequence[0] == 0; }
    // The supervisor back at its cycle's start with the machine idle.
    bool cycleEnds(double seconds = 300) {
        runUntil([&] { return parts.sv(1) != 2; }, 5);
        return runUntil([&] { return parts.sv(1) == 2 && idle(); }, seconds);
    }
    // What the supervisor and the machine are at, for a failure's message.
    std::string status() {
        auto& t = rig.t;
        std::string s = "state " + std::to_string(int(parts.sv(1))) + " stopped " + std::to_string(t.machineStopped) +
                        " reason " + std::to_string(t.stopReason) + " gantry " + std::to_string(int(t.gantrySequence[1])) +
                        " transfer " + std::to_string(int(t.transferSequence[0])) + " swap " +
                        std::to_string(int(t.swapSequence[1])) + " hands " + std::to_string(t.handsState) + " alarm " +
                        std::to_string(int(t.alarmRequest[1])) + " heads";
        for (int ch = 1; ch <= 4; ++ch)
            s += " " + std::to_string(parts.state.channelBottle[ch]) + "/" +
                 std::to_string(t.balanceCell(ch, balance::kReading));
        for (const auto& a : alert.shown()) s += "\nalert: " + a.text.toStdString();
        return s + "\n" + violations();
    }
    std::string violations() const { return m.violations(); }
    double weighBack(int16_t b) { return leadingValue(parts.weighBack(b)); }
    void finish(int slot, int n) {
        const int row = StationState::lineRow(slot, n);
        parts.state.slotLineDispensed[row] = parts.state.slotLineTarget[row];
    }

    GantryDosingRig m;
    DosingRig& rig;
    GantryModel& gantry;
    RecordingAlert& alert;
    SupervisorParts parts;
};

// The same on the reference build and on a six-unit machine, whose hands
// are coordinated and whose interlock lets Y slide only with the hand raised.
class SupervisorSimBuilds : public ::testing::WithParamInterface<MachineProfile>, public SupervisorSim {
protected:
    SupervisorSimBuilds() : SupervisorSim(GetParam()) {}
};

TEST_P(SupervisorSimBuilds, BringsWhatTheCupsNeedWeighsItInAndTakesItBackWithItsWeighBack) {
    for (int n : {25, 36, 47, 58}) rack(n, 400 + n);
    parts.runStation(1);
    parts.runStation(2);
    parts.line(1, 1, 25, 10);
    parts.line(1, 2, 36, 10);
    parts.line(17, 1, 47, 10);
    parts.line(17, 2, 58, 10);
    ASSERT_TRUE(runUntil(
        [&] {
            for (int ch = 1; ch <= 4; ++ch)
                if (parts.state.channelWeights[ch] <= 0) return false;
            return idle();
        },
        600))
        << status();
    // Every head got a bottle its station needs; the balance shows it there.
    std::set<int> onHeads;
    for (int ch = 1; ch <= 4; ++ch) {
        const int b = parts.state.channelBottle[ch];
        onHeads.insert(b);
        EXPECT_EQ(gantry.bottleAt(180 + ch), b) << ch;
        EXPECT_EQ(parts.view.onHead(ch), b);
        EXPECT_EQ(ch <= 2 ? (b == 25 || b == 36) : (b == 47 || b == 58), true) << ch << " " << b;
        EXPECT_NEAR(parts.state.channelWeights[ch], kEmpty + 400 + b - 15, 0.05) << "weighed in";
    }
    EXPECT_EQ(onHeads.size(), 4u);

    // The lines are done: every bottle goes home with its weigh-back.
    for (int s : {1, 17})
        for (int n : {1, 2}) finish(s, n);
    ASSERT_TRUE(runUntil(
        [&] {
            for (int n : {25, 36, 47, 58})
                if (gantry.bottleAt(n) != n) return false;
            return idle();
        },
        600))
        << status();
    for (int n : {25, 36, 47, 58}) EXPECT_NEAR(weighBack(int16_t(n)), 400 + n - 15, 0.1) << n;
    for (int ch = 1; ch <= 4; ++ch) EXPECT_EQ(parts.state.channelBottle[ch], 0);
    EXPECT_EQ(violations(), "");
    EXPECT_EQ(rig.t.machineStopped, 0);
}

INSTANTIATE_TEST_SUITE_P(Builds, SupervisorSimBuilds,
                         ::testing::Values(MachineProfile::ReferenceBuild, MachineProfile::SixUnits),
                         [](const auto& info) {
                             return std::string(info.param == MachineProfile::SixUnits ? "six" : "reference");
                         });

TEST_F(SupervisorSim, ABlockedBottleGoesBackFirstAndItsBlockGoesWithIt) {
    rack(25);
    rack(26);
    parts.state.channelEnableFlags = "1000";
    parts.runStation(1);
    parts.line(1, 1, 25, 10);
    parts.line(1, 2, 26, 10);
    ASSERT_TRUE(runUntil([&] { return parts.state.channelWeights[1] > 0 && idle(); }, 300)) << status();
    ASSERT_EQ(gantry.bottleAt(181), 25);
    int16_t found = 0;
    parts.checks.k2727(1, 25, found);  // an anomaly blocks it
    ASSERT_EQ(parts.state.channelBlockedBottle[1], 25);
    ASSERT_TRUE(runUntil([&] { return gantry.bottleAt(181) == 26 && parts.state.channelWeights[1] > 0 && idle(); },
                         300))
        << status();
    EXPECT_EQ(gantry.bottleAt(25), 25);
    EXPECT_EQ(parts.state.channelBlockedBottle[1], 0);
    EXPECT_NEAR(weighBack(25), 500 - 15, 0.1);
    EXPECT_EQ(violations(), "");
}

TEST_F(SupervisorSim, ABottleThatNeverShowsIsBlockedListedAndLeftOnItsHead) {
    rack(25);
    parts.state.channelEnableFlags = "1000";
    rig.sim.liquid->setWeighsBottle(1, false);  // the balance weighs the empty cup slot instead
    parts.runStation(1);
    parts.line(1, 1, 25, 10);
    ASSERT_TRUE(runUntil([&] { return rig.t.alarmRequest[1] == 7; }, 300)) << status();
    EXPECT_EQ(gantry.bottleAt(181), 25);
    EXPECT_TRUE(parts.view.listed(25));
    EXPECT_EQ(parts.state.channelBottle[1], 25);
    rig.t.alarmRequest[1] = 0;  // the operator dismisses the prompt
    ASSERT_TRUE(cycleEnds()) << status();
    ASSERT_TRUE(cycleEnds()) << status();
    EXPECT_EQ(gantry.bottleAt(181), 25) << "not picked: it is the operator's";
    EXPECT_EQ(parts.state.channelBlockedBottle[1], 0);
    EXPECT_EQ(violations(), "");
}

TEST_F(SupervisorSim, ExchangesABottleDirectlyAtItsHead) {
    rack(25);
    rack(47, 321);
    parts.state.channelEnableFlags = "0100";
    parts.runStation(1);
    parts.line(1, 1, 47, 10);
    ASSERT_TRUE(runUntil([&] { return parts.state.channelWeights[2] > 0 && idle(); }, 300)) << status();
    ASSERT_EQ(gantry.bottleAt(182), 47);
    finish(1, 1);
    parts.line(1, 2, 25, 10);
    ASSERT_TRUE(runUntil([&] { return rig.t.swapSequence[1] > 0; }, 60)) << "a direct exchange";
    ASSERT_TRUE(runUntil([&] { return parts.state.channelBottle[2] == 25 && idle(); }, 300)) << status();
    EXPECT_EQ(gantry.bottleAt(182), 25);
    EXPECT_EQ(gantry.bottleAt(47), 47);
    EXPECT_NEAR(weighBack(47), 321 - 15, 0.1);
    EXPECT_EQ(violations(), "");
}

TEST_F(SupervisorSim, ReHomesTheAxesAfterTheMoveCount) {
    rig.t.unit3MoveCount = 150;
    ASSERT_TRUE(runUntil([&] { return rig.t.transferSequence[0] > 0; }, 30));
    EXPECT_EQ(rig.t.unit3MoveCount, 0);
    ASSERT_TRUE(runUntil([&] { return idle(); }, 300));
    EXPECT_EQ(rig.t.machineStopped, 0);
    EXPECT_EQ(violations(), "");
}

TEST_F(SupervisorSim, AnUnrecordedBottleOnAHeadIsLiftedOffAndTheMachineStops) {
    rack(33);
    SimBottle b;
    b.number = 33;
    b.emptyGrams = kEmpty;
    gantry.removeBottle(33);
    gantry.putBottle(183, b);
    ASSERT_TRUE(runUntil([&] { return rig.t.machineStopped == 1; }, 300)) << status();
    EXPECT_EQ(rig.t.stopReason, 1);
    EXPECT_EQ(gantry.bottleInHand(1), 33);
    EXPECT_EQ(gantry.bottleAt(183), 0);
    EXPECT_FALSE(parts.view.mainLoopHeld);
    EXPECT_EQ(violations(), "");
}

TEST_F(SupervisorSim, WithOneExchangeInTwentyFailingNothingIsLostOrDoubled) {
    std::mt19937 random(7);
    for (int n : {25, 36, 47, 58}) rack(n);
    parts.runStation(1);
    parts.runStation(2);
    parts.line(1, 1, 25, 10);
    parts.line(1, 2, 36, 10);
    parts.line(17, 1, 47, 10);
    parts.line(17, 2, 58, 10);
    size_t seen = rig.exchangeCount();
    int injected = 0;
    auto faulty = [&](double seconds, const std::function<bool()>& done) {
        return runUntil(
            [&] {
                for (; seen < rig.exchangeCount(); ++seen) {
                    if (std::uniform_int_distribution<int>(1, 20)(random) != 1) continue;
                    rig.plc.injectFault(SimFault::noReply());
                    ++injected;
                }
                return done() || rig.t.machineStopped == 1;
            },
            seconds);
    };
    faulty(900, [&] {
        for (int ch = 1; ch <= 4; ++ch)
            if (parts.state.channelWeights[ch] <= 0) return false;
        return idle();
    });
    for (int s : {1, 17})
        for (int n : {1, 2}) finish(s, n);
    const bool home = faulty(900, [&] {
        for (int n : {25, 36, 47, 58})
            if (gantry.bottleAt(n) != n) return false;
        return idle();
    });
    EXPECT_GT(injected, 100);
    EXPECT_TRUE(home) << "every bottle home, or the machine stopped: " << status();
    // Every bottle is in one place only and the records agree with the machine.
    for (int n : {25, 36, 47, 58}) {
        const int at = gantry.whereIs(n);
        EXPECT_TRUE(at == n || (at >= 181 && at <= 184) || rig.t.machineStopped == 1) << n << " at " << at;
        if (at >= 181 && at <= 184) {
            EXPECT_EQ(parts.state.channelBottle[at - 180], n);
        }
    }
    EXPECT_EQ(violations(), "");
}

}  // namespace
}  // namespace qv::test
