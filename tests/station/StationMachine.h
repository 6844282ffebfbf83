#pragma once

#include "machine/BalancesAndDosing.h"
#include "machine/MotionPlug.h"
#include "machine/QV09PLC.h"
#include "platform/Config.h"
#include "platform/DataRoot.h"
#include "platform/Launch.h"
#include "platform/Values.h"
#include "platform/forms/OperatorAlert.h"
#include "platform/forms/RecordingWindowManager.h"
#include "sim/DosingModels.h"
#include "sim/TurntableModel.h"
#include "sim/UnitModel.h"
#include "station/HiddenController.h"
#include "station/QV09E.h"
#include "station/SlotArchiving.h"
#include "station/StationSequencer.h"
#include "store/MachineTables.h"
#include "store/SettingsRecordMap.h"
#include "store/Store.h"
#include "tests/machine/SimRig.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace qv::test {

// The main screen with the real machine controller (unit motion, balances,
// dosing) on the simulated machine, on a fresh data root and a fake clock:
// turntables with 16 cups each, four heads, the water valves. The station
// sequencers run for real. The job table's refresh is the real one or a
// small stand-in that hands finished slots on (for tests that fill the rows
// themselves). Geometry: turntable s at count 100 m holds cup place m under
// its first head, m - 4 under its second, m - 8 under the water nozzle;
// settings files 55 and 88 are written to match. Flow 5.8 g/s through every
// valve. Free of the test framework, so that the benchmarks use it too.
struct StationMachine {
    QTemporaryDir dir;
    DataRoot root{dir.path()};
    SimRig rig;
    Config config;
    Store store{root, rig.clock, config};
    MachineTables tables;
    QV09PLC plc{tables, store.settings, rig.port, rig.clock, rig.yielder, rig.time, [this] { store.loadMachineSettings(tables); }};
    PlcController controller{plc};
    RecordingLauncher launcher;
    RecordingWindowManager wm;
    std::unique_ptr<QV09E> screen;


    static constexpr float kFlow = 5.8f;
    static constexpr float kTolerance = 0.02f;

    StationMachine() {
        rig.plc.addModel(units);
        sim = addDosingModels(rig.plc, 7);
        table = std::make_shared<TurntableModel>(units, sim.liquid);
        rig.plc.addModel(table);
        motion = attachMotion(plc, tables, rig.clock, rig.time, rig.yielder, alert, [](int16_t) { return QString(); });
        dosing = attachBalancesAndDosing(plc, tables, rig.clock);
        general(settings::general::kOptionString, "0111111110");
        for (int u = 1; u <= 6; ++u) units->setEnds(u, -300, 21000);
        // Off their reference switch, so that start-up's reference runs find it.
        units->setPosition(1, 50);
        units->setPosition(2, 50);
        for (int k = 1; k <= 32; ++k) table->setCup(k, SimCup{k, 60.0, 0.0});
        writeGeometry();
    }

    // Starts the screen and gives the machine the values its settings would.
    QV09E& startStation() {
        screen = std::make_unique<QV09E>(wm, MainScreenServices{tables, store, rig.clock, rig.yielder, launcher, controller});
        screen->show();
        QV09E& e = *screen;
        for (int u = 1; u <= 6; ++u) {
            tables.unitCell(u, unit::kRamp) = 0.5f;
            tables.unitCell(u, unit::kTopSpeed) = 3000;
            tables.unitCell(u, unit::kStartSpeed) = 500;
            tables.unitCell(u, unit::kMaxTravel) = 20000;
            tables.unitCell(u, unit::kForwardCorrection) = 0;
        }
        for (int b = 1; b <= 6; ++b) {
            tables.balanceCell(b, balance::kCalibration) = 1.0f;
            tables.balanceCell(b, balance::kTolerance) = 0.02f;
            tables.balanceCell(b, balance::kInterval) = 0.75f;
            resetBalanceReadings(tables, b);
        }
        for (int v = 1; v <= 13; ++v) {
            tables.valveCalibration[(v - 1) * 6 + 1] = 10;
            tables.valveCalibration[(v - 1) * 6 + 2] = 58;
            tables.valveCalibration[(v - 1) * 6 + 3] = 0.03f;
            tables.valveCalibration[(v - 1) * 6 + 4] = 0.03f + 0.01f / kFlow;
            tables.valveCalibration[(v - 1) * 6 + 5] = 1.0f;
        }
        // The simulated water valves pour at the flow the program times them by.
        for (int s = 1; s <= 2; ++s)
            table->setWaterFlow(s, double(tables.valveCalibration[(8 + s - 1) * 6 + 2]) / tables.valveCalibration[(8 + s - 1) * 6 + 1]);
        for (int p = 1; p <= 190; ++p) {
            tables.bottleCalSeconds[p] = 10;
            tables.bottleCalGrams[p] = 58.0f;
        }
        tables.meteringTolerance = kTolerance;
        e.state.dosingTimeLimit = 120;
        e.state.flushCup[1] = 16;
        e.state.flushCup[2] = 16;
        e.state.supervisorState[4] = 0;  // the supervisor's pause, which start-up sets
        tables.alarmRequest[1] = 0;
        if (!realJobTable) e.sequencerServices.PRINT2 = [this](int16_t& f, int16_t& l) { refresh(f, l); };
        e.setSlotArchiving(archive);
        runFor(8);  // start-up homing, balances settle
        return e;
    }

