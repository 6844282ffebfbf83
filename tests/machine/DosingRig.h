#pragma once

#include "machine/BalancesAndDosing.h"
#include "machine/QV09PLC.h"
#include "plc/RegisterMap.h"
#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "platform/Yield.h"
#include "platform/serial/InProcessSerialPort.h"
#include "platform/serial/Timebase.h"
#include "sim/DosingModels.h"
#include "sim/PlcSimulator.h"
#include "store/MachineTables.h"
#include "store/SettingsDatabase.h"

#include <QDateTime>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv::test {

// The machine controller with its balance reader and dosing controller, on
// the simulated machine (balances, valves, liquid) and a fake clock. Every
// head has a full bottle whose calibration matches its flow and an empty cup.
// Nothing here takes real time. Free of the test framework, so that the
// benchmarks use it too.
struct DosingRig {
    static constexpr float kFlow = 5.8f;  // g/s, the default calibration

    struct Options {
        uint64_t seed = 1;
        QDateTime start = QDateTime(QDate(2026, 3, 14), QTime(9, 0, 0));
        bool machine = true;  // false: no balance and liquid models, the test sets the registers
    };

    explicit DosingRig(const DataRoot& root) : DosingRig(root, Options{}) {}
    DosingRig(const DataRoot& root, const Options& options) : clock(options.start), settings(root) {
        if (options.machine) {
            sim = addDosingModels(plc, options.seed);
            for (int h = 1; h <= 4; ++h) {
                SimBottle b;
                b.number = h;
                sim.liquid->placeBottle(h, b);
                sim.liquid->placeCup(h, SimCup{h, 60.0, 0.0});
            }
        }
        parts = attachBalancesAndDosing(qv, t, clock);
        qv.Form_Load();
        runFor(3.0);  // the balances take their first samples and settle
    }

    // The settings a loaded machine would have, as the loader leaves them.
    void configure() {
        t.firstBalance = 1;
        t.lastBalance = 4;
        t.plcWriteMailbox.fill(-1);
        t.plcAuxMailbox.fill(-1);
        for (int c : {1, 4, 7}) t.plcTripleRequests[c] = -1;
        for (int b = 1; b <= 6; ++b) {
            t.balanceCell(b, balance::kCalibration) = 1.0f;
            t.balanceCell(b, balance::kTolerance) = 0.02f;
            t.balanceCell(b, balance::kInterval) = 0.75f;
            resetBalanceReadings(t, b);
        }
        for (int v = 1; v <= 13; ++v) {
            t.valveCalibration[(v - 1) * 6 + 1] = 10;
            t.valveCalibration[(v - 1) * 6 + 2] = 58;
            // The open times that give 0.00 g and 0.02 g (with the bottle's 0.01 g drip).
            t.valveCalibration[(v - 1) * 6 + 3] = 0.03f;
            t.valveCalibration[(v - 1) * 6 + 4] = 0.03f + 0.01f / kFlow;
            t.valveCalibration[(v - 1) * 6 + 5] = 1.0f;
        }
        for (int p = 1; p <= 190; ++p) {
            t.bottleCalSeconds[p] = 10;
            t.bottleCalGrams[p] = 58.0f;
        }
    }

    // Wire timing of the real line (19200 baud, 7E1): each exchange takes its time.
    void paceWire() { plc.setCharTimeNs(PlcSimulator::kCharNs19200_7E1); }

    void tick(int ms = 10) {
        clock.advanceMs(ms);
        qv.Timer1_Timer();
    }
    void runFor(double seconds) {
        const qint64 end = clock.now().toMSecsSinceEpoch() + qint64(seconds * 1000);
        while (clock.now().toMSecsSinceEpoch() < end) tick();
    }
    // Ticks until `done` holds or `maxSeconds` have passed; true when done.
    bool runUntil(const std::function<bool()>& done, double maxSeconds, const std::function<void()>& eachTick = {}) {
        const qint64 end = clock.now().toMSecsSinceEpoch() + qint64(maxSeconds * 1000);
        while (clock.now().toMSecsSinceEpoch() < end) {
            if (done()) return true;
            tick();
            if (eachTick) eachTick();
        }
        return done();
    }

    float& R(int ch, int k) { return t.doseCell(ch, k); }
    float reading(int b) { return t.balanceCell(b, balance::kReading); }
    float status(int b) { return t.balanceCell(b, balance::kStatus); }
    bool dosing(int ch) { return R(ch, dose::kFlag) > 0; }
    float now() const { return clock.secondsSinceMidnight(); }

    // A dose request as the station sequencer posts it: the channel's
    // readings reset, then the whole row in one go.
    void request(int ch, float target, float tolerance = 0.015f, float timeLimit = 60,
                 std::optional<float> bottle = {}, std::optional<float> valve = {}) {
        resetBalanceReadings(t, ch);
        R(ch, dose::kFlag) = 1;
        R(ch, dose::kReadingBeforeShot) = reading(ch);
        R(ch, dose::kValve) = valve ? *valve : float(LiquidModel::headValve(ch));
        R(ch, dose::kTimeLimit) = timeLimit;
        R(ch, dose::kResult) = code::kPending;
        R(ch, dose::kTarget) = target;
        R(ch, dose::kTolerance) = tolerance;
        R(ch, dose::kStartTime) = now();
        R(ch, dose::kShots) = 0;
        R(ch, dose::kBottle) = bottle ? *bottle : float(ch);
        R(ch, dose::kBalance) = float(ch);
        R(ch, dose::kStartReading) = reading(ch);
        R(ch, dose::kDispensed) = 0;
    }
    // Runs the dose of channel ch to its end; false when it is still running.
    bool finish(int ch, double maxSeconds = 300, const std::function<void()>& eachTick = {}) {
        return runUntil([&] { return !dosing(ch); }, maxSeconds, eachTick);
    }

    // On-times the PLC received for a timed output, from exchange `since` on.
    std::vector<int32_t> onTimesSent(int output, size_t since = 0) const {
        std::vector<int32_t> v;
        for (const auto& w : plc.writesSince(since))
            if (w.firstRegister == reg::outputOnTime(output)) v.insert(v.end(), w.values.begin(), w.values.end());
        return v;
    }
    size_t exchangeCount() const { return plc.exchanges().size(); }

    // Grams in the cup under head h.
    double cupGrams(int h) const { return sim.liquid->cupUnder(h) ? sim.liquid->cupUnder(h)->liquidGrams : 0.0; }

    FakeClock clock;
    FakeTimebase time{clock};
    PlcSimulator plc;
    InProcessSerialPort port{plc, time};
    ScriptedYielder yielder;
    SettingsDatabase settings;
    MachineTables t;
    SimDosing sim;
    QV09PLC qv{t, settings, port, clock, yielder, time, [this] { configure(); }};
    std::unique_ptr<BalancesAndDosing> parts;
};

}  // namespace qv::test
