#pragma once

#include "machine/SequencePlug.h"
#include "platform/DataRoot.h"
#include "sim/GantryModel.h"
#include "sim/LiquidModel.h"
#include "store/SettingsDatabase.h"
#include "tests/machine/SimLayout.h"
#include "tests/machine/UnitRig.h"

#include <QTemporaryDir>
#include <cmath>
#include <memory>
#include <vector>

namespace qv::test {

// The unit rig with the gantry, transfer and swap sequences plugged in and
// the simulator's gantry carrying bottles. Geometry (counts):
//   rack place p = 1..180: column (p - 1) / 10 at X 1000 + 600 col, row
//   (p - 1) % 10 at Y 3000 + 700 row; heads 181..184 at X 2000, 5000, 8000,
//   11000 and Y 1500; drain cup 185 and calibration cup 186 at Y 1500, X
//   14000 and 15000. Every place is 6000 deep for both hands; the travel
//   height is 1500 and a hand counts as up to 2000. The approach offset is
//   300 (cell 7 = -300) and the second hand stands 400 towards smaller X
//   (cell 6 = -400). The gantry starts at X 500, Y 2500 with the hands up;
//   coordinated hands have their home offset (setUpSimHands), so a hand at
//   travel height stands on its flag.
struct GantryRig : UnitRig {
    static constexpr float kApproach = 300, kSecondHand = -400, kDepth = 6000;

    explicit GantryRig(MachineProfile profile = MachineProfile::ReferenceBuild)
        : UnitRig(profile), root(dir.path()), settings(root),
          liquid(std::make_shared<LiquidModel>()),
          gantry(rig.plc, units, liquid),
          seq(t, motion, rig.link, rig.clock, alert, settings, [this](MachineTables&) { ++reloads; }) {
        plugSequences(steps, seq);
        units->setHandBands(2000, 2000);
        setUpSimHands(t, *units, kTravelHeight);
        t.gantrySequence[6] = kSecondHand;
        t.gantrySequence[7] = -kApproach;
        gantry.setApproach(kApproach);
        gantry.setSecondHandOffset(kSecondHand);
        gantry.setHandUnits(5, t.unitCount == 6 ? 6 : 5);
        for (int u = 3; u <= 6; ++u) gantry.setTravel(u, kMaxTravel);
        teachSimulatorLayout(t, [this](int p, double x, double y) { gantry.setPlace(p, x, y); });
        place(3, 2500);
        place(4, 500);
        place(5, kTravelHeight);
        if (t.unitCount == 6) place(6, kTravelHeight);
        for (int h = 1; h <= 4; ++h) liquid->setWeighsBottle(h, true);
    }

    static SimBottle bottle(int n) {
        SimBottle b;
        b.number = n;
        return b;
    }

    // Hand 1 (cells 11..16) and hand 2 (cells 21..26) from and to positions (0 = none).
    void fill(int source1, int dest1, int source2 = 0, int dest2 = 0) {
        auto& g = t.gantrySequence;
        auto put = [&](int cell, int p, bool second) {
            g[cell] = p ? float(t.positionX[p]) : 0;
            g[cell + 1] = p ? float(t.positionY[p]) : 0;
            g[cell + 2] = p ? float(second ? t.positionZ2[p] : t.positionZ1[p]) : 0;
        };
        put(11, source1, false);
        put(14, dest1, false);
        put(21, source2, true);
        put(24, dest2, true);
    }
    void start(float step, float endCode) {
        t.gantrySequence[4] = endCode;
        t.gantrySequence[1] = step;
    }

    // Ticks every 10 ms, noting the steps of the sequences as each tick leaves them, until `done`.
    bool run(const std::function<bool()>& done, double seconds = 120) {
        const qint64 end = rig.nowMs() + qint64(seconds * 1000);
        note();
        while (rig.nowMs() < end) {
            if (done()) return true;
            rig.clock.advanceMs(10);
            tick();
            note();
        }
        return done();
    }
    bool runGantry(double seconds = 120) {
        return run([&] { return t.gantrySequence[1] == 0 && allIdle(); }, seconds);
    }
    bool allIdle() {
        for (int u = 3; u <= 6; ++u)
            if (!idle(u)) return false;
        return true;
    }
    void note() {
        const int g = int(t.gantrySequence[1]);
        if (gantrySteps.empty() || gantrySteps.back() != g) gantrySteps.push_back(g);
        const int x = int(t.transferSequence[0]);
        if (transferSteps.empty() || transferSteps.back() != x) transferSteps.push_back(x);
        const int s = int(t.swapSequence[1]);
        if (swapSteps.empty() || swapSteps.back() != s) swapSteps.push_back(s);
    }
    std::vector<int32_t> commandWords(size_t from = 0) const { return writtenTo(reg::kCommandWord, from); }
    std::vector<QString> violations() const { return rig.plc.violations(); }
    double at(int u) const { return units->count(u); }

    QTemporaryDir dir;
    DataRoot root;
    SettingsDatabase settings;
    std::shared_ptr<LiquidModel> liquid;
    GantryModel gantry;
    GantrySequences seq;
    int reloads = 0;
    std::vector<int> gantrySteps, transferSteps, swapSteps;
};

inline std::string stepsText(const std::vector<int>& steps) {
    std::string s;
    for (int v : steps) {
        if (!s.empty()) s += ',';
        s += std::to_string(v);
    }
    return s;
}

}  // namespace qv::test