    // Settings files 55 (turntable steps per cup under head 1, head 2, the
    // nozzle) and 88 (cups under the other head and the nozzle).
    void writeGeometry() {
        using P = TurntableModel::Place;
        for (int s = 1; s <= 2; ++s)
            for (int k = 1; k <= 16; ++k) {
                const int base = (s - 1) * 80;
                steps(int16_t(base + k), table->stepsFor(k, P::FirstHead));
                steps(int16_t(base + 16 + k), table->stepsFor(k, P::SecondHead));
                steps(int16_t(base + 64 + k), table->stepsFor(k, P::Nozzle));
                const double under1 = table->stepsFor(k, P::FirstHead), under2 = table->stepsFor(k, P::SecondHead);
                const int o = (s - 1) * 64;
                cup(int16_t(o + k), table->slotAt(under1, P::SecondHead));
                cup(int16_t(o + k + 16), table->slotAt(under1, P::Nozzle));
                cup(int16_t(o + k + 32), table->slotAt(under2, P::FirstHead));
                cup(int16_t(o + k + 48), table->slotAt(under2, P::Nozzle));
            }
    }
    void steps(int16_t rec, double v) {
        setting(55, rec, QByteArray::number(qint64(v)).leftJustified(6, ' ').constData());
    }
    void cup(int16_t rec, int v) { setting(88, rec, QByteArray::number(v).rightJustified(3, ' ').constData()); }

    // A bottle on a head, in the machine and in the channel cells; its last
    // use stamped now, so it gets no idle flush.
    void putBottle(int head, int bottle, double grams = 500) {
        SimBottle b;
        b.number = bottle;
        b.contentGrams = grams;
        sim.liquid->placeBottle(head, b);
        screen->state.channelBottle[head] = int16_t(bottle);
        screen->Text1[head - 1].setText(QString::number(bottle));
        screen->state.channelWeights[head] = float(grams);
        screen->state.channelWeights[head + 4] = 0;
        stampUse(bottle, rig.clock.parts().day, rig.clock.secondsSinceMidnight());
    }
    void takeBottle(int head) {
        sim.liquid->takeBottle(head);
        screen->state.channelBottle[head] = 0;
        screen->Text1[head - 1].setText(QString());
    }
    void stampUse(int bottle, int day, float seconds) {
        QByteArray rec = QByteArray(13, ' ') + formatPicture(double(day), "00") + formatPicture(double(seconds), "00000");
        setting(56, int16_t(bottle), rec.constData());
    }
    double bottleContent(int head) const {
        const SimBottle* b = sim.liquid->bottleOn(head);
        return b ? b->contentGrams : 0;
    }

    // A line of cup slot `slot` (1..32), as loading leaves it.
    void line(int slot, int n, int bottle, float grams, int kind, const char* code = "DYE") {
        StationState& st = screen->state;
        const int r = StationState::lineRow(slot, n);
        st.slotLineBottle[r] = int16_t(bottle);
        st.slotLineTarget[r] = grams;
        st.slotLineDispensed[r] = 0;
        st.slotLineCode[r] = QString::fromLatin1(code);
        st.slotLineKind[r] = int16_t(kind);
    }
    void queue(int slot, float water, int16_t record = 100) {
        StationState& st = screen->state;
        st.queueSlotPosition[slot] = record;
        st.queueSlotTime[slot] = rig.clock.secondsSinceMidnight();
        st.slotWaterTarget[slot] = water;
        st.slotWaterDosed[slot] = 0;
    }
    // The run cells as the start command sets them.
    void startRun(int s, int first, int last) {
        StationState& st = screen->state;
        const int b = (s - 1) * 20;
        st.stationRunState[b + 15] = float(first);
        st.stationRunState[b + 16] = float(last);
        st.stationDoseIssued[s] = 0;
        screen->stationRunStart[s] = 0;
        for (int c = (s - 1) * 2 + 1; c <= (s - 1) * 2 + 2; ++c) st.channelWaterSlot[c] = 0;
        st.stationRunState[b + 1] = 1;
        screen->Command1[s == 1 ? 1 : 4].setEnabled(false);
        screen->Command1[s == 1 ? 2 : 5].setEnabled(true);
    }
    float state(int s) const { return screen->state.stationRunState[(s - 1) * 20 + 1]; }

