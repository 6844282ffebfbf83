#pragma once

#include "station/JobTableView.h"
#include "store/RecipeRecord.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>

namespace qv {

class Clock;
class IngredientDatabase;
class MessageFiles;
class QueueOrder;
class RecipeStore;
class SlotArchiving;
struct MachineTables;
struct StationState;

// The cup-slot job table: loading a slot's recipe into its 15 line rows, the
// refresh of the cup grid that hands finished slots to archiving, the line
// panel of a slot and the grey shading of the cup grid.
//
// Loading never waits on the UI thread: a line whose ingredient lookup finds
// the database locked is asked again from advanceLoading() between ticks,
// every 0.35 s and at most ten times, and a call or tick looks up at most
// kLookupsPerPass lines (each reads the whole database), the rest following
// at the next ticks. Meanwhile the slot is marked loading (`slotLoading`),
// holds no line to dose and is not archived; its rows are written only once
// every line has its bottle. When the lookups keep failing the slot is
// refused and emptied, so no ingredient is dropped.
class JobTable {
public:
    // Message numbers of what the table tells the operator.
    static constexpr int16_t kMsgRecipeNotRead = 2741;
    static constexpr int16_t kMsgDatabaseLocked = 2742;
    static constexpr int16_t kMsgLoading = 2743;
    static constexpr int16_t kMsgNotArchived = 2744;

    static constexpr int kLookupTries = 10;
    static constexpr int kLookupsPerPass = 5;
    static constexpr qint64 kRetryMs = 350;
    static constexpr float kWaterLeftGrams = 1.0f;

    JobTable(StationState& state, MachineTables& tables, RecipeStore& recipes, IngredientDatabase& ingredients,
             MessageFiles& messages, const Clock& clock, StationLabelView& view, QueueOrder& queue);

    // Where finished slots go; until archiving is plugged in, nothing is
    // archived and finished slots stay in place.
    void setArchiving(SlotArchiving& archiving) { archiving_ = &archiving; }

    void gggccc(int16_t slot, int16_t unused = 0);
    void PRINT2(int16_t& first, int16_t& last);
    void print3(int16_t slot, int16_t unused = 0);
    void PRINT55(int16_t mode);

    // One pass of the lookups that wait on a locked ingredient database;
    // the main loop calls it every tick.
    void advanceLoading();

    // A line still to dose, by the table's rule.
    bool linePending(int row) const;
    // The slot's water still to add.
    bool waterPending(int slot) const;

private:
    struct StagedLine {
        int16_t bottle = 0;
        float target = 0;
        QString code;
        int16_t kind = 0;
        float unitPrice = 0;
        int16_t unit = 0;
    };
    struct SlotLoad {
        bool active = false;
        RecipeRecord recipe;
        int line = 1;       // next line to look up
        int tries = 0;      // lookups of that line so far
        bool locked = false;  // that line's last lookup found the database locked
        QDateTime lastTry;  // time of the last lookup
        double sum = 0;     // grams of the lines so far
        std::array<StagedLine, 16> lines{};
    };

    void clearRows(int slot, bool all);
    enum class Lookup { Inactive, Done, Locked };
    // Looks up to `budget` lines up from load.line on and commits the rows
    // when the last is done; returns the lookups made.
    int continueLoad(int slot, int budget);
    // One lookup without the retry pause.
    Lookup lookUpLine(int slot, int line, SlotLoad& load);
    void commitLoad(int slot);
    void refuse(int slot, int16_t messageNo);
    void refreshSlot(int slot);
    void archiveFinished(int slot);
    QString text(int16_t messageNo);

    StationState& s_;
    MachineTables& t_;
    RecipeStore& recipes_;
    IngredientDatabase& ingredients_;
    MessageFiles& messages_;
    const Clock& clock_;
    StationLabelView& view_;
    QueueOrder& queue_;
    SlotArchiving* archiving_ = nullptr;
    std::array<SlotLoad, 33> loads_{};
    // Slots whose last loading was refused: their cup-slot caption says why.
    std::array<bool, 33> refused_{};
};

}  // namespace qv
