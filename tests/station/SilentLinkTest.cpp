#include "machine/BalancesAndDosing.h"
#include "machine/CycleTimerDriver.h"
#include "platform/QuitOnSignal.h"
#include "platform/forms/QtWindowManager.h"
#include "platform/serial/QtSerialPort.h"
#include "sim/PtySimServer.h"
#include "tests/station/MainScreenRig.h"
#include "tests/support/LogCapture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace qv {
namespace {

using test::LogCapture;

bool bannerShown(const QV09E& e) { return e.LinkBanner[0].left() == QV09E::kLinkBannerLeft; }

// The main screen against the machine controller and the in-process
// simulator on the fake clock.
class SilentLink : public test::MainScreenRig {
protected:
    // One machine tick and one main loop tick.
    void both() {
        rig.clock.advanceMs(10);
        plc.Timer1_Timer();
        tick();
    }
};

TEST_F(SilentLink, TheBannerShowsAPlcThatDoesNotAnswerAndGoesWhenItAnswersAgain) {
    useController();
    QV09E& e = start();
    ASSERT_TRUE(e.machineLinked());
    const QString port = QStringLiteral("COM%1").arg(plcController.portInUse());
    both();
    EXPECT_FALSE(bannerShown(e));
    const float prompt = tables.alarmRequest[0];

    rig.plc.injectFault(SimFault::noReply().repeat(-1));
    const qint64 start = rig.nowMs();
    while (!bannerShown(e)) {
        both();
        ASSERT_LT(rig.secondsSince(start), 5.0);
    }
    EXPECT_GT(rig.secondsSince(start), PlcLink::kSilentAfter);
    EXPECT_TRUE(e.LinkBanner[0].caption().contains(QStringLiteral("no reply on ") + port))
        << e.LinkBanner[0].caption().toStdString();
    EXPECT_TRUE(e.caption().contains(QStringLiteral("NO MACHINE LINK")));
    EXPECT_EQ(tables.alarmRequest[0], prompt);  // a banner of its own, no prompt

    rig.plc.clearFaults();
    const qint64 back = rig.nowMs();
    while (bannerShown(e)) {
        both();
        ASSERT_LT(rig.secondsSince(back), 2.0);
    }
    EXPECT_EQ(e.caption(), QV09E::kProductTitle);
}

// The machine tick's failing exchanges hold the main loop's tick back: the
// banner must follow the link's own state, with no main loop tick at all.
TEST_F(SilentLink, TheBannerFollowsTheLinkWithoutWaitingForTheMainLoop) {
    useController();
    QV09E& e = start();
    ASSERT_TRUE(e.machineLinked());
    both();
    auto machineOnlyUntil = [&](const std::function<bool()>& done) {
        const qint64 start = rig.nowMs();
        while (!done() && rig.secondsSince(start) < 10) {
            rig.clock.advanceMs(10);
            plc.Timer1_Timer();
        }
        return done();
    };
    rig.plc.injectFault(SimFault::noReply().repeat(-1));
    const qint64 silentFrom = rig.nowMs();
    ASSERT_TRUE(machineOnlyUntil([&] { return bannerShown(e); }));
    EXPECT_TRUE(plc.link().silent());
    EXPECT_TRUE(e.caption().contains(QStringLiteral("NO MACHINE LINK")));
    // At the link's next look after it turned silent: on this port a wait
    // for a reply that never comes passes in one step, so that is at most
    // one failed exchange and its back-off later.
    EXPECT_LT(rig.secondsSince(silentFrom), PlcLink::kSilentAfter + PlcLink::kReplyTimeout + PlcLink::kBackoff + 0.05);

    rig.plc.clearFaults();
    ASSERT_TRUE(machineOnlyUntil([&] { return !bannerShown(e); }));
    EXPECT_EQ(e.caption(), QV09E::kProductTitle);
}

// The same through the real serial backend, the simulator serving a
// pseudo-terminal, on real time, in the program's event loop. Prints how
// long the event loop waited at most while the PLC was silent, and how long
// the program took to end after SIGTERM.
class SilentLinkOnAPty : public test::TempRoot {
protected:
    void SetUp() override {
        QString why;
        ASSERT_TRUE(server.open(&why)) << why.toStdString();
        config.setValue(QStringLiteral("serial/COM2"), server.devicePath());
        store.settings.writeText(settings::kGeneralFile, settings::general::kSerialPort, "2");
        server.start();
        plc.link().setQuitRequest(quitRequested);
    }
    void TearDown() override { server.stop(); }