    // Stand-in of the job table's refresh: a slot with no pending line and
    // its water given is handed on and emptied.
    void refresh(int16_t& first, int16_t& last) {
        StationState& st = screen->state;
        if (st.queueOrder[0] == 1 || first == 0 || last == 0) {
            first = 1;
            last = 32;
        }
        for (int slot = first; slot <= last; ++slot) {
            if (st.queueSlotPosition[slot] <= 0) continue;
            bool pending = st.slotWaterTarget[slot] - st.slotWaterDosed[slot] > 1.0f;
            for (int n = 1; n <= 15; ++n) {
                const int r = StationState::lineRow(slot, n);
                const float target = st.slotLineTarget[r], left = target - st.slotLineDispensed[r];
                pending = pending || (target > st.minimumLineAmount && left / target * 100 > 0.3f && left > st.minimumLineAmount);
            }
            if (pending) continue;
            archived.push_back(slot);
            st.queueSlotPosition[slot] = 0;
            st.queueSlotTime[slot] = 0;
        }
    }

    // Both 10 ms loops: the machine cycle, then the main loop (and the head
    // stop timer while it runs).
    void step10() {
        rig.clock.advanceMs(10);
        plc.Timer1_Timer();
        if (beforeMainLoop) beforeMainLoop();
        screen->Timer1.fire();
        screen->Timer5.fire();
        if (eachTick) eachTick();
    }
    void runFor(double seconds) {
        const qint64 end = rig.nowMs() + qint64(seconds * 1000);
        while (rig.nowMs() < end) step10();
    }
    bool runUntil(const std::function<bool()>& done, double seconds) {
        const qint64 end = rig.nowMs() + qint64(seconds * 1000);
        while (rig.nowMs() < end) {
            if (done()) return true;
            step10();
        }
        return done();
    }

    float dispensed(int slot, int n) const { return screen->state.slotLineDispensed[StationState::lineRow(slot, n)]; }
    float target(int slot, int n) const { return screen->state.slotLineTarget[StationState::lineRow(slot, n)]; }

    std::shared_ptr<UnitModel> units = std::make_shared<UnitModel>(MachineProfile::ReferenceBuild);
    SimDosing sim;
    std::shared_ptr<TurntableModel> table;
    RecordingAlert alert;
    std::unique_ptr<UnitsAndHands> motion;
    std::unique_ptr<BalancesAndDosing> dosing;
    std::vector<int> archived;
    // Archiving as a double that keeps what each slot's rows held when the
    // refresh handed it on (the rows are emptied after).
    struct SnapshotArchiving final : SlotArchiving {
        explicit SnapshotArchiving(StationMachine& r) : rig(r) {}
        ArchiveOutcome PUTBB32(int16_t recordNumber, int16_t slot) override {
            calls.emplace_back(recordNumber, slot);
            const StationState& st = rig.screen->state;
            for (int n = 1; n <= 15; ++n) dispensed[{slot, n}] = st.slotLineDispensed[StationState::lineRow(slot, n)];
            water[slot] = st.slotWaterDosed[slot];
            return {true, 0, QByteArray()};
        }
        StationMachine& rig;
        std::vector<std::pair<int16_t, int16_t>> calls;
        std::map<std::pair<int, int>, float> dispensed;
        std::map<int, float> water;
    };
    // The job table's refresh instead of the stand-in, with archiving recorded.
    bool realJobTable = false;
    SnapshotArchiving archive{*this};
    std::function<void()> eachTick;
    std::function<void()> beforeMainLoop;  // between the machine cycle and the main loop

    void general(int16_t record, const char* text) { store.settings.writeText(settings::kGeneralFile, record, text); }
    void setting(int16_t file, int16_t record, const char* text) { store.settings.writeText(file, record, text); }
    void writeBytes(const QString& systemPath, const QByteArray& bytes) const {
        QFile f(root.map(systemPath));
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    }

};

}  // namespace qv::test
