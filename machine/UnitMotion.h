#pragma once

#include "machine/MotionPause.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

namespace qv {

class Clock;
class OperatorAlert;
class PlcLink;
class Timebase;
class Yielder;
struct MachineTables;

// The executor behind the unit rows of `unitBlocks`: units 1..6 (the two
// turntables, Y, X and the one or two hand Z axes) are moved by the PLC from
// the move blocks at D716 and report busy flag, state and travelled steps at
// D208. Requests come only through the rows: state 1 with a target, state 5
// for a reference run, and the pending targets (cell 14) of units 3 and 5.
//
// Faults: a move that stops short of its target without the PLC busy is not
// taken as an arrival. The unit is marked stalled, its row shows where it
// stopped, and the machine stops with stopReason 7; a turntable is held in
// state 9. A reference run of X, Y or a hand that does not find the
// reference point marks the unit not homed; a turntable's search that shows
// no progress ends its run (the PLC homes a turntable itself and the
// handshake word confirms the reference), so it is never marked. A marked
// unit is moved by reference runs only; any other move command for it stops
// the machine with stopReason 7. A good reference run clears the mark. A hand command of the
// hands coordination (state 2 without a distance) has no target to miss and
// is simply ended. A stop made while a reference step yields holds: no move
// is sent after it.
class UnitMotion {
public:
    using MessageText = std::function<QString(int16_t)>;

    static constexpr int kUnits = 6;
    static constexpr float kSupervisionDelay = 0.5f;  // s after a command before the poll judges the move
    static constexpr float kStallTime = 2.5f;         // s without a change of the travelled value
    static constexpr double kCommandPause = 0.35;     // s after a move command
    static constexpr float kSearchDelay = 1.0f;       // s between the fast approach and the search
    static constexpr float kReferenceCheck = 3.5f;    // s between two progress checks of a search
    static constexpr int kReferenceTries = 4;         // back-off retries before a search is given up
    static constexpr int16_t kNoProgressText = 531;   // message text of that give-up

    UnitMotion(MachineTables& tables, PlcLink& link, const Clock& clock, Timebase& time, Yielder& yielder,
               OperatorAlert& alert, MessageText messageText);

    // The unit poll, first in the tick: reads the status of every unit,
    // supervises and finishes moves, runs the Y/hand interlock and starts
    // requested moves. `badState` = 1 when a unit reported a PLC state
    // outside 0..5. The first argument is not used.
    void adlc7a(int32_t unused, int16_t& badState);
    // Sends one move of unit u to cell 4 (or to `targetOverride` when above 0).
    void gogogogo(int16_t u, int32_t targetOverride);
    // The reference runs, last of the motion steps of the tick.
    void adlc7a2(int32_t unused);

    // The poll as the tick calls it: true when the other sequencer steps must
    // be skipped this tick (a bad unit state, or no good status reply, in
    // which case the rows keep their last good values).
    bool poll();
    bool statusReplyMissing() const { return statusMissing_; }

    // 1 while the gantry sequencer lets the hands start while X or Y move.
    int16_t handOverlapAllowed = 0;
    // Back-off retries of the current reference run, per unit (cells 1..6).
    std::array<int16_t, kUnits + 1> referenceRetries{};

    // The hand unit the interlock serves: 6 on six-unit machines during the
    // gantry's second-hand steps (20, 31), else 5.
    int handInUse() const;
    // The PLC state the hand must report before the Y axis may slide
    // (coordinated hands only): 3 on five-unit machines whose option string
    // is not "1111111111", else 0.
    int16_t requiredHandState() const;

private:
    int unitsInUse() const;
    float now() const;
    void supervise(int u, int16_t busy);
    void finishMove(int u);
    void stall(int u);
    bool interlock();
    void startRequested();
    void clearMoveBlock(int u);
    void stopForUnitFault(int u, const char* why);
    // One unit's reference-run step; true when the call ends here.
    bool referenceStep(int u);
    void finishReference(int u);

    MachineTables& t_;
    PlcLink& link_;
    const Clock& clock_;
    MotionPause pause_;
    OperatorAlert& alert_;
    MessageText messageText_;
    bool statusMissing_ = false;
    // Set when the running reference run ends without its reference point.
    std::array<bool, kUnits + 1> referenceFailed_{};
};

}  // namespace qv
