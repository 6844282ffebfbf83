/*
 * Wires the controller to a simulated machine and the main screen, all on one fake clock that
 * moves on as a caller steps it. The constructor installs the demo data and attaches the models
 * and the controller's plugs; start() then creates the screen. start() has to come before the
 * clicks and steps, because they dereference screen_, which is null until then.
 */
#include "app/DemoRun.h"

#include "app/SimulatedMachine.h"
#include "machine/BalancesAndDosing.h"
#include "machine/MotionPlug.h"
#include "machine/SequencePlug.h"
#include "platform/DataRoot.h"
#include "platform/forms/FormTimer.h"
#include "sim/GantryModel.h"
#include "sim/MachineProfile.h"
#include "sim/TurntableModel.h"
#include "sim/UnitModel.h"
#include "station/QV09E.h"

namespace qv {

DemoRun::DemoRun(const DataRoot& root, WindowManager& windows, const QString& demoSources, const QDateTime& start)
    : clock(start),
      store(root, clock, config),
      plc(tables, store.settings, port, clock, yielder, timebase, [this] { store.loadMachineSettings(tables); }),
      windows_(windows) {
    installDemoData(root, store, clock, demoSources);
    demo = readDemoMachine(demoSources);
    // A provisional build: the tables hold no settings yet, so start() replaces the profile from
    // tables.optionString once the screen has loaded them.
    units = std::make_shared<UnitModel>(profileOfOptionString("0111111110"));
    simulator.addModel(units);
    dosing = addDosingModels(simulator);
    turntables = addSimulatedTurntables(simulator, units, dosing.liquid, &demo);
    plc.setSimulatedLink(true);
    const auto text = [this](int16_t n) { return store.messages.message(n); };
    motion = attachMotion(plc, tables, clock, timebase, yielder, alert, text);
    balances = attachBalancesAndDosing(plc, tables, clock);
    sequences = attachSequences(plc, tables, motion->units, clock, alert, store.settings,
                                [this](MachineTables& t) { store.loadMachineSettings(t); });
}

// Defined here because the header only forward-declares the types its unique_ptr members delete.
DemoRun::~DemoRun() = default;

QV09E& DemoRun::start() {
    screen_ = std::make_unique<QV09E>(windows_, MainScreenServices{tables, store, clock, yielder, launcher, controller});
    screen_->show();
    // These three steps read the tables, so they must follow show(), which loads the settings.
    units->setProfile(profileOfOptionString(tables.optionString));
    calibrateSimulatedWaterValves(*turntables, tables);
    gantry = layOutSimulatedGantry(simulator, units, dosing.liquid, tables, store.ingredients, demo.bottleGrams);
    return *screen_;
}

bool DemoRun::queueFromStore(int rack, int tray, int storeSlot, int cupSlot) {
    QV09E& e = *screen_;
    e.Label3.click(rack);
    e.Label7.click(tray);
    e.Label11.click(storeSlot);
    e.Label5.click(cupSlot);
    // Labels count cup slots from 0 and the state from 1, so slot 16 is read at index 17. The
    // range test keeps other values off the array.
    return cupSlot >= 0 && cupSlot < StationState::kSlots && e.state.queueSlotPosition[cupSlot + 1] > 0;
}

void DemoRun::releaseAndStartBoth() {
    QV09E& e = *screen_;
    e.Label1.click(39);
    e.Command1.click(1);
    e.Command1.click(4);
}

bool DemoRun::acknowledgeZeroPrompt(double seconds) {
    QV09E& e = *screen_;
    const auto promptShown = [&] { return e.state.zeroPromptState[zeroPrompt::kPhase] == zeroPrompt::kShown; };
    if (!runUntil(promptShown, seconds)) return false;
    e.Label1.click(46);
    return true;
}

void DemoRun::step() {
    clock.advanceMs(10);
    plc.Timer1_Timer();
    const qint64 now = clock.now().toMSecsSinceEpoch();
    QV09E& e = *screen_;
    for (FormTimer* t : {&e.Timer1, &e.Timer2, &e.Timer3, &e.Timer5}) {
        if (!t->armed() || t->interval() <= 0) continue;
        // A timer first seen armed fires at once; later firings wait a full interval from the last
        // one. At 250 ms, a firing at 1000 is followed by one at 1250. The entry survives
        // disarming.
        auto [it, fresh] = timerFired_.try_emplace(t, now);
        if (!fresh && now - it->second < t->interval()) continue;
        it->second = now;
        t->fire();
    }
}

bool DemoRun::runUntil(const std::function<bool()>& done, double seconds) {
    const qint64 end = clock.now().toMSecsSinceEpoch() + qint64(seconds * 1000);
    while (clock.now().toMSecsSinceEpoch() < end) {
        if (done()) return true;
        step();
    }
    // The last step may have met the condition just as the time ran out.
    return done();
}

}  // namespace qv
