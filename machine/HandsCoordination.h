#pragma once

#include "machine/MotionPause.h"

#include <cstdint>
#include <initializer_list>

namespace qv {

class Clock;
class OperatorAlert;
class PlcLink;
class Timebase;
class Yielder;
struct MachineTables;

// Homing of the gantry's hand units when the hands are coordinated
// (`handsMode` 1): short hand moves drive the hands until their PLC states
// allow the ordinary reference run, which is then requested (unit state 5).
// `handsState` holds the phase: 0 idle, 1 short moves, 2 the second phase,
// 3 (five-unit machines) the third phase. The machine cycle calls PH6921 on
// every tick on which handsMode and handsState are both above 0.
//
// When it gives up (message box, or the machine stopped with reason 3 or 4),
// the hands it was homing are marked not homed: only a reference run moves
// them until a good one clears the mark.
class HandsCoordination {
public:
    static constexpr float kSpacing = 1.5f;   // s between two hand command phases
    static constexpr double kPause = 0.35;    // s, yielding, around each hand command
    static constexpr int32_t kHandRamp = 700; // ramp word of a hand command

    HandsCoordination(MachineTables& tables, PlcLink& link, const Clock& clock, Timebase& time, Yielder& yielder,
                      OperatorAlert& alert);

    void PH6921();

    float handCommandTime = 0;    // time of day of the last hand command
    int16_t handTries = 0;        // tries in the current phase
    int16_t handCycleFailures = 0;  // failed first-phase cycles (six units)

private:
    void sixUnits();
    void fiveUnitsAlternative();
    void fiveUnits();
    // D310 = `handshake`, the move block, then the 1.5 s spacing starts.
    void handCommand(int u, int32_t handshake, int32_t direction, double speed, double distance);
    void stopMachine(int16_t reason, int triples);
    void notHomed(std::initializer_list<int> hands);

    MachineTables& t_;
    PlcLink& link_;
    const Clock& clock_;
    MotionPause pause_;
    OperatorAlert& alert_;
};

}  // namespace qv
