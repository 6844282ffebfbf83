#pragma once

#include <cstdint>
#include <functional>

namespace qv {

class Clock;
class PlcLink;
class UnitMotion;
struct MachineTables;

// The gantry's bottle transfer: up to two picks (one per hand) and two
// places, run as the step machine of `gantrySequence` (its cells named in
// store/SequenceCells.h). X and Y are sent directly at the start of each pick and
// place; the hands and the Y slides go through unit requests, or with
// `targetZMode` 1 through the pending targets that the unit poll's Y/hand
// interlock executes.
//
// Fault: a target beyond a unit's maximum travel is never sent. The move is
// refused and the machine stops (stopReason 7), so a bad position table
// entry cannot drive an axis into its end stop.
class GantrySequencer {
public:
    using ReloadSettings = std::function<void(MachineTables&)>;

    static constexpr float kStepTime = 1.0f;     // s, the minimum time of every step
    static constexpr int kHandCheckLimit = 3;    // consecutive failed hand checks before the reset
    static constexpr float kEndToEnd = 31.0f;    // end code: run to the end of step 31
    static constexpr int32_t kSlowZone = 800;    // steps above yThreshold in which D1600 is set

    GantrySequencer(MachineTables& tables, UnitMotion& units, PlcLink& link, const Clock& clock,
                    ReloadSettings reloadSettings);

    // One tick of the sequence; the argument is not used.
    void to5555as(int32_t unused);

    // Consecutive failed hand-state checks (six-unit machines).
    int16_t handCheckFailures = 0;

private:
    enum class Flow { Return, Continue };

    // One hand's pick as steps 5 and 10 start it: X and Y to the approach of
    // the source, then the hand goes down through its own steps (lowerStep)
    // or, through the interlock, by the pending targets (nextStep).
    struct Pick {
        int32_t x;              // X of the source for this hand
        float y;                // Y of the source; 0 or less skips the pick
        float z;                // the hand's Z at the source
        int hand;               // the unit whose travel bounds z
        bool approachAtOrigin;  // an approach at Y 0 itself stays on the near side
        float lowerStep;
        float nextStep;         // also where a skipped pick goes on
    };

    Flow step5();
    Flow step10();
    Flow pick(const Pick& pick);
    Flow step20();
    Flow step26();
    Flow step31();
    Flow handStep(int unit, float target, float next);
    Flow slideStep(int hand, bool intoBottle, float next);

    bool guardHolds() const;
    // `targetZMode` 1 on a build whose interlock lets a lowered hand slide.
    bool throughInterlock() const;
    // Six-unit hand check; false (with the failure counted) when it fails.
    bool handCheck();
    bool handStatesInRange() const;
    // Six units: both hands idle, in their state range and past the hand check.
    bool sixUnitHandsReady();
    // Y from which the slide into a bottle place starts (cell 30 = 1 when from the far side).
    float approachFrom(int32_t y, float d);
    // X and Y sent at once, X first; false when refused or the machine stopped.
    bool sendXY(int32_t x, int32_t y);
    bool withinTravel(int unit, double target) const;
    void refuse(int unit, double target);
    void writeCommandWord(int32_t value);
    void finish();
    int hand() const;
    float approach() const;
    float now() const;

    MachineTables& t_;
    UnitMotion& units_;
    PlcLink& link_;
    const Clock& clock_;
    ReloadSettings reloadSettings_;
    float elapsed_ = 0;
};

}  // namespace qv
