// Cost of one machine tick: the CPU a tick takes against a simulator that
// answers at once, and the tick rate on a line paced at 19200 baud, 7E1
// (10 bits per character), against the rate the wire allows.

#include "bench/BenchMain.h"
#include "machine/MachineCycle.h"
#include "machine/MachineSteps.h"
#include "machine/PlcLink.h"
#include "plc/RegisterMap.h"
#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/Yield.h"
#include "platform/serial/InProcessSerialPort.h"
#include "platform/serial/QtSerialPort.h"
#include "platform/serial/Timebase.h"
#include "sim/PlcSimulator.h"
#include "sim/PtySimServer.h"
#include "store/MachineTables.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>

namespace {

using namespace qv;
using qv::bench::threadCpuNs;

// A running machine's tick: the unit status of five units and the balance
// block stand in for the unit poll and the balance read, so that the tick
// makes its three exchanges (unit status, D310, balance block).
struct TickRig {
    TickRig(SerialPort& port, const Clock& clock, Timebase& time)
        : link(port, clock, yielder, time), cycle(tables, link, clock, yielder, steps) {
        // With -1 in the mailboxes and the triple requests the tick finds nothing to send there,
        // so only the three exchanges named above are timed.
        tables.plcWriteMailbox.fill(-1);
        tables.plcAuxMailbox.fill(-1);
        for (int c : {1, 4, 7}) tables.plcTripleRequests[c] = -1;
        // One read covers all five units at three registers each, 15 in total. The lambdas capture
        // this, so a rig must stay where it was built and not be copied or moved.
        steps.adlc7a = [this] { return !link.read(reg::kUnitStatus, 3 * 5); };
        steps.get888 = [this] { link.read(reg::kBalanceBlock, reg::kBalanceBlockItems); };
    }
    // Members are built in the order declared: link and cycle are handed tables, steps and
    // yielder, so these have to stand above them.
    MachineTables tables;
    MachineSteps steps;
    EventLoopYielder yielder;
    PlcLink link;
    MachineCycle cycle;
};

// Sums both directions of the exchanges logged from index exchangesBefore on, which leaves out a
// warm-up tick. The division is whole: 3850 characters over 40 ticks give 96. Zero ticks give 0.
long charactersPerTick(const PlcSimulator& plc, size_t exchangesBefore, long ticks) {
    long chars = 0;
    const auto& log = plc.exchanges();
    for (size_t i = exchangesBefore; i < log.size(); ++i) chars += log[i].request.size() + log[i].reply.size();
    return ticks ? chars / ticks : 0;
}

void reportWire(benchmark::State& state, long charsPerTick, double seconds) {
    // The wire carries 19200 / 10 = 1920 characters a second. At 96 characters a tick that allows
    // 20 ticks a second, so a measured 15 is reported as 75 percent.
    const double wireTicksPerSecond = 19200.0 / 10.0 / double(charsPerTick);
    const double ticksPerSecond = double(state.iterations()) / seconds;
    state.counters["chars_per_tick"] = double(charsPerTick);
    state.counters["ticks_per_s"] = ticksPerSecond;
    state.counters["wire_limit_per_s"] = wireTicksPerSecond;
    state.counters["of_wire_limit_pct"] = 100.0 * ticksPerSecond / wireTicksPerSecond;
}

void BM_TickInstant(benchmark::State& state) {
    PlcSimulator plc;
    // The log is not read in this run, so it can be kept short; the paced runs add up their log
    // and set no limit.
    plc.setLogLimit(64);
    SteadyTimebase time;
    SystemClock clock;
    InProcessSerialPort port(plc, time);
    port.open(1);
    TickRig rig(port, clock, time);
    const double cpu0 = threadCpuNs();
    for (auto _ : state) rig.cycle.Timer1_Timer();
    const double cpuPerTick = (threadCpuNs() - cpu0) / double(state.iterations());
    state.counters["cpu_us_per_tick"] = cpuPerTick / 1e3;
    // 10e6 is 10 ms in nanoseconds: a tick of 50000 ns takes 0.5 percent of it.
    state.counters["of_10ms_budget_pct"] = 100.0 * cpuPerTick / 10e6;
    state.counters["failed"] = double(rig.link.failedExchanges());
}
BENCHMARK(BM_TickInstant);

void BM_TickPacedInProcess(benchmark::State& state) {
    PlcSimulator plc;
    plc.setCharTimeNs(PlcSimulator::kCharNs19200_7E1);
    SteadyTimebase time;
    SystemClock clock;
    InProcessSerialPort port(plc, time);
    port.open(1);
    TickRig rig(port, clock, time);
    rig.cycle.Timer1_Timer();  // the first tick sends no mailboxes here, but settles the line
    // Taken after the settling tick, so that its exchanges stay out of the average just as its
    // time stays out of t0.
    const size_t before = plc.exchanges().size();
    const qint64 t0 = time.nowNs();
    for (auto _ : state) rig.cycle.Timer1_Timer();
    const double seconds = double(time.nowNs() - t0) / 1e9;
    reportWire(state, charactersPerTick(plc, before, long(state.iterations())), seconds);
    state.counters["failed"] = double(rig.link.failedExchanges());
}
// A paced tick spends its time waiting for characters, so real time is what counts here; the fixed
// 40 iterations bound the run.
BENCHMARK(BM_TickPacedInProcess)->Iterations(40)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TickPacedPty(benchmark::State& state) {
    PlcSimulator plc;
    plc.setCharTimeNs(PlcSimulator::kCharNs19200_7E1);
    PtySimServer server(plc);
    QString why;
    if (!server.open(&why)) {
        state.SkipWithError(qPrintable(why));
        return;
    }
    Config config;
    // The simulator's terminal becomes COM1 in the configuration, which is how open(1) below finds
    // it.
    config.setValue(QStringLiteral("serial/COM1"), server.devicePath());
    server.start();
    QtSerialPort port(config);
    if (!port.open(1, &why)) {
        state.SkipWithError(qPrintable(why));
        return;
    }
    SteadyTimebase time;
    SystemClock clock;
    TickRig rig(port, clock, time);
    rig.cycle.Timer1_Timer();
    // While the server runs, the simulator is reached only through withSimulator; the log is read
    // from plc directly only after server.stop().
    const size_t before = server.withSimulator([](PlcSimulator& p) { return p.exchanges().size(); });
    const qint64 t0 = time.nowNs();
    const double cpu0 = threadCpuNs();
    for (auto _ : state) rig.cycle.Timer1_Timer();
    // The elapsed time is taken before the server is stopped, so that stopping it does not lower
    // the tick rate.
    const double seconds = double(time.nowNs() - t0) / 1e9;
    const double cpuPerTick = (threadCpuNs() - cpu0) / double(state.iterations());
    server.stop();
    reportWire(state, charactersPerTick(plc, before, long(state.iterations())), seconds);
    state.counters["cpu_us_per_tick"] = cpuPerTick / 1e3;
    state.counters["failed"] = double(rig.link.failedExchanges());
}
BENCHMARK(BM_TickPacedPty)->Iterations(40)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qv::bench::useProgramTimeZone();
    QCoreApplication app(argc, argv);  // the serial device's notifiers want one
    return qv::bench::runBenchmarks(argc, argv);
}
