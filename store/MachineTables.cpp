/*
 * Posts moves and reference runs by writing cells of the shared tables, and puts those tables into
 * a stopped state. Nothing here waits for a motion: a request leaves a target and a state number
 * in the unit's row and returns. The functions keep no state of their own, so a refusal depends
 * only on what the tables hold at the call.
 */
#include "store/MachineTables.h"
#include "store/SequenceCells.h"

#include "platform/Values.h"

namespace qv {

int16_t requestUnitMove(MachineTables& t, int16_t u, int32_t& target) {
    if (u < 1 || u > 6) return -1;
    const int b = rowBase(u, unit::kRowLength);
    const float maxTravel = t.unitBlocks[b + unit::kMaxTravel];
    // A maximum travel of 0 lowers a positive target to 0, and the request then goes on as a
    // reference run.
    if (maxTravel < float(target)) target = toInt32Or(maxTravel, 0);
    // A faulted unit is not moved to positions before a good reference run.
    if (target > 0 && t.unitFaults[u] != unitFault::kNone) return -1;
    const bool held = t.unitBlocks[b + unit::kState] == unit::kFaulted && target <= 0;
    // State 9 is above 0, so without the exception for held a faulted turntable would refuse the
    // very reference run that releases it. The busy cell still refuses it.
    if ((t.unitBlocks[b + unit::kState] > 0 && !held) || t.unitBlocks[b + unit::kBusy] > 0) return -1;
    if ((u == unit::kZ || u == unit::kZ2) && t.handsState > 0) return -1;
    if (held) t.unitBlocks[b + unit::kState] = unit::kIdle;
    if (target > 0) {
        t.unitBlocks[b + unit::kTarget] = float(target);
        t.unitBlocks[b + unit::kState] = unit::kMoveRequested;
        return 0;
    }
    // In hands mode 1 the reference run of unit 5 is posted through handsState, and the unit's
    // state cell stays idle.
    if (u == unit::kZ && t.handsMode == 1)
        t.handsState = 1;
    else
        t.unitBlocks[b + unit::kState] = unit::kReferenceRequested;
    return 0;
}

void requestUnitMove(MachineTables& t, int16_t& resultOut, int16_t u, int32_t& target) {
    resultOut = requestUnitMove(t, u, target);
}

void resetBalanceReadings(MachineTables& t, int b) {
    // The three fillers differ from one another, so no two cells of a fresh ring are equal.
    t.balanceCell(b, balance::kRing1) = -999999.0f;
    t.balanceCell(b, balance::kRing2) = -99998.0f;
    t.balanceCell(b, balance::kRing3) = -99997.0f;
    t.balanceCell(b, balance::kStatus) = balance::kUnstable;
}

void resetMachineState(MachineTables& t, const std::function<void(MachineTables&)>& reloadSettings) {
    const float stop[6] = {20, 1, 1, 20, 1, 1};
    for (int i = 0; i < 6; ++i) t.plcTripleRequests[triple::kFirst + i] = stop[i];
    t.gantrySequence[gantry::kStep] = 0;
    t.gantrySequence[gantry::kFirstPlace] = 0;
    t.gantrySequence[gantry::kSecondPlace] = 0;
    // Turntables 1 and 2 are left out, so their states, a fault hold included, outlast the reset.
    for (int u = unit::kY; u <= unit::kZ2; ++u) {
        t.unitCell(u, unit::kState) = 0;
        t.unitCell(u, unit::kPendingTarget) = 0;
    }
    t.transferSequence[transfer::kStep] = 0;
    t.swapSequence[bottleSwap::kStep] = 0;
    if (reloadSettings) reloadSettings(t);
    // Set after the reload, so these two values stand whatever the callback writes.
    t.stopReason = 6;
    t.machineStopped = 1;
}

}  // namespace qv
