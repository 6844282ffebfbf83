#pragma once

#include "station/BottleChoice.h"
#include "station/HeadStop.h"
#include "station/SupervisorView.h"

#include <cstdint>

namespace qv {

class Clock;
class SettingsDatabase;
struct MachineTables;
struct StationState;

// The bottle supervisor `dctoBBTT`: one step per main-loop tick of a state
// machine in supervisorState (states in supState). It moves nothing itself:
// it fills the gantry, transfer and swap sequences' cells and waits until
// they are idle.
class BottleSupervisor {
public:
    static constexpr float kStepSeconds = 1.0f;
    static constexpr float kArrivalWaitSeconds = 10.0f;
    static constexpr int kZeroFailureLimit = 10;
    static constexpr float kUnrecordedBottleGrams = 200.0f;
    static constexpr float kStrayWeightGrams = 50.0f;

    BottleSupervisor(StationState& state, MachineTables& tables, SettingsDatabase& settings, const Clock& clock,
                     SupervisorView& view, SupervisorCalls& calls);

    void dctoBBTT(int16_t unused);

    BottleChoice choice;
    HeadStop headStop;

private:
    void step();
    void stuckCheck(float t);
    void state1(float t);
    bool state2(float t);
    bool state3(float t);
    bool state4(float t);
    bool state5(float t);
    bool state6(float t);
    void state8(float t);

    // A bottle has shown on head ch: recorded on the channel, not yet weighed in.
    void recordArrival(int ch, int16_t bottle, float t, bool useFlags);
    // A bottle that never showed on its head is blocked, listed and announced.
    void giveUpArrival(int ch, int16_t bottle, int hand);
    // Head ch recorded empty.
    void recordEmpty(int ch);
    void writeWeighBack(int ch, int16_t bottle);
    // A take-back pair that is not picked from its head: the bottle never
    // showed there, or it can never be returned. True when the pair is dropped.
    bool leaveForOperator(int16_t& c, int16_t& b);
    void dropUnsupervised(int16_t& c, int16_t& b) const;
    void postZero(int ch);
    bool reading(int ch, float& v) const;
    bool enabled(int ch) const;
    bool sideSupervised(int ch) const;
    QString zeroBanner() ;

    StationState& s_;
    MachineTables& t_;
    SettingsDatabase& settings_;
    const Clock& clock_;
    SupervisorView& view_;
    SupervisorCalls& calls_;
    float elapsed_ = 0;
};

}  // namespace qv
