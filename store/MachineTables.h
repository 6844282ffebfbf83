#pragma once

#include "platform/TextCodec.h"
#include "store/Cells.h"

#include <QByteArray>
#include <cstdint>
#include <functional>

namespace qv {

// Codes shared by requesters and executors.
namespace code {
constexpr float kPending = -77.0f;     // dosing request pending
constexpr float kDoseDone = 10.0f;
constexpr float kNotSettling = 995.0f;  // the balance does not settle
constexpr float kTooLittle = 996.0f;    // too little liquid
constexpr float kTimeLimit = 997.0f;    // time limit passed
constexpr float kTooManyShots = 998.0f;
constexpr int16_t kEmptyCell = -1;      // an empty mailbox cell
constexpr float kAbort = 9999.0f;       // in gantrySequence[gantry::kAbort]
}  // namespace code

// Unit numbers.
namespace unit {
constexpr int kTurntable1 = 1, kTurntable2 = 2, kY = 3, kX = 4, kZ = 5, kZ2 = 6;
constexpr int kRowLength = 20;
// Cells of a unit row (add to the row base).
constexpr int kState = 1, kCommandTime = 2, kPosition = 3, kTarget = 4, kBusy = 5, kPlcState = 6, kDistance = 7,
              kRamp = 8, kTopSpeed = 9, kStartSpeed = 10, kMaxTravel = 11, kForwardCorrection = 12,
              kTravelled = 13, kPendingTarget = 14, kLastTravelled = 16, kLastChangeTime = 17, kProgress = 18,
              kReferenceCheck = 19, kCorrectionInEffect = 20;
// States of cell 1.
constexpr float kIdle = 0, kMoveRequested = 1, kMoving = 2, kReferenceRequested = 5;
// A turntable whose move stalled or whose reference run failed: it holds its
// station (every sequencer waits for state 0) until a reference run is requested.
constexpr float kFaulted = 9;
}  // namespace unit

// Fault marks of a unit (`unitFaults` cell u). A marked unit is moved only by
// a reference run; a good reference run clears the mark.
namespace unitFault {
constexpr int16_t kNone = 0;
constexpr int16_t kStalled = 1;   // a move stopped short of its target
constexpr int16_t kNotHomed = 2;  // the last reference run did not find the reference point
}  // namespace unitFault

// Codes of `stopReason`.
namespace stopCode {
constexpr int16_t kHeadStop = 1, kStopInput = 2, kHandsNoProgress = 3, kHandsTries = 4, kInterlock = 5,
                  kReset = 6;
constexpr int16_t kUnitFault = 7;  // a move stalled, or a move of a faulted unit was refused
}  // namespace stopCode

// Cells of a dosing row (add to the row base (ch - 1) x 20).
namespace dose {
constexpr int kRowLength = 20;
constexpr int kFlag = 1, kStepTime = 2, kReadingBeforeShot = 3, kReferenceAmount = 4, kReferenceOpenTime = 6,
              kValve = 7, kTimeLimit = 8, kResult = 10, kTarget = 11, kTolerance = 12, kStartTime = 13, kShots = 14,
              kBottle = 15, kBalance = 16, kLastShotAmount = 17, kLastShotOpenTime = 18, kStartReading = 19,
              kDispensed = 20;
// Set by the station when it booked an anomalous dose from a reading that
// had not settled (the controller leaves the cell alone).
constexpr int kUnsettled = 9;
}  // namespace dose

// Cells of a balance row (add to the row base (b - 1) x 10).
namespace balance {
constexpr int kRowLength = 10;
constexpr int kRing1 = 1, kRing2 = 2, kRing3 = 3, kCalibration = 4, kTolerance = 5, kSampleTime = 6, kInterval = 7,
              kStatus = 8, kRingIndex = 9, kReading = 10;
constexpr float kStable = 3.0f, kUnstable = 12.0f;
}  // namespace balance

// Every table and scalar that the screens and the machine controller share.
// One object per program (tests make their own); all cells start at 0.
struct MachineTables {
    // Group 1: request cells.
    Cells<float, 220> dosingRequests;
    Cells<float, 32> outputTimers;
    int16_t outputCount = 0;
    Cells<int16_t, 28> plcWriteMailbox;
    Cells<int16_t, 2> plcAuxMailbox;
    Cells<float, 9> plcTripleRequests;
    Cells<float, 6> balanceCalibrateRequests;
    Cells<float, 6> balanceZeroRequests;
    Cells<float, 8> stationZeroRequests;
    Cells<float, 30> gantrySequence;
    Cells<float, 7> transferSequence;
    Cells<float, 20> swapSequence;
    Cells<float, 2> alarmRequest;

