#pragma once

#include "store/Cells.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace qv {

// The main screen's arrays that the station's work shares: the start-up
// values, the cup-slot job table, the queue order, the channel state, the
// station run blocks and the bottle supervisor's cells. One object, owned by
// the main screen and passed by reference to each piece of station work.
// Cells keep the system's numbering (cell 0 and row 0 exist and are unused
// where the table starts at 1); every access is checked.
struct StationState {
    static constexpr int kSlots = 32;           // cup slots 1..16 station 1, 17..32 station 2
    static constexpr int kSlotsPerStation = 16;
    static constexpr int kLinesPerSlot = 15;
    static constexpr int kRows = kSlots * kLinesPerSlot;  // line rows 1..480
    static constexpr int kChannels = 4;
    static constexpr int kRunBlockLength = 20;  // cells per station in stationRunState

    // Row of line n (1..15) of slot s (1..32).
    static constexpr int lineRow(int s, int n) { return (s - 1) * kLinesPerSlot + n; }

    // ---- Start-up values -------------------------------------------------
    Cells<int16_t, 2> flushCup;        // cells 1..2, per station
    float dosingTimeLimit = 0;
    QByteArray channelEnableFlags = "    ";  // "1"/"0" per head
    Cells<int16_t, 2> bottleLimits;
    float minimumLineAmount = 0;
    int16_t labelPrintMode = 0;
    Cells<int16_t, 2> stationWaterOff;  // cells 1..2
    int16_t fabricOffWater = 0;
    int16_t gantryRehomeLimit = 0;
    int16_t queuePanelSetting = 0;
    int16_t mainLoopHeld = 0;
    int16_t historyCodeTag = 0;
    int16_t cupSlotCursor1 = 0;
    int16_t cupSlotCursor2 = 0;

    // ---- Cup-slot job table ----------------------------------------------
    Cells<int16_t, kSlots> queueSlotPosition;  // main-store record, 0 = empty
    Cells<float, kSlots> queueSlotTime;        // seconds since midnight of the fill
    Cells<float, kSlots> slotWaterTarget;
    Cells<float, kSlots> slotWaterDosed;
    Cells<int16_t, kRows> slotLineBottle;
    Cells<float, kRows> slotLineTarget;
    Cells<float, kRows> slotLineDispensed;
    Cells<QString, kRows> slotLineCode;
    Cells<int16_t, kRows> slotLineKind;
    Cells<float, kRows> slotLineUnitPrice;
    Cells<int16_t, kRows> slotLineUnit;

    // ---- Archiving -------------------------------------------------------
    // History serials of the slots finished in automatic label mode: cells
    // 1..15 station 1's slots 1..15, 16..30 station 2's slots 17..31; 0 = none.
    Cells<int32_t, 30> slotSerials;
    Cells<QByteArray, 30> slotSerialMonth;  // month key of each serial
    // 1 while a finished slot could not be archived: shown, kept out of its
    // station's passes and tried again at each refresh.
    Cells<int16_t, kSlots> slotNotArchived;

    // ---- Queue order -----------------------------------------------------
    Cells<int16_t, kSlots> queueOrder;  // cell 0 the order mode
    int16_t queueBatchOption = 0;

    // ---- Channel state (heads 1..4) --------------------------------------
    Cells<int16_t, kChannels> channelBottle;
    Cells<float, 8> channelWeights;   // c: weigh-in value; c + 4: booked since
    Cells<float, 8> channelTimes;     // 0: settle count; c: settle start; c + 4: stable ticks
    Cells<int16_t, kChannels> channelBlockedBottle;
    Cells<int16_t, kChannels> channelHaltBottle;
    Cells<int16_t, kChannels> channelSeenBottle;
    Cells<int16_t, kChannels> channelExtraFlushBottle;
    Cells<int16_t, kChannels> channelWaterSlot;
    Cells<float, kChannels> channelLastReading;
    Cells<int16_t, kChannels> channelLastBottle;

    // ---- Station run blocks ----------------------------------------------
    Cells<float, 40> stationRunState;  // row per station, kRunBlockLength cells

    // ---- Bottle supervisor -----------------------------------------------
    Cells<float, 40> supervisorState;
    Cells<float, 8> zeroCheck;
    Cells<int16_t, 2> sideSupervisionOff;
    // Cell 0 the zero prompt's phase (0 not shown, 1 shown, 2 acknowledged,
    // 3 zeroing, 4 done); 1..4 channel done while zeroing; 5 stray-weight banner shown.
    Cells<int16_t, 5> zeroPromptState;
    Cells<int16_t, 1> gantryParkFlags;  // 0: a gantry run this cycle; 1: parked or re-homed
    float arrivalWaitStart = 0;
    int16_t bottleBroughtFlag = 0;
    int32_t handCheckCount = 0;
    Cells<float, 1> headStopMove;        // 0: head position; 1: step of the head stop
    float headStopStepStart = 0;         // when the head stop began waiting in its step
    Cells<int16_t, 4> arrivalRetries;
    Cells<int16_t, 4> zeroFailures;      // failed zero checks per channel
    // Bottle recorded on a head that its balance never showed there, and
    // the hand that carried it (0 none): it is not picked from the head.
    Cells<int16_t, 4> unseenBottle;
    Cells<int16_t, 4> unseenBottleHand;
    int16_t bringStationTurn = 0;        // 1: the bring choice serves station 1 first

    // ---- Recipe-entry hand-over -----------------------------------------
    float recipeEntryWaitStart = 0;
};

}  // namespace qv
