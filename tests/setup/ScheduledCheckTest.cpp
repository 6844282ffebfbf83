/*
 * Follows the automatic balance check from two ends: from the main screen's scheduler until the
 * logged record ends the due date, and from the check screen itself on simulated balances. In
 * both, a CheckDouble replaces the weighing and finishes at its first timer tick, so the start,
 * the evaluation and the record are what is tested. The deviations in percent go to balance log
 * 12, where the tests read them back.
 */
#include "setup/QV09A5.h"
#include "setup/SetupScreens.h"
#include "tests/setup/BalanceRig.h"
#include "tests/station/MainScreenRig.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// The main screen's scheduler opens the balance check screen through the
// registry; the check it starts writes balance log 12, and the check is not
// due again.
class ScheduledCheck : public MainScreenRig {
protected:
    ScheduledCheck() { registerSetupScreens(registry, wm, services); }

    // Declaration order counts: services is built from codes and registry, and the constructor
    // body registers the screens with it afterwards.
    AccessCodes codes{config};
    ScreenRegistry registry{wm};
    SetupServices services{tables, store, rig.clock, codes, registry};
    std::shared_ptr<CheckDouble> check = std::make_shared<CheckDouble>();
};

TEST_F(ScheduledCheck, TheSchedulerOpensQV09A5WhichStartsTheCheckAndItsRecordEndsTheDueDate) {
    setting(44, 16, "185");
    setting(44, 9, "1111");
    QV09E& e = start();
    plugScheduledBalanceCheck(e.plugins, registry);
    auto& screen = dynamic_cast<QV09A5&>(*registry.screen(QStringLiteral("QV09A5")));
    screen.setAutomaticCheck(check);
    check->onTick = [&](QV09A5& s) { CheckDouble::finish(s); };
    e.supervisorStarted = 1;
    at(QTime(9, 1, 1));
    tick();
    ASSERT_TRUE(screen.isLoaded());
    EXPECT_EQ(wm.showsOf(QStringLiteral("QV09A5")), std::vector<Modality>{Modality::Modeless});
    EXPECT_EQ(tables.balanceCheckLaunch, 9);
    EXPECT_EQ(e.state.mainLoopHeld, 1);
    EXPECT_EQ(screen.autoCheckState[seqcell::kStep], 1.0f);
    EXPECT_EQ(screen.Text1[QV09A5::kPositionBox].text(), QStringLiteral("185"));

    for (int b = 1; b <= 4; ++b) {
        // Balance 2 stands 0.5 g above the 1000 g of the others, which is 0.05 %. The record's
        // four fields of 4 characters therefore read 0.00, 0.05, 0.00, 0.00 behind the
        // 12-character time.
        tables.balanceCell(b, balance::kReading) = b == 2 ? 1000.5f : 1000.0f;
        tables.balanceCell(b, balance::kStatus) = balance::kStable;
    }
    screen.Timer1.fire();
    EXPECT_EQ(check->ticks, 1);
    int32_t n = 0;
    // With 0 the call puts the record count into n; with 1 it brings that record into
    // balanceLogBuffer.
    store.balanceLogs.accessBalanceLog(0, n, BalanceLogs::kAutomaticCheckLog);
    ASSERT_EQ(n, 1);
    store.balanceLogs.accessBalanceLog(1, n, BalanceLogs::kAutomaticCheckLog);
    EXPECT_EQ(store.balanceLogs.balanceLogBuffer, QByteArray("202603140901") + "0.000.050.000.00  ");

    screen.Command1_Click(0);
    EXPECT_FALSE(screen.isLoaded());
    EXPECT_EQ(wm.activeForm(), &e);
    EXPECT_EQ(e.state.mainLoopHeld, 0);
    EXPECT_EQ(e.Timer1.interval(), 10);
    at(QTime(9, 2, 2));
    tick();
    EXPECT_EQ(wm.showsOf(QStringLiteral("QV09A5")).size(), 1u) << "not due again";
}

// The automatic check's evaluation on the simulated balances: each head
// carries 1000 g, balance 3 reads a little heavy.
class CheckOnTheMachine : public BalanceRig {};

TEST_F(CheckOnTheMachine, ABalanceReadingOffLogsItsDeviationFromTheBestHead) {
    struct Case {
        double span3;
        const char* shown3;
        const char* logged;
    } cases[] = {
        {1.00005, "1000.05", "0.000.000.000.00  "},  // 0.005 % shows as 0.00
        {1.0005, "1000.5", "0.000.000.050.00  "},
        {1.03, "1030.", "0.000.003.000.00  "},
    };
    auto check = std::make_shared<CheckDouble>();
    check->onTick = [](QV09A5& s) { CheckDouble::finish(s); };
    for (int h = 1; h <= 4; ++h) {
        m.sim.liquid->takeCup(h);
        m.sim.liquid->placeCup(h, SimCup{h, 1000.0, 0.0});
        // Without noise and with a short settling time the reading depends on the span alone: 1000
        // g times 1.03 gives 1030 g, logged as 3.00.
        m.sim.balances->setNoise(h, 0);
        m.sim.balances->setSettling(h, 0.05);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.span3);
        m.sim.balances->setSpan(3, c.span3);
        m.runFor(3.0);
        auto& s = show<QV09A5>(QStringLiteral("QV09A5"));
        s.setAutomaticCheck(check);
        s.Label2_Click(16);
        s.Command1_Click(4);
        ASSERT_EQ(s.autoCheckState[seqcell::kStep], 1.0f);
        tick(s.Timer1);
        // Six characters at most are compared, so 1000.05 is only checked as far as 1000.0.
        EXPECT_TRUE(s.Label1[14].caption().startsWith(QString::fromLatin1(c.shown3).left(6))) << s.Label1[14].caption().toStdString();
        const QByteArray r = logRecord(12, logCount(12));
        EXPECT_EQ(r.mid(12), QByteArray(c.logged));
        EXPECT_EQ(s.referenceHead, 1);
        // Closing the screen lets the next case load it afresh.
        s.Command1_Click(0);
    }
    EXPECT_EQ(logCount(12), 3);
    EXPECT_EQ(logCount(10), 0) << "the automatic check writes log 12 only";
}

}  // namespace
}  // namespace qv::test
