#pragma once

#include "station/StationCells.h"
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
    // 1 while the slot's lines wait for the ingredient lookup (a locked
    // database is asked again between ticks): not dispensed, not archived.
    Cells<int16_t, kSlots> slotLoading;

    // ---- Archiving -------------------------------------------------------
    // History serials of the slots finished in automatic label mode: cells
    // 1..15 station 1's slots 1..15, 16..30 station 2's slots 17..31; 0 = none.
    Cells<int32_t, 30> slotSerials;
    Cells<QByteArray, 30> slotSerialMonth;  // month key of each serial
    // 1 while a finished slot could not be archived: shown, kept out of its
    // station's passes and tried again at each refresh.
    Cells<int16_t, kSlots> slotNotArchived;

    // ---- Queue order -----------------------------------------------------
    Cells<int16_t, kSlots> queueOrder;  // queueOrderCell::kMode, then the ranks per station
    int16_t queueBatchOption = 0;
    // Fill sequence of each occupied slot, beside queueSlotTime: the ranks
    // follow it, so they hold across midnight. Each fill takes
    // nextFillSequence; a move to the front takes one below the station's
    // first. 0 = none (never given to a slot).
    Cells<int32_t, kSlots> queueFillSequence;
    int32_t nextFillSequence = 1;

    // ---- Recipe-store browser --------------------------------------------
    float activeStore = 1;             // 1 main store shown, 2 waiting store
    int16_t storeSlot = 0;             // selected store slot 0..23 (rack and tray: RecipeStore)
    int16_t selectedRecipeNumber = 0;  // record of the selected store slot
    QString rackLetter;
    int16_t deleteMode = 0;
    int16_t clearMode = 0;
    int16_t requeueAllowed = 0;
    int16_t storeListMode = 0;         // 0 grams, 1 code and material with the fabric weight
    int16_t endButtonArmed = 0;

    // ---- Queue side panel tables (shared with QV40) ----------------------
    static constexpr int kQueueEntries = 120;
    // Entries 1..120: main-store records in queue order, 0 = free.
    Cells<int16_t, kQueueEntries> queueRecipeNumbers;
    // Entries 1..120: store place of each entry ("C3-07"); entry 0: the tag
    // of the store slot the browser offered last.
    Cells<QByteArray, kQueueEntries> queueTags;
    Cells<int16_t, 7> queuePanelFlags;  // cells in queuePanel
    float queuePanelState = 0;  // 0 closed, 1 open, 2 ended by its end button
    // 1 = compact and redraw the queue. Kept apart from cell 2 so that every
    // store record, 999 among them, can be offered to the queue.
    int16_t queuePanelRedraw = 0;
    void requestQueuePanelRedraw() { queuePanelRedraw = 1; }
    bool queueHasEntries() const {
        for (int e = 1; e <= kQueueEntries; ++e)
            if (queueRecipeNumbers[e] > 0) return true;
        return false;
    }

    // ---- Channel state (heads 1..4) --------------------------------------
    // Bottle standing on head c (0 = none), as in bottle box Text1(c - 1).
    Cells<int16_t, kChannels> channelBottle;
    // Cell c: the head's reading at the weigh-in minus 15 g, -99 = arrived and
    // not weighed in yet, 0 = none. Cell c + chWeight::kDispensed: what the
    // balance weighed for each dose since the weigh-in.
    Cells<float, 8> channelWeights;
    // Cell c: clock (s) when the settle period began, 0 = none; the other
    // cells in chTime.
    Cells<float, 8> channelTimes;
    Cells<int16_t, kChannels> channelBlockedBottle;     // blocked on head c, 0 = none
    Cells<int16_t, kChannels> channelHaltBottle;        // halted with 995 on head c
    Cells<int16_t, kChannels> channelSeenBottle;        // last seen by the sequencer
    Cells<int16_t, kChannels> channelExtraFlushBottle;  // extra flush already added
    Cells<int16_t, kChannels> channelWaterSlot;         // cup slot of a water-bottle dose, 0 = a line
    Cells<float, kChannels> channelLastReading;         // reading when the last dose ended
    Cells<int16_t, kChannels> channelLastBottle;        // bottle of the last dose, 0 after an edit

    // Grams left in the bottle on head c (1..4): its weigh-in value, less
    // what was dispensed since, less the empty-bottle weight. Every reader of
    // a head's content takes it from here.
    float headBottleContent(int c) const {
        if (c < 1 || c > kChannels) throw CellRangeError("head " + std::to_string(c) + " outside 1..4");
        return channelWeights[c] - channelWeights[c + chWeight::kDispensed] - supervisorState[sup::kEmptyBottleWeight];
    }

    // ---- Station run blocks ----------------------------------------------
    Cells<float, 40> stationRunState;  // row per station, kRunBlockLength cells (runBlock)
    // Sequencer cells per station 1..2.
    Cells<int16_t, 2> stationChannelTurn;   // channel the pick tries first: 0 first, 1 second
    Cells<int16_t, 2> stationFlushChannel;  // head being flushed; 999 a flush just ended
    Cells<float, 2> stationFlushSeconds;    // valve time of the pending flush
    Cells<int16_t, 2> stationCurrentLine;   // recipe line of the picked line
    Cells<int16_t, 2> stationDoseIssued;    // 1 once the run issued a request
    // 1 from posting the main request until its booking; a stop leaves it set,
    // so the booking still happens and a restart waits for it.
    Cells<int16_t, 2> stationDosePosted;
    // Water slot of each channel's posted dose, for its booking.
    Cells<int16_t, kChannels> channelPostedWaterSlot;

    // ---- Bottle supervisor -----------------------------------------------
    Cells<float, 40> supervisorState;  // cells in sup, states in supState
    Cells<float, 8> zeroCheck;         // cells in zeroAccept
    Cells<int16_t, 2> sideSupervisionOff;
    Cells<int16_t, 5> zeroPromptState;  // cells and phases in zeroPrompt
    Cells<int16_t, 1> gantryParkFlags;  // cells in gantryPark
    float arrivalWaitStart = 0;
    int16_t bottleBroughtFlag = 0;
    int32_t handCheckCount = 0;
    Cells<float, 1> headStopMove;        // cells in headMove
    float headStopStepStart = 0;         // when the head stop began waiting in its step
    Cells<int16_t, 4> arrivalRetries;
    Cells<int16_t, 4> zeroFailures;      // failed zero checks per channel
    // Bottle recorded on a head that its balance never showed there, and
    // the hand that carried it (0 none): it is not picked from the head.
    Cells<int16_t, 4> unseenBottle;
    Cells<int16_t, 4> unseenBottleHand;

    // ---- Recipe-entry hand-over -----------------------------------------
    float recipeEntryWaitStart = 0;

    // ---- Operator commands and cup slot filling --------------------------
    int16_t autoFillLimit = 0;    // highest slot within a station the tray fill uses, 0 = none

    // ---- Dosing dialogs, prompt timers and bottle panel ------------------
    // 1 when the operator cancelled head c's dose in its progress window: the
    // booking of that dose writes no anomaly record and clears the cell.
    Cells<int16_t, kChannels> channelDoseCancelled;
    // Problem-list countdown: when it started (0 = not started) and the start
    // of the list's current 4 s blink period.
    float alarmCountdownStart = 0;
    float problemBlinkTime = 0;
    // Working tables of the bottle list, bottles 1..200, emptied at each fill.
    static constexpr int kListBottles = 200;
    Cells<int16_t, kListBottles> bottleListNumber;  // cells 1..: the list in order
    Cells<float, kListBottles> bottleListValue;     // the value of each list entry
    Cells<float, kListBottles> weighBackValue;      // per bottle: weigh-back value in the pool
    Cells<QString, kListBottles> weighBackUse;      // per bottle: last-use text of the pool
    // Recipe status pop-up: the store record (1..4608) the browser posts for
    // it to show, 0 = nothing; the pop-up sets it back to 0 once read.
    int32_t statusRecipeNumber = 0;
};

}  // namespace qv
