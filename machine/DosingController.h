#pragma once

#include "store/Cells.h"

#include <cstdint>

namespace qv {

class Clock;
struct MachineTables;

// The gravimetric dosing controller. It doses a request row of
// `dosingRequests` in shots: opens the channel's valve (a timed output) for a
// computed time, waits for the valve to close and the balance to settle,
// measures what arrived and plans the next shot from the observed flow, until
// the remainder lies within tolerance or an anomaly ends the dose:
// 995 the balance does not settle, 996 too little liquid, 997 time limit,
// 998 too many shots. Each call does at most one step and never waits.
//
// A request whose valve, balance or bottle lies outside the tables, or whose
// target is not a positive amount, ends at once with 995, which the station
// books as an anomaly and which holds the station until the operator has
// looked at the head.
class DosingController {
public:
    static constexpr int kChannels = 5;
    static constexpr float kMinStepGap = 1.0f;       // s since the last shot before any step
    static constexpr float kFirstShare = 0.85f;      // of the target, planned for the first shot
    static constexpr float kJudgeAfter = 4.0f;       // s after a shot before it is judged
    static constexpr float kSettleLimit = 12.0f;     // s unstable after a shot before 995
    static constexpr float kMaxShots = 15.0f;        // above this: 998
    static constexpr float kAllowance = 0.03f;       // g, channels 1..4, with the 0.1 % rule
    static constexpr float kAllowance5 = 0.05f;      // g, channel 5
    static constexpr float kAllowanceShare = 0.1f;   // % of the target
    static constexpr float kDefaultTolerance = 0.05f;
    static constexpr float kLowFlowPlan = 0.8f;      // g
    static constexpr float kLowFlowRatio = 0.1f;
    static constexpr float kLowFlowShots = 2.0f;     // above this: 996
    static constexpr float kSlowFlowRatio = 0.3f;
    static constexpr float kSlowFlowRemaining = 2.0f;  // g
    static constexpr float kSlowFlowWait = 3.0f;       // s
    static constexpr float kSlowFlowShare = 0.9f;
    static constexpr float kRelearnAbove = 1.5f;     // g
    static constexpr float kEmptyShot = 0.01f;       // g
    static constexpr float kReferenceShot = 0.1f;    // g
    static constexpr float kCapAbove = 0.1f;         // s
    static constexpr float kCapFactor = 3.0f;
    static constexpr float kLongestOpen = 30.0f;     // s
    static constexpr float kDefaultCalSeconds = 10.0f;
    static constexpr float kDefaultCalGrams = 58.0f;
    static constexpr float kInvalidRequest = 995.0f;  // result of a request that cannot be dosed
    // Request flag of a dose the operator cancelled: no further shot; once a
    // shot in progress is in and weighed the dose ends as done (10) with the
    // grams weighed so far, so the requester books what arrived.
    static constexpr float kCancelFlag = 9.0f;
    // Weighed grams are whole hundredths held as floats; this slack absorbs
    // their rounding, so that a remainder of exactly the tolerance (or of the
    // allowance) counts as within.
    static constexpr double kWeighSlack = 0.001;

    // `dosingTimeStep` is read on every empty shot (the controller's load sets it).
    DosingController(MachineTables& tables, const Clock& clock, const float& dosingTimeStep);

    // One step of channel ch (1..5).
    void z9bbb(int16_t ch);

    // Per-channel state, cells 0..6 by channel; all 0 at start.
    Cells<float, 6> unstableSince;      // time of day the balance was first seen unstable in this wait
    Cells<float, 6> minOpenTime;        // learnt dead time of the valve, kept from dose to dose
    Cells<float, 6> extraOpenTime;      // open time added for empty shots of this dose
    Cells<float, 6> lowFlowCount;       // consecutive shots that delivered far too little
    Cells<float, 6> slowFlowWaitStart;  // start of a slow-flow wait; 0 = none

private:
    struct Request {
        int valve = 0;
        int balance = 0;
        int bottle = 0;
    };
    bool checkRequest(int ch, Request& r);
    float flowOf(int ch, const Request& r);
    void startPhase(int ch, const Request& r, float now, float flow);
    void measure(int ch, const Request& r, float now, float e, float flow, float allowance);
    void fire(int ch, const Request& r, float now, float plan, float open, float flow);
    void end(int ch, float result);
    void endCancelled(int ch, float now);
    bool outputBusy(int valve) const;
    float& cell(int ch, int k);

    MachineTables& t_;
    const Clock& clock_;
    const float& dosingTimeStep_;
    Cells<int16_t, 6> flowFallbackLogged_;
};

}  // namespace qv
