// How late the main screen shows a PLC that fell silent: the simulator on a
// pseudo-terminal, reached through the real serial backend, stops answering
// (as a stopped PLC does), and the time until the "NO MACHINE LINK" banner
// stands on the main screen is taken on real time, in the program's event
// loop, with the machine cycle (unit poll, balances, dosing) and the main
// loop running as in the program.
// The link calls itself silent after PlcLink::kSilentAfter (2 s).

#include "bench/BenchMain.h"
#include "machine/BalancesAndDosing.h"
#include "machine/CycleTimerDriver.h"
#include "machine/MotionPlug.h"
#include "machine/QV09PLC.h"
#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/DataRoot.h"
#include "platform/Launch.h"
#include "platform/Yield.h"
#include "platform/forms/OperatorAlert.h"
#include "platform/forms/QtWindowManager.h"
#include "platform/serial/QtSerialPort.h"
#include "platform/serial/Timebase.h"
#include "sim/PlcSimulator.h"
#include "sim/PtySimServer.h"
#include "station/HiddenController.h"
#include "station/QV09E.h"
#include "store/MachineTables.h"
#include "store/SettingsRecordMap.h"
#include "store/Store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <optional>

namespace {

using namespace qv;

bool runUntil(const std::function<bool()>& done, double seconds) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < qint64(seconds * 1000)) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return done();
}

struct Rig {
    Rig() {
        QString why;
        server.open(&why);
        config.setValue(QStringLiteral("serial/COM2"), server.devicePath());
        store.settings.writeText(settings::kGeneralFile, settings::general::kSerialPort, "2");
        server.start();
    }
    ~Rig() { server.stop(); }
    bool bannerShown() const { return screen.LinkBanner[0].left() == QV09E::kLinkBannerLeft; }

    QTemporaryDir dir;
    DataRoot root{dir.path()};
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
    RecordingAlert alert;  // the units do not move on a bare PLC: their alarms are only noted
    std::unique_ptr<UnitsAndHands> motion =
        attachMotion(plc, tables, clock, timebase, yielder, alert, [](int16_t) { return QString(); });
    std::unique_ptr<BalancesAndDosing> balances = attachBalancesAndDosing(plc, tables, clock);
    CycleTimerDriver cycleTimer{plc};
    PlcController controller{plc, [this] { return cycleTimer.start(); }};
    RecordingLauncher launcher;
    QtWindowManager windows;
    QV09E screen{windows, {tables, store, clock, yielder, launcher, controller}};
};

void BM_SilentPlcShown(benchmark::State& state) {
    Rig rig;
    rig.screen.show();
    if (!rig.screen.machineLinked()) {
        state.SkipWithError("no link to the simulator");
        return;
    }
    for (auto _ : state) {
        runUntil([] { return false; }, 0.5);  // the link answers
        if (rig.bannerShown()) {
            state.SkipWithError("banner shown while the PLC answers");
            return;
        }
        // The screen is painted from the event loop, also from the loops the
        // machine tick runs in its waits: a probe timer sees what it shows.
        const auto start = std::chrono::steady_clock::now();
        std::optional<std::chrono::steady_clock::time_point> seen;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (!seen && rig.bannerShown()) seen = std::chrono::steady_clock::now();
        });
        probe.start(1);
        rig.server.withSimulator([](PlcSimulator& p) { p.injectFault(SimFault::noReply().repeat(-1)); });
        const bool shown = runUntil([&] { return seen.has_value(); }, 15);
        probe.stop();
        if (shown) state.SetIterationTime(std::chrono::duration<double>(*seen - start).count());
        rig.server.withSimulator([](PlcSimulator& p) { p.clearFaults(); });
        if (!shown) {
            state.SkipWithError("banner not shown within 15 s");
            return;
        }
        runUntil([&] { return !rig.bannerShown(); }, 10);
    }
}
BENCHMARK(BM_SilentPlcShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return qv::bench::runWidgetBenchmarks(argc, argv); }
