#pragma once

namespace qv {

class Timebase;
class Yielder;

// The pauses of the unit and hand procedures after a PLC command. A held
// pause blocks the tick (the PLC takes the command meanwhile); a yielding
// pause lets the event loop run on every pass, so other screens' handlers can
// run in the middle of the step.
class MotionPause {
public:
    static constexpr int kSliceMs = 5;  // pause between two yields

    MotionPause(Timebase& time, Yielder& yielder) : time_(time), yielder_(yielder) {}

    void hold(double seconds);
    void yielding(double seconds);

private:
    Timebase& time_;
    Yielder& yielder_;
};

}  // namespace qv
