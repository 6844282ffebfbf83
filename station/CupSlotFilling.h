#pragma once

#include "station/OperatorCommandsView.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace qv {

class Clock;
class MessageFiles;
class RecipeStore;
struct StationState;

// Work of the store browser, the job table and the panels that TO and
// auto1 run. Each is skipped while not plugged in.
struct CupSlotCalls {
    std::function<void(int)> Label11_Click;  // browser: select store slot 0..23
    std::function<void(int)> Label5_Click;   // browser: queue the selected slot into cup label 0..31
    std::function<void(int16_t)> gggccc;     // job table: load a slot's lines
    std::function<void(int16_t&, int16_t&)> PRINT2;
    // Queue order: a slot takes a record at a time of day. Without it the
    // slot's position and time are set here.
    std::function<void(int slot, int16_t record, float time)> fillSlot;
    std::function<void(int)> Label1_Click;   // operator panel (45 opens the queue panel)
    std::function<void(int)> Label18_Click;  // bottle panel (9 its second view)
    std::function<void()> raiseQueuePanel;   // brings QV40 to the front
};

// TO 1 and TO 2 and the tray fill auto1: recipes into a station's cup slots
// from the queue or the shown tray, the shown tray into the queue, or in
// delete mode the station's slots emptied.
class CupSlotFilling {
public:
    static constexpr int16_t kMsgRunningNotEmptied = 2761;
    static constexpr int16_t kMsgQueueFull = 2762;
    static constexpr int16_t kMsgQueuedRecipeGone = 2763;

    CupSlotFilling(StationState& state, RecipeStore& recipes, MessageFiles& messages, const Clock& clock,
                   OperatorCommandsView& view);

    CupSlotCalls calls;

    // TO s: index 8 (station 1) or 9 (station 2).
    void TO(int index);
    void auto1(int index);

    // Whether the queue or the tray may put a recipe into cup slot 1..32:
    // below its station's flush cup and never the station's last slot.
    bool slotTakesRecipe(int slot) const;
    // Whether a station's cup slot may be emptied now: not while the
    // station runs. Logs what a slot that received grams had received.
    bool mayEmptySlot(int slot);

private:
    int stationOf(int index) const { return index == 8 ? 1 : 2; }
    bool stationRunning(int s) const;
    // Last label index of the tray fill of station s, below its flush cup.
    int fillEnd(int s) const;
    void queueTransfer(int s);
    void trayToQueue();
    void emptySlots(int s);
    void trayFill(int s);
    bool alreadyQueued(int16_t record) const;
    int firstFreeEntry() const;
    // The trimmed code of a main-store record; empty when it cannot be read.
    QString codeOf(int16_t record);
    void logReceived(int slot);
    QString text(int16_t number, const char* fallback);

    StationState& s_;
    RecipeStore& recipes_;
    MessageFiles& messages_;
    const Clock& clock_;
    OperatorCommandsView& view_;
};

}  // namespace qv
