// Dosing accuracy on the simulated machine: for targets from 0.05 g to 200 g
// and flows from slow to fast, each case doses a run of requests through the
// real machine cycle (paced at 19200 baud, 7E1) on a fake clock, with a noisy,
// settling balance and a valve with dead time and drip. Per case: the share of
// doses within the system's tolerance (not more than 0.024 g or 0.3333 % off),
// by the balance and by what the cup really holds, the mean number of shots,
// and the dose time against its physical floor.

#include "bench/BenchMain.h"
#include "tests/machine/DosingRig.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace qv;
using test::DosingRig;

const std::vector<double> kTargets = {0.05, 0.2, 1, 5, 20, 50, 200};
const std::vector<double> kFlows = {0.5, 2, 5.8, 15};  // g/s
const std::vector<double> kNoises = {0.002, 0.005};     // g, one display update: a quiet and a busy bench
constexpr double kDeadTime = 0.03;      // s
constexpr double kDrip = 0.01;          // g
constexpr float kTolerance = 0.015f;    // metering tolerance 0.01 + 0.005
constexpr float kTimeLimit = 200;       // the longest the settings allow
constexpr float kInterval = 0.75f;      // balance sample interval
constexpr int kDosesPerCase = 20;

bool withinSystemTolerance(float target, float dispensed) {
    const float deviation = std::fabs(target - dispensed);
    const float percent = deviation / target * 100.0f;
    return !(deviation > 0.024f && percent > 0.3333f);
}

// The least time a dose can take: three samples before the first shot, and
// per shot its open time (with the dead time) followed by the output's margin
// and three fresh samples, but never less than the 4 s before a judgement.
// The shots are the fewest the plan allows: 85 % then the rest (one shot when
// the rest is within tolerance), none longer than 30 s.
double physicalFloor(double target, double flow) {
    std::vector<double> amounts;
    const double first = 0.85 * target;
    if (0.15 * target <= kTolerance)
        amounts = {target};
    else
        amounts = {first, target - first};
    double t = 2 * kInterval;
    for (double a : amounts) {
        double open = a / flow;
        while (open > 0) {
            const double o = std::min(open, 30.0 - kDeadTime);
            t += std::max(4.0, o + kDeadTime + 0.3 + 2 * kInterval);
            open -= o;
        }
    }
    return t;
}

struct CaseResult {
    double target = 0, flow = 0, noise = 0;
    int doses = 0, withinBooked = 0, withinCup = 0, shots = 0;
    double seconds = 0, floor = 0, worstCup = 0;
    std::map<int, int> results;
};
std::vector<CaseResult> table;

void BM_DosingAccuracy(benchmark::State& state) {
    const double target = kTargets[size_t(state.range(0))];
    const double flow = kFlows[size_t(state.range(1))];
    const double noise = kNoises[size_t(state.range(2))];
    QTemporaryDir dir;
    DataRoot root(dir.path());
    DosingRig::Options options;
    options.seed = uint64_t(1000 * state.range(0) + 10 * state.range(1) + state.range(2) + 1);
    DosingRig m(root, options);
    m.paceWire();
    m.plc.setLogLimit(256);
    m.sim.balances->setNoise(1, noise);
    m.t.bottleCalSeconds[1] = 10;
    m.t.bottleCalGrams[1] = float(flow * 10);
    m.t.valveCalibration[3] = float(kDeadTime);
    // What the valve calibration finds: the open times that give 0.00 g and 0.02 g.
    m.t.valveCalibration[4] = float(std::min(0.06, kDeadTime + std::max(0.0, 0.02 - kDrip) / flow));

    CaseResult r;
    r.target = target;
    r.flow = flow;
    r.noise = noise;
    r.floor = physicalFloor(target, flow);
    for (auto _ : state) {
        SimBottle b;
        b.number = 1;
        b.contentGrams = 2 * target + 200;
        b.flowGramsPerSecond = flow;
        b.deadTimeSeconds = kDeadTime;
        b.dripGrams = kDrip;
        m.sim.liquid->placeBottle(1, b);
        m.sim.liquid->placeCup(1, SimCup{r.doses + 1, 60, 0});
        m.runFor(3);

        const qint64 t0 = m.clock.now().toMSecsSinceEpoch();
        m.request(1, float(target), kTolerance, kTimeLimit);
        if (!m.finish(1, 600)) {
            state.SkipWithError("dose did not end");
            return;
        }
        const double seconds = double(m.clock.now().toMSecsSinceEpoch() - t0) / 1000.0;
        m.runFor(8);  // the drip reaches the cup
        const float booked = m.R(1, dose::kDispensed);
        const float inCup = float(m.cupGrams(1));

        ++r.doses;
        r.withinBooked += withinSystemTolerance(float(target), booked);
        r.withinCup += withinSystemTolerance(float(target), inCup);
        r.shots += int(m.R(1, dose::kShots));
        r.seconds += seconds;
        r.worstCup = std::max(r.worstCup, std::fabs(double(inCup) - target));
        ++r.results[int(m.R(1, dose::kResult))];
    }
    state.counters["within_booked_pct"] = 100.0 * r.withinBooked / r.doses;
    state.counters["within_cup_pct"] = 100.0 * r.withinCup / r.doses;
    state.counters["mean_shots"] = double(r.shots) / r.doses;
    state.counters["mean_time_s"] = r.seconds / r.doses;
    state.counters["floor_s"] = r.floor;
    state.counters["time_over_floor"] = r.seconds / r.doses / r.floor;
    state.counters["done_pct"] = 100.0 * r.results[10] / r.doses;
    table.push_back(r);
}
BENCHMARK(BM_DosingAccuracy)
    ->ArgsProduct({benchmark::CreateDenseRange(0, int(kTargets.size()) - 1, 1),
                   benchmark::CreateDenseRange(0, int(kFlows.size()) - 1, 1),
                   benchmark::CreateDenseRange(0, int(kNoises.size()) - 1, 1)})
    ->Iterations(kDosesPerCase)
    ->Unit(benchmark::kMillisecond);

void printTable() {
    std::printf("\nDosing accuracy, %d doses per case: dead time %.2f s, drip %.2f g, "
                "request tolerance %.3f g, time limit %.0f s\n",
                kDosesPerCase, kDeadTime, kDrip, double(kTolerance), double(kTimeLimit));
    std::printf("%6s %9s %6s | %8s %8s %9s | %6s | %8s %8s %6s | %s\n", "noise", "target g", "g/s", "in tol %",
                "cup ok %", "worst g", "shots", "time s", "floor s", "ratio", "results");
    std::vector<CaseResult> sorted = table;
    std::stable_sort(sorted.begin(), sorted.end(), [](const CaseResult& a, const CaseResult& b) { return a.noise < b.noise; });
    for (const CaseResult& r : sorted) {
        std::string results;
        for (auto [code, n] : r.results) results += std::to_string(code) + "x" + std::to_string(n) + " ";
        std::printf("%6.3f %9.2f %6.1f | %8.0f %8.0f %9.3f | %6.2f | %8.1f %8.1f %6.2f | %s\n", r.noise, r.target, r.flow,
                    100.0 * r.withinBooked / r.doses, 100.0 * r.withinCup / r.doses, r.worstCup,
                    double(r.shots) / r.doses, r.seconds / r.doses, r.floor, r.seconds / r.doses / r.floor,
                    results.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    qv::bench::useProgramTimeZone();
    QCoreApplication app(argc, argv);
    if (const int rc = qv::bench::runBenchmarks(argc, argv)) return rc;
    printTable();
    return 0;
}
