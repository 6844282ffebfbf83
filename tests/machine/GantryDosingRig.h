#pragma once

#include "machine/MotionPlug.h"
#include "machine/SequencePlug.h"
#include "platform/forms/OperatorAlert.h"
#include "sim/GantryModel.h"
#include "sim/UnitModel.h"
#include "tests/machine/DosingRig.h"
#include "tests/machine/SimLayout.h"

#include <memory>
#include <string>

namespace qv::test {

// The whole controller (unit motion, sequences, balances and dosing) on the
// simulated machine of `profile`: units alike, the simulator's layout taught,
// the gantry carrying bottles whose weight the head balances read. The
// gantry starts at X 500, Y 2500 with the hands at travel height.
struct GantryDosingRig {
    static constexpr float kTravelHeight = 1500, kMaxTravel = 20000;

    GantryDosingRig(const DataRoot& root, MachineProfile profile)
        : rig(root), units(std::make_shared<UnitModel>(profile)), gantry(rig.plc, units, rig.sim.liquid) {
        rig.plc.addModel(units);
        // The controller wrote D310 = 1 at its load, before these units were there.
        units->onWrite(rig.plc, reg::kHandHandshake, {1});
        auto& t = rig.t;
        const bool six = profile == MachineProfile::SixUnits;
        t.optionString = six ? "6666666666" : "0111111110";
        t.handsMode = six ? 1 : 0;
        t.unitCount = six ? 6 : 5;
        configureSimUnits(t, *units, kMaxTravel);
        units->setHandBands(2000, 2000);
        t.gantrySequence[5] = kTravelHeight;
        t.gantrySequence[6] = -400;
        t.gantrySequence[7] = -300;
        t.yThreshold = 2000;
        motion = attachMotion(rig.qv, t, rig.clock, rig.time, rig.yielder, alert, [](int16_t) { return QString(); });
        sequences = attachSequences(rig.qv, t, motion->units, rig.clock, alert, rig.settings,
                                    [this](MachineTables&) { ++reloads; });
        gantry.setApproach(300);
        gantry.setSecondHandOffset(-400);
        gantry.setHandUnits(5, six ? 6 : 5);
        for (int u = 3; u <= t.unitCount; ++u) gantry.setTravel(u, kMaxTravel);
        teachSimulatorLayout(t, [this](int p, double x, double y) { gantry.setPlace(p, x, y); });
        for (auto [u, at] : {std::pair{3, 2500.0f}, {4, 500.0f}, {5, kTravelHeight}, {6, kTravelHeight}}) {
            if (u > t.unitCount) continue;
            t.unitCell(u, unit::kPosition) = at;
            t.unitCell(u, unit::kTarget) = at;
            units->setPosition(u, at);
        }
    }

    // No unit moving and no gantry or swap sequence running.
    bool idle() {
        for (int u = 3; u <= rig.t.unitCount; ++u)
            if (rig.t.unitCell(u, unit::kState) != 0) return false;
        return rig.t.gantrySequence[1] == 0 && rig.t.swapSequence[1] == 0;
    }
    std::string violations() const {
        std::string s;
        for (const auto& v : rig.plc.violations()) s += v.toStdString() + "\n";
        return s;
    }

    DosingRig rig;
    std::shared_ptr<UnitModel> units;
    GantryModel gantry;
    RecordingAlert alert;
    std::unique_ptr<UnitsAndHands> motion;
    std::unique_ptr<GantrySequences> sequences;
    int reloads = 0;
};

}  // namespace qv::test
