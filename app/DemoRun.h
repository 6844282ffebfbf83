#pragma once

#include "machine/QV09PLC.h"
#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/Launch.h"
#include "platform/Yield.h"
#include "platform/forms/OperatorAlert.h"
#include "platform/serial/InProcessSerialPort.h"
#include "platform/serial/Timebase.h"
#include "sim/DosingModels.h"
#include "sim/PlcSimulator.h"
#include "station/HiddenController.h"
#include "store/DemoInstall.h"
#include "store/MachineTables.h"
#include "store/Store.h"

#include <QDateTime>
#include <map>
#include <memory>

namespace qv {

class BalancesAndDosing;
class DataRoot;
class GantryModel;
class GantrySequences;
class QV09E;
class TurntableModel;
class UnitModel;
class UnitsAndHands;
class WindowManager;

// The demo machine run from the main screen on a fake clock: the data root
// installed from the demo sources, the simulator laid out from them, the real
// machine controller and the main screen, each 10 ms step running the
// machine cycle and then every armed timer of the screen that is due. The
// end-to-end tests, the benchmarks and the gallery drive it.
class DemoRun {
public:
    DemoRun(const DataRoot& root, WindowManager& windows, const QString& demoSources, const QDateTime& start);
    ~DemoRun();
    DemoRun(const DemoRun&) = delete;
    DemoRun& operator=(const DemoRun&) = delete;

    // Shows the main screen (load and start-up) and lays out the simulated
    // gantry and rack as the loaded settings teach them.
    QV09E& start();
    QV09E& screen() { return *screen_; }

    // The operator's clicks: the rack, the tray and the store slot, then the
    // cup slot (all counted from 0 as the labels are); whether the cup slot
    // took the recipe.
    bool queueFromStore(int rack, int tray, int storeSlot, int cupSlot);
    // Releases the supervisor's pause and presses start on both stations.
    void releaseAndStartBoth();
    // Runs until the zero prompt is up and acknowledges it on its banner;
    // false when it did not come within `seconds`.
    bool acknowledgeZeroPrompt(double seconds);

    // 10 ms of fake time: the machine cycle, then the screen's due timers.
    void step();
    // Steps until `done` or `seconds` of fake time have passed; whether done.
    bool runUntil(const std::function<bool()>& done, double seconds);

    FakeClock clock;
    FakeTimebase timebase{clock};
    ScriptedYielder yielder;
    Config config;
    Store store;
    MachineTables tables;
    DemoMachine demo;
    PlcSimulator simulator;
    std::shared_ptr<UnitModel> units;
    SimDosing dosing;
    std::shared_ptr<TurntableModel> turntables;
    std::unique_ptr<GantryModel> gantry;
    InProcessSerialPort port{simulator, timebase};
    QV09PLC plc;
    RecordingAlert alert;
    std::unique_ptr<UnitsAndHands> motion;
    std::unique_ptr<BalancesAndDosing> balances;
    std::unique_ptr<GantrySequences> sequences;
    PlcController controller{plc};
    RecordingLauncher launcher;

private:
    WindowManager& windows_;
    std::unique_ptr<QV09E> screen_;
    std::map<const void*, qint64> timerFired_;
};

}  // namespace qv
