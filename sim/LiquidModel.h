#pragma once

#include "sim/SimModel.h"

#include <QString>
#include <QtGlobal>
#include <array>
#include <optional>
#include <vector>

namespace qv {

// A stock-solution bottle as the simulated machine carries it around.
struct SimBottle {
    int number = 0;                  // 1..180; 0 = unnamed
    double contentGrams = 500;       // solution left
    double emptyGrams = 180;         // the bottle itself
    double flowGramsPerSecond = 5.8; // through a head's valve
    double deadTimeSeconds = 0.03;   // the valve opens before liquid runs
    double dripGrams = 0.01;         // falls after the valve has closed
    double dripSeconds = 0.4;        // time constant of that drip
};

// One opening of a head's valve as the machine saw it: which bottle stood
// on the head and which cup stood under it, and the grams that left the one
// and reached the other (or the floor) so far.
struct SimShotRecord {
    int head = 0;
    int bottle = 0;   // 0: no bottle on the head (nothing runs)
    int cupSlot = 0;  // 0: no cup under the head
    qint64 startNs = 0;
    double openSeconds = 0;  // as asked, or as long as it ran before a close word
    double gramsOut = 0;
    double gramsIn = 0;
};

// A cup on a turntable slot.
struct SimCup {
    int slot = 0;
    double tareGrams = 60;
    double liquidGrams = 0;  // all liquid in the cup, water included
    double waterGrams = 0;   // of that, from the station's water valve
};

// The four dosing heads: the bottle standing on each, the cup under it, and
// the liquid that a valve's on-time lets run from the one into the other.
//
// The head valves are the timed outputs 1, 2, 5 and 6 (on-times in
// milliseconds at D500 + 2(i - 1)); head h sits on balance h. Liquid leaves
// the bottle at its flow rate from the valve's dead time to the end of the
// on-time, plus a drip that reaches the cup after the valve has closed. A
// bottle runs empty. The head's balance weighs either the cup (gain) or the
// bottle (loss). An on-time of 0 closes a running valve (what ran so far
// stays). Every other output's last on-time is kept for tests.
class LiquidModel final : public SimModel {
public:
    static constexpr int kHeads = 4;
    static constexpr int kOutputs = 13;

    enum class FlowFault {
        None,
        NoFlow,    // the valve opens but nothing runs
        SlowFlow,  // the flow is `slowFactor` of the bottle's
    };

    // The timed output of head h's valve, and the head of an output (0: none).
    static int headValve(int head);
    static int headOfOutput(int output);
    // Seconds per unit of the on-time sent for an output (0.001 or 0.01).
    static double secondsPerUnit(int output);

    // Bottles and cups, for the tests and for the gantry and turntable models.
    void placeBottle(int head, SimBottle bottle);
    std::optional<SimBottle> takeBottle(int head);
    const SimBottle* bottleOn(int head) const;
    SimBottle* bottleOn(int head);
    void placeCup(int head, SimCup cup);
    std::optional<SimCup> takeCup(int head);
    const SimCup* cupUnder(int head) const;

    // The head's balance weighs the bottle (loss) instead of the cup (gain).
    void setWeighsBottle(int head, bool loss) { head_(head).weighsBottle = loss; }
    void setFlowFault(int head, FlowFault f, double slowFactor = 0.05);

    // What balance b carries at a time (0 for a balance with no head).
    double load(int balance, qint64 nowNs);

    // Oracles: grams that left the bottle and reached the cup (or the floor)
    // on a head since the start, valve openings that reached the PLC, and the
    // last on-time of each output in seconds.
    double pouredGrams(int head) const { return head_(head).poured; }
    double spilledGrams(int head) const { return head_(head).spilled; }
    int openings(int head) const { return head_(head).openings; }
    double lastOnTime(int output) const;
    // Every valve opening of the heads since the start, oldest first.
    const std::vector<SimShotRecord>& shotLog() const { return shotLog_; }
    bool valveOpen(int head, qint64 nowNs) const;

    void onWrite(PlcSimulator& sim, int firstRegister, const std::vector<int32_t>& values) override;
    void step(PlcSimulator& sim, qint64 nowNs) override;

private:
    struct Shot {
        qint64 startNs = 0;
        double openSeconds = 0;
        double flow = 0;
        double dead = 0;
        double drip = 0;
        double dripSeconds = 0.4;
        double outDone = 0;  // grams taken from the bottle
        double inDone = 0;   // grams that reached the cup
        bool starved = false;
        size_t logIndex = 0;  // its record in the shot log
        // Grams out of the bottle and into the cup by `seconds` after the start.
        double out(double seconds) const;
        double in(double seconds) const;
        bool finished(double seconds) const;
    };
    struct Head {
        std::optional<SimBottle> bottle;
        std::optional<SimCup> cup;
        bool weighsBottle = false;
        FlowFault fault = FlowFault::None;
        double slowFactor = 0.05;
        std::vector<Shot> shots;
        double poured = 0;
        double spilled = 0;
        int openings = 0;
        qint64 valveEndNs = 0;
    };
    Head& head_(int h);
    const Head& head_(int h) const;
    void advanceTo(qint64 nowNs);
    void advanceHead(int h, qint64 nowNs);
    void openValve(int h, double seconds);
    void closeValve(int h);

    std::array<Head, kHeads + 1> heads_{};
    std::array<double, kOutputs + 1> lastOnTime_{};
    std::vector<SimShotRecord> shotLog_;
    qint64 nowNs_ = 0;
    bool started_ = false;
    PlcSimulator* sim_ = nullptr;  // for violations; set on the first call
};

}  // namespace qv