    // Runs the event loop until `done` holds or `seconds` have passed.
    static bool runUntil(const std::function<bool()>& done, double seconds) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < qint64(seconds * 1000)) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return done();
    }
    static void run(double seconds) {
        runUntil([] { return false; }, seconds);
    }
    void noReplies() {
        server.withSimulator([](PlcSimulator& p) { p.injectFault(SimFault::noReply().repeat(-1)); });
    }

    PlcSimulator sim;
    PtySimServer server{sim};
    Config config;
    SystemClock clock;
    SteadyTimebase timebase;
    EventLoopYielder yielder;
    MachineTables tables;
    Store store{root, clock, config};
    QtSerialPort port{config};
    QV09PLC plc{tables, store.settings, port, clock, yielder, timebase, [this] { store.loadMachineSettings(tables); }};
    std::unique_ptr<BalancesAndDosing> balances = attachBalancesAndDosing(plc, tables, clock);
    CycleTimerDriver cycleTimer{plc};
    PlcController controller{plc, [this] { return cycleTimer.start(); }};
    RecordingLauncher launcher;
    QtWindowManager windows;
};

TEST_F(SilentLinkOnAPty, ShowsTheBannerStaysResponsiveAndEndsPromptlyOnSigterm) {
    LogCapture log;
    QV09E screen(windows, {tables, store, clock, yielder, launcher, controller});
    screen.show();
    ASSERT_TRUE(screen.machineLinked());
    ASSERT_EQ(controller.portInUse(), 2);
    run(0.3);
    EXPECT_FALSE(bannerShown(screen));
    EXPECT_GT(plc.link().exchanges() - plc.link().failedExchanges(), 10);

    noReplies();
    ASSERT_TRUE(runUntil([&] { return bannerShown(screen); }, 10));
    EXPECT_TRUE(screen.LinkBanner[0].caption().contains(QStringLiteral("no reply on COM2")));

    // While it stays silent: the event loop keeps running (a click is an
    // event like the timer's), and the log has said it once.
    qint64 longestMs = 0;
    QElapsedTimer sinceLast;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longestMs = std::max(longestMs, sinceLast.restart());
    });
    sinceLast.start();
    probe.start(5);
    run(1.5);
    probe.stop();
    EXPECT_EQ(log.count(QStringLiteral("PLC link silent: no reply on COM2")), 1) << log.all();
    std::printf("[ measure  ] longest wait of the event loop while the PLC is silent: %lld ms (goal 100 ms)\n",
                static_cast<long long>(longestMs));

    server.withSimulator([](PlcSimulator& p) { p.clearFaults(); });
    ASSERT_TRUE(runUntil([&] { return !bannerShown(screen); }, 5));

    noReplies();
    ASSERT_TRUE(runUntil([&] { return bannerShown(screen); }, 10));

    // SIGTERM from outside while the PLC is silent; the program's event loop
    // must end soon after.
    quitOnSignals();
    std::atomic<qint64> sentNs{0};
    std::thread killer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sentNs = timebase.nowNs();
        ::kill(::getpid(), SIGTERM);
    });
    QTimer::singleShot(10'000, [] { QCoreApplication::exit(1); });  // a program that never ends
    const int rc = QCoreApplication::exec();
    const qint64 endedNs = timebase.nowNs();
    killer.join();
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(quitRequested());
    std::printf("[ measure  ] SIGTERM to the end of the event loop while the PLC is silent: %lld ms (goal 1000 ms)\n",
                static_cast<long long>((endedNs - sentNs) / 1'000'000));
}

}  // namespace
}  // namespace qv
