#pragma once

#include "station/SupervisorView.h"

#include <cstdint>

namespace qv {

class BottleChoice;
class Clock;
struct MachineTables;
struct StationState;

// The head stop (`Timer5_Timer`): a head that should be empty carries
// weight, so the gantry lifts the bottle off it with its first hand and the
// machine stops. And the channel box colours (`swap99`).
class HeadStop {
public:
    // A step that waits longer than this for the gantry or the transfer gives up.
    static constexpr float kStepTimeoutSeconds = 300;

    HeadStop(StationState& state, MachineTables& tables, const Clock& clock, SupervisorView& view,
             const BottleChoice& choice);

    // Holds the main loop and starts Timer5 for the head at `position`.
    void start(int position);
    void Timer5_Timer();
    void swap99();

private:
    void stopMachine();
    float now() const;

    StationState& s_;
    MachineTables& t_;
    const Clock& clock_;
    SupervisorView& view_;
    const BottleChoice& choice_;
};

}  // namespace qv
