#pragma once

#include <cstdint>

namespace qv {

class Clock;
class PlcLink;
class Yielder;
struct MachineSteps;
struct MachineTables;

// The 10 ms machine cycle: each tick polls the PLC, steps the units and
// sequences, yields once, runs the write mailboxes, the balances, the dosing
// channels and the 13 timed outputs. Its length is set by the link.
class MachineCycle {
public:
    static constexpr int kOutputs = 13;
    static constexpr int kDosingChannels = 5;
    static constexpr float kOutputGrace = 0.3f;  // s kept after an output's on-time

    MachineCycle(MachineTables& tables, PlcLink& link, const Clock& clock, Yielder& yielder, MachineSteps& steps);

    // 999 switches the stop-input poll on (settings file 44 record 32).
    int16_t stopPollSetting = 0;

    // One tick; a tick already in progress (the cycle yields) is not entered
    // again. Once the link sees a quit request, ticks do nothing.
    void Timer1_Timer();
    // The register poll and mailbox executor.
    void adlc7d();
    // The timed-output executor.
    void adlc7b();

    bool tickInProgress() const { return busy_; }
    long ticks() const { return ticks_; }

    // Unit of the value sent for output i (1000: milliseconds, 100: hundredths
    // of a second) and the balance whose readings its switching invalidates (0: none).
    static int outputScale(int output);
    static int outputBalance(int output);

private:
    void tick();
    void unitAndSequenceSteps();
    void sendSignalTriples();

    MachineTables& t_;
    PlcLink& link_;
    const Clock& clock_;
    Yielder& yielder_;
    MachineSteps& steps_;
    bool busy_ = false;
    long ticks_ = 0;
};

}  // namespace qv
