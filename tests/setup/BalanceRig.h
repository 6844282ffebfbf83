#pragma once

#include "machine/MotionPlug.h"
#include "machine/SequencePlug.h"
#include "platform/Config.h"
#include "platform/Values.h"
#include "platform/forms/RecordingWindowManager.h"
#include "platform/forms/ScreenRegistry.h"
#include "editing/AccessCodes.h"
#include "setup/QV09A5.h"
#include "setup/QV09F.h"
#include "editing/SetupScreen.h"
#include "setup/SetupScreens.h"
#include "sim/GantryModel.h"
#include "sim/UnitModel.h"
#include "store/Store.h"
#include "tests/machine/DosingRig.h"
#include "tests/machine/SimLayout.h"

#include "tests/platform/OperatorInput.h"
#include "tests/support/TempRoot.h"

#include <functional>
#include <vector>
#include <memory>

namespace qv::test {

// Stands in for the automatic check: counts its ticks and runs what the test gives it.
class CheckDouble final : public AutomaticBalanceCheck {
public:
    void ttwwtts(QV09A5& screen) override {
        ++ticks;
        if (onTick) onTick(screen);
    }
    // What the check does once its heads are verified: each head's verified
    // reading is the live one shown, then the evaluation, and the check ends.
    static void finish(QV09A5& s) {
        for (int h = 1; h <= 4; ++h) s.Label1[h + 11].setCaption(s.Label1[h + 3].caption());
        s.auto33(2);
        s.autoCheckState[seqcell::kStep] = 0;
    }
    int ticks = 0;
    std::function<void(QV09A5&)> onTick;
};

// The balance screens on the simulated machine: the controller with its
// balance reader and dosing (DosingRig: bottles 1..4 on the heads, cups under
// them), the screens on the same tables, clock and data root, codes
// configured as hashes.
class BalanceRig : public TempRoot {
protected:
    static inline const QString kSettingsCode = QStringLiteral("1234567890*");
    static inline const QString kCalibrationCode = QStringLiteral("5556667778");

    BalanceRig() {
        m.configure();
        registerSetupScreens(registry, wm, services);
    }

    static bool configure(Config& c) {
        c.setValue(QStringLiteral("access/settingsCode"), QString::fromLatin1(AccessCodes::hash(kSettingsCode, 50)));
        c.setValue(QStringLiteral("access/calibrationCode"), QString::fromLatin1(AccessCodes::hash(kCalibrationCode, 50)));
        return true;
    }

    template <class Screen>
    Screen& show(const QString& name) {
        return showScreen<Screen>(registry, name);
    }
    static void enter(TextBoxArray& boxes, int i, const QString& text) { typeInto(boxes, i, text); }

    // One 10 ms tick of the controller, then of the screen's timer when it is loaded.
    void tick(FormTimer& timer) {
        m.tick();
        if (timer.form().isLoaded()) timer.fire();
    }
    bool runUntil(FormTimer& timer, const std::function<bool()>& done, double seconds) {
        const qint64 end = m.clock.now().toMSecsSinceEpoch() + qint64(seconds * 1000);
        while (m.clock.now().toMSecsSinceEpoch() < end) {
            if (done()) return true;
            tick(timer);
        }
        return done();
    }

    QByteArray logRecord(int16_t log, int32_t rec) {
        store.balanceLogs.accessBalanceLog(1, rec, log);
        return store.balanceLogs.balanceLogBuffer;
    }
    int32_t logCount(int16_t log) {
        int32_t n = 0;
        store.balanceLogs.accessBalanceLog(0, n, log);
        return n;
    }
    // Balance log `log` holding exactly these records (each padded to 30).
    void writeLog(int16_t log, const std::vector<QByteArray>& records) {
        QByteArray bytes;
        for (const QByteArray& r : records) bytes += fitField(r, 30);
        writeBytes(BalanceLogs::systemPath(log), bytes);
    }

    // Settings file 66: X, Y and depth 6000 for both hands of position p.
    void teach(int p, double x, double y) {
        const int16_t base = int16_t((p - 1) * 6);
        store.settings.writeText(66, base + 1, QByteArray::number(int(x)));
        store.settings.writeText(66, base + 2, QByteArray::number(int(y)));
        store.settings.writeText(66, base + 3, "6000");
        store.settings.writeText(66, base + 4, "6000");
    }

    DosingRig m{root};
    Config config;
    bool configured_ = configure(config);
    AccessCodes codes{config};
    Store store{root, m.clock, config};
    RecordingWindowManager wm;
    ScreenRegistry registry{wm};
    SetupServices services{m.t, store, m.clock, codes, registry};
};

// The same with the gantry: the units of `profile` (six by default) with the
// option string `option`, the simulator's gantry carrying bottles between
// rack places and heads, and the simulator's layout (tests/machine/
// SimLayout.h) taught in the tables (in settings file 66 the places 25, 170
// and from 181 on). The heads stand
// empty and each balance weighs what stands on its head.
class GantryBalanceRig : public BalanceRig {
protected:
    static constexpr float kTravelHeight = 1500, kMaxTravel = 20000;
    static constexpr int kBottle = 25, kReferencePlace = 170;  // rack places taught in settings file 66 besides the heads

    explicit GantryBalanceRig(MachineProfile profile = MachineProfile::SixUnits, QByteArray option = "6666666666")
        : units(std::make_shared<UnitModel>(profile)), gantry(m.plc, units, m.sim.liquid) {
        m.plc.addModel(units);
        units->onWrite(m.plc, reg::kHandHandshake, {1});
        auto& t = m.t;
        const bool six = profile == MachineProfile::SixUnits;
        t.optionString = option;
        t.handsMode = option == "0111111110" ? 0 : 1;
        t.unitCount = six ? 6 : 5;
        configureSimUnits(t, *units, kMaxTravel);
        units->setHandBands(2000, 2000);
        setUpSimHands(t, *units, kTravelHeight);
        t.gantrySequence[5] = kTravelHeight;
        t.gantrySequence[6] = -400;
        t.gantrySequence[7] = -300;
        t.yThreshold = 2000;
        motion = attachMotion(m.qv, t, m.clock, m.time, m.yielder, alert, [](int16_t) { return QString(); });
        sequences = attachSequences(m.qv, t, motion->units, m.clock, alert, m.settings, [this](MachineTables&) { ++reloads; });
        gantry.setApproach(300);
        gantry.setSecondHandOffset(-400);
        gantry.setHandUnits(5, six ? 6 : 5);
        for (int u = 3; u <= t.unitCount; ++u) gantry.setTravel(u, kMaxTravel);
        teachSimulatorLayout(t, [this](int p, double x, double y) {
            gantry.setPlace(p, x, y);
            if (p == kBottle || p == kReferencePlace || p > 180) teach(p, x, y);
        });
        for (auto [u, at] : {std::pair{3, 2500.0f}, {4, 500.0f}, {5, kTravelHeight}, {6, kTravelHeight}}) {
            if (u > t.unitCount) continue;
            t.unitCell(u, unit::kPosition) = at;
            t.unitCell(u, unit::kTarget) = at;
            units->setCount(u, at);
        }
        for (int h = 1; h <= 4; ++h) {
            m.sim.liquid->takeBottle(h);
            m.sim.liquid->setWeighsBottle(h, true);
        }
    }

    std::shared_ptr<UnitModel> units;
    GantryModel gantry;
    RecordingAlert alert;
    std::unique_ptr<UnitsAndHands> motion;
    std::unique_ptr<GantrySequences> sequences;
    int reloads = 0;
};

}  // namespace qv::test
