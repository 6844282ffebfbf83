// The station sequencers inside the 10 ms main loop: the CPU time of one
// main-loop tick while both stations dose (median and 99th percentile; the
// tick must leave the loop and the machine cycle their pace), and the
// simulated time a recipe of three lines and valve water takes against the
// sum of its physical floors (each dose's grams over its flow, the water over
// the valve's flow, and every turn of the turntable at top speed).
#include "bench/BenchMain.h"
#include "tests/station/StationMachine.h"

#include <QCoreApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>
#include <vector>

namespace {

using namespace qv;
using qv::bench::percentile;
using qv::bench::threadCpuNs;
using qv::test::StationMachine;

struct Machine : StationMachine {
    // Both stations with cups of long lines under both heads.
    void dosingEverywhere() {
        startStation();
        for (int s = 1; s <= 2; ++s) {
            const int o = (s - 1) * 16, h = (s - 1) * 2 + 1;
            queue(o + 3, 0);
            line(o + 3, 1, 20 + h, 400.0f, 1);
            queue(o + 15, 0);
            line(o + 15, 1, 21 + h, 400.0f, 1);
            putBottle(h, 20 + h, 2000);
            putBottle(h + 1, 21 + h, 2000);
            startRun(s, 3, 15);
        }
        runUntil([&] { return state(1) == 14 && state(2) == 14; }, 120);
    }
};

void BM_MainLoopTickBothStationsDosing(benchmark::State& state) {
    Machine m;
    m.dosingEverywhere();
    std::vector<double> samples;
    samples.reserve(size_t(state.max_iterations));
    for (auto _ : state) {
        m.rig.clock.advanceMs(10);
        m.plc.Timer1_Timer();
        const double t0 = threadCpuNs();
        m.screen->Timer1.fire();
        const double dt = threadCpuNs() - t0;
        state.SetIterationTime(dt / 1e9);
        samples.push_back(dt);
    }
    const bool dosing = m.tables.doseCell(1, dose::kFlag) > 0 && m.tables.doseCell(3, dose::kFlag) > 0;
    state.counters["median_us"] = percentile(samples, 0.5) / 1000.0;
    state.counters["p99_us"] = percentile(samples, 0.99) / 1000.0;
    state.counters["goal_median_us"] = 500;
    state.counters["both_dosing_at_end"] = dosing ? 1 : 0;
}
BENCHMARK(BM_MainLoopTickBothStationsDosing)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);

// The end-to-end recipe of station 1: a dye and an auxiliary on the two
// heads, a third line whose bottle replaces the auxiliary, and valve water.
void BM_RecipeAgainstItsFloors(benchmark::State& state) {
    for (auto _ : state) {
        Machine m;
        m.startStation();
        const float grams[] = {2.5f, 12.0f, 5.0f};
        const float water = 40;
        m.queue(3, water);
        m.line(3, 1, 21, grams[0], 1);
        m.line(3, 2, 22, grams[1], 2);
        m.line(3, 3, 23, grams[2], 1);
        m.putBottle(1, 21);
        m.putBottle(2, 22);
        double turnSteps = 0;
        int turns = 0;
        m.units->onEvent([&](const UnitModel::Event& e) {
            if (e.unit == 1 && e.kind == UnitModel::Event::Kind::Started) {
                turnSteps += e.distance;
                ++turns;
            }
        });
        bool swapped = false;
        m.eachTick = [&] {
            QV09E& e = *m.screen;
            if (!swapped && e.state.slotLineDispensed[StationState::lineRow(3, 2)] > 0 && m.state(1) == 2) {
                m.takeBottle(2);
                swapped = true;
            } else if (swapped && e.state.channelBottle[2] == 0 && e.state.channelSeenBottle[2] == 0) {
                m.putBottle(2, 23);
            }
        };
        const qint64 start = m.rig.nowMs();
        m.startRun(1, 1, 3);
        const bool ended = m.runUntil([&] { return m.state(1) == 0; }, 900);
        const double simSeconds = double(m.rig.nowMs() - start) / 1000.0;
        double floor = water / StationMachine::kFlow;
        for (float g : grams) floor += g / StationMachine::kFlow;
        // Reference runs move to the switch, not a full turn: counted by their steps too.
        floor += turnSteps / 3000.0;
        state.counters["sim_s"] = simSeconds;
        state.counters["floor_s"] = floor;
        state.counters["ratio"] = simSeconds / floor;
        state.counters["turns"] = turns;
        state.counters["ended"] = ended ? 1 : 0;
    }
}
BENCHMARK(BM_RecipeAgainstItsFloors)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qv::bench::useProgramTimeZone();
    QCoreApplication app(argc, argv);
    return qv::bench::runBenchmarks(argc, argv);
}
