#pragma once

#include "machine/MachineCycle.h"
#include "machine/MachineSteps.h"
#include "machine/PlcLink.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>

namespace qv {

class Clock;
class SerialPort;
class SettingsDatabase;
class Timebase;
class Yielder;
struct MachineTables;

// The hidden machine controller: opens the PLC link when it loads and then
// runs the machine cycle on its 10 ms timer. It is never shown.
class QV09PLC {
public:
    // The cycle timer as plain state: the program runs a timer with this
    // interval while it is above 0 and calls Timer1_Timer on each timeout;
    // tests call it by hand.
    struct CycleTimer {
        int interval = 0;  // ms; 0 = not running
    };

    QV09PLC(MachineTables& tables, SettingsDatabase& settings, SerialPort& port, const Clock& clock, Yielder& yielder,
            Timebase& pause, std::function<void()> loadMachineSettings);

    // A port named on the command line: only that port is tried, in place of
    // settings file 44 record 1 and the scan of COM20..COM1.
    void setPortOverride(std::optional<int16_t> comPort) { portOverride_ = comPort; }
    // The port stands for the built-in simulator: the log names it so, not
    // by the COM number it was opened under.
    void setSimulatedLink(bool simulated) { simulated_ = simulated; }

    // Load: settings, port choice, the timer, the handshake write.
    void Form_Load();
    // One tick of the machine cycle.
    void Timer1_Timer() { cycle_.Timer1_Timer(); }

    CycleTimer Timer1;
    // Extra open time per empty shot of the dosing controller, 0.003..0.015 s.
    float dosingTimeStep = 0;

    // The controller steps that the tick calls; other parts plug them in.
    MachineSteps steps;

    PlcLink& link() { return link_; }
    const PlcLink& link() const { return link_; }
    MachineCycle& cycle() { return cycle_; }
    int16_t portInUse() const { return int16_t(link_.plcBuffer[0]); }
    // What the log and the operator call the open link: "COM3", "the built-in
    // simulator", or empty without a link.
    QString linkName() const;
    int16_t stopPollSetting() const { return cycle_.stopPollSetting; }

    static constexpr int16_t kFirstScannedPort = 20;
    static constexpr int kCycleIntervalMs = 10;

private:
    void choosePort();
    bool attemptPort(int16_t comPort);

    MachineTables& t_;
    SettingsDatabase& settings_;
    std::function<void()> loadMachineSettings_;
    std::optional<int16_t> portOverride_;
    bool simulated_ = false;
    std::set<int16_t> failedPorts_;  // already logged
    PlcLink link_;
    MachineCycle cycle_;
};

// "COMn" (any case) gives n; anything else nothing.
std::optional<int16_t> comPortOption(const QString& option);

}  // namespace qv