    // Group 2: live machine state.
    Cells<float, 120> unitBlocks;
    Cells<float, 60> balanceBlocks;
    int16_t machineStopped = 0;
    int16_t stopReason = 0;
    int16_t handsState = 0;
    int16_t teachMode = 0;
    int16_t targetZMode = 0;
    int16_t slowHandMove = 0;
    int16_t unit3MoveCount = 0;
    int16_t unit5MoveCount = 0;
    int32_t badUnitStateCount = 0;
    Cells<int16_t, 6> unitFaults;  // cells 1..6: unitFault:: marks
    int16_t unitHandshakePoll = 0;
    Cells<int16_t, 2> unitHandshakeFlags;
    int32_t plcStatusD310 = 0;
    Cells<float, 3> fastStirTimer;
    Cells<float, 12> channelUseFlags;
    // Per dosing channel 1..5: the value shown beside a 995 banner.
    Cells<float, 6> channelErrorValue;
    Cells<int32_t, 6> balanceSignErrors;
    int16_t firstBalance = 0;
    int16_t lastBalance = 0;
    Cells<int16_t, 2> stationBusyFlags;
    int16_t balanceCheckLaunch = 0;

    // Group 3: configuration copies, filled by the settings loader.
    QByteArray optionString;  // 10 characters
    int16_t handsMode = 0;
    int16_t unitCount = 0;
    Cells<int32_t, 190> positionX;
    Cells<int32_t, 190> positionY;
    Cells<int16_t, 190> positionZ1;
    Cells<int16_t, 190> positionZ2;
    Cells<int16_t, 190> station2BottleMap;
    Cells<float, 96> valveCalibration;
    Cells<int16_t, 190> bottleCalSeconds;
    Cells<float, 190> bottleCalGrams;
    Cells<int16_t, 6> homeOffsets;
    Cells<QByteArray, 6> balanceFormats;
    Cells<int16_t, 6> balanceSignFlags;
    float meteringTolerance = 0;
    int16_t lowContentLimit = 0;
    QByteArray dispensedKinds;
    int16_t channelStuckSeconds = 0;
    int16_t plcD1000State = 0;
    QByteArray waterGroupSides;  // 2 characters
    Cells<int16_t, 22> waterBottleGroups;
    QByteArray waterFirst;
    QByteArray dispenseKindFlag;  // 1 character
    int16_t realRecipeFlag = 0;
    QByteArray cumulativeLinePath;
    // The code page of the records' text fields, as the configuration names
    // it ("records/codepage"): every code and name shown, printed or
    // searched goes through it.
    TextCodec recordText;
    float minDoseAmount = 0;
    int32_t yThreshold = 0;
    // Read by the loader for the setup and main screens: the slow-hand ramp of
    // unit 5 (settings file 11 record 46), the 0/1 switch of settings file 44
    // record 37 and the nine values of records 40..48 (cells 1..9).
    int16_t slowHandRamp = 0;
    int16_t fullPercentSwitch = 0;
    Cells<int16_t, 9> setupIntegerSettings;

    // Cell b+k of unit u's row.
    float& unitCell(int u, int k) { return unitBlocks[rowBase(u, unit::kRowLength) + k]; }
    float& doseCell(int ch, int k) { return dosingRequests[rowBase(ch, dose::kRowLength) + k]; }
    float& balanceCell(int b, int k) { return balanceBlocks[rowBase(b, balance::kRowLength) + k]; }
};

// Posts a move (target > 0) or a reference run (target <= 0) of a unit.
// Returns 0 when posted, -1 when refused. A target beyond the unit's maximum
// travel is lowered in the caller's variable even when the request is refused.
// A unit outside 1..6 is refused and nothing changes. A unit with a fault mark
// takes only a reference run (a positive target is refused); a turntable held
// in state 9 by its fault takes that request although its state is above 0.
int16_t requestUnitMove(MachineTables& t, int16_t unit, int32_t& target);
// The same with the result in the first argument, as the callers write it.
void requestUnitMove(MachineTables& t, int16_t& resultOut, int16_t unit, int32_t& target);

// Marks a balance's sample ring empty and its status unstable.
void resetBalanceReadings(MachineTables& t, int balance);

// Stops the machine after repeated unit failures: the stop pattern on both
// signal triples, sequences and motion units 3..6 cleared, the settings
// reloaded through `reloadSettings`, stopReason 6 and machineStopped 1.
void resetMachineState(MachineTables& t, const std::function<void(MachineTables&)>& reloadSettings);

}  // namespace qv
