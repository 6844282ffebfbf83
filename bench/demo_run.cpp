// The main screen on the demo machine: the CPU time of one main-loop tick
// through a whole run of both stations with the bottle supervisor bringing
// and taking back the bottles (median, 99th percentile and the worst tick;
// the goals: a median under 50 us, a 99th percentile under 1 ms, no tick over
// 5 ms, so that the 10 ms loop keeps its period), and the CPU share of the idle program on
// its built-in simulator over a minute of real time (goal: under 3 % of one
// core).
#include "app/DemoRun.h"
#include "bench/BenchMain.h"
#include "platform/DataRoot.h"
#include "platform/forms/RecordingWindowManager.h"
#include "station/QV09E.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>
#include <unistd.h>
#include <vector>

#ifndef QV09_PROGRAM
#define QV09_PROGRAM ""
#endif
#ifndef QV09_DEMO_DIR
#define QV09_DEMO_DIR ""
#endif

namespace {

using namespace qv;
using qv::bench::percentile;
using qv::bench::threadCpuNs;

void BM_MainLoopTickDemoRun(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir dir;
        DataRoot root(dir.path());
        RecordingWindowManager wm;
        DemoRun run(root, wm, QStringLiteral(QV09_DEMO_DIR), QDateTime(QDate(2026, 3, 14), QTime(9, 0, 0)));
        QV09E& e = run.start();
        run.runUntil([] { return false; }, 8);
        run.queueFromStore(0, 0, 0, 0);
        run.queueFromStore(0, 0, 1, 16);
        run.releaseAndStartBoth();
        const bool prompted = run.acknowledgeZeroPrompt(120);
        std::vector<double> all, bothRunning;
        e.Timer1.onTimer([&] {
            const double t0 = threadCpuNs();
            e.Timer1_Timer();
            const double dt = threadCpuNs() - t0;
            all.push_back(dt);
            const auto& st = e.state;
            if (st.stationRunState[runBlock::kStation1State] > 0 && st.stationRunState[runBlock::kStation2State] > 0 &&
                st.supervisorState[sup::kState] > supState::kOff)
                bothRunning.push_back(dt);
        });
        const bool ended = run.runUntil(
            [&] {
                return e.state.stationRunState[runBlock::kStation1State] == 0 &&
                       e.state.stationRunState[runBlock::kStation2State] == 0;
            },
            1800);
        state.counters["ticks"] = double(all.size());
        state.counters["both_running_ticks"] = double(bothRunning.size());
        state.counters["median_us"] = percentile(bothRunning, 0.5) / 1000.0;
        state.counters["p99_us"] = percentile(bothRunning, 0.99) / 1000.0;
        state.counters["max_us"] = percentile(bothRunning, 1.0) / 1000.0;
        state.counters["whole_run_median_us"] = percentile(all, 0.5) / 1000.0;
        state.counters["goal_median_us"] = 50;
        state.counters["goal_p99_us"] = 1000;
        state.counters["goal_max_us"] = 5000;
        state.counters["ended"] = prompted && ended ? 1 : 0;
    }
}
BENCHMARK(BM_MainLoopTickDemoRun)->Iterations(1)->Unit(benchmark::kSecond);

// CPU seconds (user and system) of a process so far, from /proc.
double processCpuSeconds(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray line = f.readAll();
    // The fields after the command name in parentheses; utime and stime are 14 and 15.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

void BM_IdleProgramOnTheSimulator(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral("qv09.ini"));
        QFile ini(config);
        if (!ini.open(QIODevice::WriteOnly)) {
            state.SkipWithError("no configuration file");
            return;
        }
        ini.write(QStringLiteral("[demo]\nsourceDir=%1\n").arg(QStringLiteral(QV09_DEMO_DIR)).toUtf8());
        ini.close();
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(QV09_PROGRAM), {QStringLiteral("--config"), config, QStringLiteral("--data-root"),
                                                    dir.filePath(QStringLiteral("data")), QStringLiteral("--port"),
                                                    QStringLiteral("sim")});
        if (!program.waitForStarted(10000)) {
            state.SkipWithError("the program did not start");
            return;
        }
        QThread::sleep(5);  // start-up: install, reference runs
        const double cpu0 = processCpuSeconds(program.processId());
        const double seconds = 60;
        QThread::sleep(60);
        const double cpu1 = processCpuSeconds(program.processId());
        program.terminate();
        if (!program.waitForFinished(10000)) program.kill();
        program.waitForFinished(5000);
        if (cpu0 < 0 || cpu1 < 0) {
            state.SkipWithError("the program ended early");
            return;
        }
        state.counters["cpu_s"] = cpu1 - cpu0;
        state.counters["share_percent"] = (cpu1 - cpu0) / seconds * 100;
        state.counters["goal_share_percent"] = 3;
    }
}
BENCHMARK(BM_IdleProgramOnTheSimulator)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) { return qv::bench::runWidgetBenchmarks(argc, argv); }
