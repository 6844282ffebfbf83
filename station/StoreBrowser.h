#pragma once

#include "station/JobTableView.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

namespace qv {

class Clock;
class DailyEventLog;
class JobTable;
class MessageFiles;
class QueueOrder;
class RecipeStore;
struct StationState;

// Calls of the browser into the panels and pop-ups of the main screen; each
// does nothing while not set.
struct StoreBrowserCalls {
    std::function<void(int)> Label18_Click;  // bottle list view
    std::function<void(int)> Label1_Click;   // 45: open the queue panel
    std::function<void()> TX3507E;           // show the recipe status pop-up
    std::function<void()> raiseQueuePanel;   // bring QV40 to the front
    // Whether the queue may put a recipe into cup slot 1..32, and whether a
    // cup slot may be emptied now; both allow when not plugged in.
    std::function<bool(int)> slotTakesRecipe;
    std::function<bool(int)> mayEmptySlot;
};

// The recipe-store browser of the main screen: store, rack, tray and slot
// selection, the store list, queueing a store slot into a cup slot, and the
// delete and clear modes.
class StoreBrowser {
public:
    static constexpr int16_t kMsgRecipeNotRead = 2745;

    StoreBrowser(StationState& state, RecipeStore& recipes, DailyEventLog& dailyEvents, MessageFiles& messages,
                 const Clock& clock, StationLabelView& view, JobTable& jobs, QueueOrder& queue);

    StoreBrowserCalls calls;
    // The store list reads its tray with one opening of the store; false
    // reads it slot by slot, each slot's ingredients looked up line by line.
    // Both show the same.
    bool readTrayAtOnce = true;

    void Label3_Click(int rack);
    void Label7_Click(int tray);
    void Label11_Click(int slot);
    void Label12_Click(int slot) { Label11_Click(slot); }
    void Label13_Click(int slot);
    // The station sequencer's redraw at the start of a pass: the selected
    // tray and slot clicked again. A station waiting for its bottles passes
    // its start every tick, so the same selection is read again at most
    // once a second.
    void redrawAtPassStart();
    void Label14_Click(int slot) { Label13_Click(slot); }
    void Label15_Click(int slot) { Label13_Click(slot); }
    void Label4_Click(int index);
    void Label5_Click(int cup);

    void prints1();
    void PRINTM(int16_t mode, int16_t unused = 0);
    void delp11(int16_t mode, int16_t slot = 0, const QString& text = QString());
    void delp11(int16_t mode, int16_t slot, const QString& text, int16_t& foundOut);
    void prints1del();

private:
    int16_t recordOf(int slot) const;
    int16_t selectedStoreCode() const;  // 0 main, 1 waiting
    void blank(int16_t storeCode, int from, int to);
    void endDeleteMode();
    void endClearMode();
    void redrawQueuePanel();
    void raiseQueuePanel();
    QString cupCaption(int cup) const;

    StationState& s_;
    RecipeStore& recipes_;
    DailyEventLog& dailyEvents_;
    MessageFiles& messages_;
    const Clock& clock_;
    StationLabelView& view_;
    JobTable& jobs_;
    QueueOrder& queue_;
    // Store-list rows whose recipe could not be read: shown blank and never
    // deleted from what the row shows.
    std::array<bool, 24> unread_{};
    // The last pass-start redraw: its time of day (-1 none) and selection.
    float passRedrawAt_ = -1;
    std::array<int16_t, 4> passRedrawOf_{};
};

}  // namespace qv
