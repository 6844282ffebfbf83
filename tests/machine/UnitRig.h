#pragma once

#include "machine/HandsCoordination.h"
#include "machine/MachineCycle.h"
#include "machine/MachineSteps.h"
#include "machine/MotionPlug.h"
#include "plc/RegisterMap.h"
#include "machine/UnitMotion.h"
#include "platform/forms/OperatorAlert.h"
#include "sim/UnitModel.h"
#include "store/MachineTables.h"
#include "tests/machine/SimRig.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv::test {

// The machine cycle with the unit poll, reference runs and hands
// coordination plugged in, against the simulator's units on a fake clock.
// Every unit is configured alike (ramp 2 s, top speed 3000, start speed 500,
// maximum travel 20000) and stands homed at 0; the hands' travel height is
// 1500 (gantrySequence cell 5).
struct UnitRig {
    static constexpr float kTravelHeight = 1500;
    static constexpr float kMaxTravel = 20000;
    static constexpr size_t kWholeRun = size_t(1) << 22;

    explicit UnitRig(MachineProfile profile) : units(std::make_shared<UnitModel>(profile)) {
        rig.plc.addModel(units);
        rig.plc.setLogLimit(kWholeRun);  // the tests read the whole log of their run
        rig.openLine();
        switch (profile) {
        case MachineProfile::ReferenceBuild: t.optionString = "0111111110"; break;
        case MachineProfile::FiveUnits: t.optionString = "0000000000"; break;
        case MachineProfile::FiveUnitsAlternative: t.optionString = "1111111111"; break;
        case MachineProfile::SixUnits: t.optionString = "6666666666"; break;
        }
        t.handsMode = profile == MachineProfile::ReferenceBuild ? 0 : 1;
        t.unitCount = profile == MachineProfile::SixUnits ? 6 : 5;
        for (int u = 1; u <= 6; ++u) {
            t.unitCell(u, unit::kRamp) = 2;
            t.unitCell(u, unit::kTopSpeed) = 3000;
            t.unitCell(u, unit::kStartSpeed) = 500;
            t.unitCell(u, unit::kMaxTravel) = kMaxTravel;
            t.unitCell(u, unit::kLastTravelled) = -999;
            units->setEnds(u, u >= 5 ? -3000 : -300, kMaxTravel + 1000);
        }
        t.gantrySequence[5] = kTravelHeight;
        t.yThreshold = 2000;
        t.plcWriteMailbox.fill(-1);
        t.plcAuxMailbox.fill(-1);
        for (int c : {1, 4, 7}) t.plcTripleRequests[c] = -1;
        t.plcStatusD310 = 1;
        rig.plc.setItem(reg::kHandHandshake, 1);
        units->onWrite(rig.plc, reg::kHandHandshake, {1});
        plugMotion(steps, motion, hands);
        steps.to5555as = [this](int32_t) { ++gantryCalls; };
    }

    // Unit u homed and standing at `position` (controller and machine agree).
    void place(int u, float position) {
        t.unitCell(u, unit::kPosition) = position;
        t.unitCell(u, unit::kTarget) = position;
        units->setCount(u, position);
    }

    void tick() { cycle.Timer1_Timer(); }
    // Ticks every 10 ms until `done` holds; false when it did not within `seconds`.
    bool runUntil(const std::function<bool()>& done, double seconds = 60) {
        const qint64 end = rig.nowMs() + qint64(seconds * 1000);
        while (rig.nowMs() < end) {
            if (done()) return true;
            rig.clock.advanceMs(10);
            tick();
        }
        return done();
    }
    void runFor(double seconds) {
        runUntil([] { return false; }, seconds);
    }
    bool idle(int u) { return t.unitCell(u, unit::kState) == 0 && t.unitCell(u, unit::kBusy) == 0; }

    // Move blocks written to unit u since exchange `from`.
    std::vector<std::vector<int32_t>> blocks(int u, size_t from = 0) const {
        std::vector<std::vector<int32_t>> b;
        for (const auto& w : rig.plc.writesSince(from))
            if (w.firstRegister == reg::unitMoveBlock(u)) b.push_back(w.values);
        return b;
    }
    std::vector<int32_t> writtenTo(int reg, size_t from = 0) const {
        std::vector<int32_t> v;
        for (const auto& w : rig.plc.writesSince(from))
            if (w.firstRegister == reg) v.push_back(w.values.at(0));
        return v;
    }
    size_t mark() const { return rig.plc.exchanges().size(); }
    // True when a move block other than four zeros went to any unit since `from`.
    bool movedSince(size_t from) const {
        for (const auto& w : rig.plc.writesSince(from))
            for (int u = 1; u <= 6; ++u)
                if (w.firstRegister == reg::unitMoveBlock(u) &&
                    std::any_of(w.values.begin(), w.values.end(), [](int32_t v) { return v != 0; }))
                    return true;
        return false;
    }
    // At the first yield at which `when` holds, another handler stops the
    // machine; stopMark is the exchange count at that moment.
    void stopAtYield(std::function<bool()> when) {
        stopWhen_ = std::move(when);
        watchForStop();
    }
    size_t stopMark = 0;

    SimRig rig;
    std::shared_ptr<UnitModel> units;
    MachineTables t;
    RecordingAlert alert;
    UnitMotion motion{t, rig.link, rig.clock, rig.time, rig.yielder, alert, [](int16_t n) {
                          return n == 531 ? QStringLiteral("Reference run makes no progress, unit") : QString();
                      }};
    HandsCoordination hands{t, rig.link, rig.clock, rig.time, rig.yielder, alert};
    MachineSteps steps;
    MachineCycle cycle{t, rig.link, rig.clock, rig.yielder, steps};
    int gantryCalls = 0;

private:
    void watchForStop() {
        rig.yielder.schedule([this] {
            if (!stopWhen_) return;
            if (!stopWhen_()) return watchForStop();
            t.machineStopped = 1;
            stopMark = mark();
            stopWhen_ = nullptr;
        });
    }
    std::function<bool()> stopWhen_;
};

inline std::string blocksText(const std::vector<std::vector<int32_t>>& blocks) {
    std::string s;
    for (const auto& b : blocks) {
        s += "{";
        for (size_t i = 0; i < b.size(); ++i) {
            if (i) s += ',';
            s += std::to_string(b[i]);
        }
        s += "}";
    }
    return s;
}

}  // namespace qv::test
