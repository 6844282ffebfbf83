/*
 * Turns the recipe queued in a cup slot into lines with a bottle and a target amount, shows them,
 * and passes the slot to archiving when nothing is left to dose. gggccc clears the slot, reads its
 * store record and begins a staged load. The lookups run a few at a time, there and in
 * advanceLoading, and the slot's rows are filled together in commitLoad. An unreadable record or a
 * database that stays locked ends in refuse, which empties the slot. PRINT2 draws the queue from
 * the same state and also starts the archiving, so a redraw can empty a slot.
 */
#include "station/JobTable.h"

#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/TextCodec.h"
#include "platform/Values.h"
#include "station/QueueOrder.h"
#include "station/SlotArchiving.h"
#include "station/StationState.h"
#include "store/DoseArithmetic.h"
#include "store/IngredientDatabase.h"
#include "store/MachineTables.h"
#include "store/MessageFiles.h"
#include "store/RecipeStore.h"

#include <cmath>
#include <exception>
#include <utility>

namespace qv {

namespace {

using Array = StationLabelView::Array;
constexpr int kLines = StationState::kLinesPerSlot;
// Label9 is one flat array with eight cells to a slot, so slot 3 begins at cell 16.
constexpr int kCellsPerSlot = 8;
constexpr int16_t kLastRackPlace = 180;
// A recipe whose water field holds this value gets a water target of zero in commitLoad.
constexpr double kNoWater = -99999;

bool validSlot(int slot) { return slot >= 1 && slot <= StationState::kSlots; }

QString picture(double v, const char* pattern) { return QString::fromLatin1(formatPicture(v, pattern)); }


// Thrown by the retry pause while a lookup must not wait: the lookup is
// asked again at a later tick instead.
struct LookupDeferred {};

// Puts the database's retry pause back however the lookup ends.
class DeferredPause {
public:
    explicit DeferredPause(IngredientDatabase& db) : db_(db), saved_(std::move(db.retryPause)) {
        db_.retryPause = [] { throw LookupDeferred{}; };
    }
    ~DeferredPause() { db_.retryPause = std::move(saved_); }
    DeferredPause(const DeferredPause&) = delete;
    DeferredPause& operator=(const DeferredPause&) = delete;

private:
    IngredientDatabase& db_;
    std::function<void()> saved_;
};

}  // namespace

JobTable::JobTable(StationState& state, MachineTables& tables, RecipeStore& recipes, IngredientDatabase& ingredients,
                   MessageFiles& messages, const Clock& clock, StationLabelView& view, QueueOrder& queue)
    : s_(state),
      t_(tables),
      recipes_(recipes),
      ingredients_(ingredients),
      messages_(messages),
      clock_(clock),
      view_(view),
      queue_(queue) {}

// A message that cannot be read is replaced by its number, so a failed read does not break off the
// drawing that asked for it.
QString JobTable::text(int16_t messageNo) {
    try {
        return messages_.message(messageNo).trimmed();
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "job table: message" << messageNo << "not read:" << e.what();
        return QString::number(messageNo);
    }
}

// The rest must exceed both 0.3 % of the target and 0.03. The fixed bound governs targets below 10
// and the share governs those above: a target of 5 is done at 0.03 left, a target of 20 at 0.06.
bool JobTable::linePending(int row) const {
    const float target = s_.slotLineTarget[row];
    const float remaining = target - s_.slotLineDispensed[row];
    return target > s_.minimumLineAmount && remaining > 0.003f * target && remaining > 0.03f;
}

bool JobTable::waterPending(int slot) const { return s_.slotWaterTarget[slot] - s_.slotWaterDosed[slot] > kWaterLeftGrams; }

// Without `all` the unit price and unit stay as they were; PRINT2 clears the rows of an empty slot
// that way.
void JobTable::clearRows(int slot, bool all) {
    for (int n = 1; n <= kLines; ++n) {
        const int r = StationState::lineRow(slot, n);
        s_.slotLineCode[r] = QString();
        s_.slotLineDispensed[r] = 0;
        s_.slotLineTarget[r] = 0;
        s_.slotLineBottle[r] = 0;
        s_.slotLineKind[r] = 0;
        // Archiving writes the letters of every row: an earlier recipe's
        // must not survive in the rows this one leaves inactive.
        if (all) {
            s_.slotLineUnitPrice[r] = 0;
            s_.slotLineUnit[r] = 0;
        }
    }
}

// Any earlier load of the slot is dropped and its rows are cleared first, so an empty queue
// position or a failed read leaves no old lines behind. The second parameter is not used. The
// first lookups run at once, so a short recipe can already be committed on return.
void JobTable::gggccc(int16_t slot, int16_t) {
    if (!validSlot(slot)) {
        qCWarning(lcStation) << "job table: no cup slot" << slot << "to load";
        return;
    }
    loads_[slot] = SlotLoad();
    s_.slotLoading[slot] = 0;
    refused_[slot] = false;
    clearRows(slot, true);
    s_.slotWaterTarget[slot] = 0;
    s_.slotWaterDosed[slot] = 0;

    const int16_t record = s_.queueSlotPosition[slot];
    if (record == 0) return;
    if (record < 1 || record > RecipeStore::kRecords) {
        qCWarning(lcStation) << "job table: slot" << slot << "names store record" << record << ", which is no slot of the store";
        refuse(slot, kMsgRecipeNotRead);
        return;
    }
    int16_t rec = record, err = 0;
    recipes_.accessRecipeStore(RecipeStore::kRead, rec, RecipeStore::kMain, err);
    if (err == RecipeStore::kErrorValue) {
        qCWarning(lcStation) << "job table: recipe" << record << "of the main store not read; slot" << slot << "stays empty";
        refuse(slot, kMsgRecipeNotRead);
        return;
    }
    SlotLoad& load = loads_[slot];
    load.active = true;
    // The load keeps its own recipe because it can last over several ticks, and loading another
    // slot meanwhile reads into the same store buffer.
    load.recipe = recipes_.recipeBuffer;
    s_.slotLoading[slot] = 1;
    continueLoad(slot, kLookupsPerPass);
}

// Works out one line into load.lines and leaves the slot's rows alone. Inactive means a blank code
// or a value that is not above zero, Locked means the line must be asked again, and Done also
// covers a code that was not found.
JobTable::Lookup JobTable::lookUpLine(int slot, int line, SlotLoad& load) {
    const RecipeRecord& recipe = load.recipe;
    const QByteArray code = trimBlanks(recipe.ingredientCodes[line - 1]);
    const float value = recipe.nominalValue(line);
    StagedLine& out = load.lines[line];
    out = StagedLine();
    if (code.isEmpty() || !(value > 0)) return Lookup::Inactive;

    float weight = float(leadingValue(recipe.fabricWeight));
    const float bath = float(leadingValue(recipe.totalBath));
    QByteArray kind, unit, unitRaw;
    int16_t bottle = recipe.preferredPair(line);
    float conc = 0, amount = 0;
    try {
        DeferredPause noWait(ingredients_);
        chooseBottleAndAmount(ingredients_, t_, code, value, weight, bath, kind, unit, unitRaw, bottle, conc, amount);
    } catch (const LookupDeferred&) {
        return Lookup::Locked;
    }

    out.code = t_.recordText.decode(code);
    // The unit is set for every ingredient found; a code not in the
    // database leaves an empty line (no bottle, no letters, no price).
    const bool found = !unit.isEmpty();
    if (!found) {
        qCWarning(lcStation) << "job table: slot" << slot << "line" << line << "ingredient" << code << "is not in the database";
        return Lookup::Done;
    }
    // An infinite or undefined amount would spoil load.sum and with it the water of the whole
    // slot, so it counts as zero.
    if (!std::isfinite(amount)) {
        qCWarning(lcStation) << "job table: slot" << slot << "line" << line << "gives no amount from" << value << "on"
                             << weight << "/" << bath;
        amount = 0;
    }
    // Slots of the second station take the bottle number mapped for them, if there is one. This
    // comes before the limit check below, so the mapped number is the one checked.
    if (slot > StationState::kSlotsPerStation && bottle >= 1 && bottle <= kLastRackPlace &&
        t_.station2BottleMap[bottle] > 0)
        bottle = t_.station2BottleMap[bottle];
    out.kind = trimBlanks(kind) == "D" ? 1 : 2;
    out.unitPrice = float(leadingValue(ingredients_.ingredientBuffer.unitPrice(), 8));
    out.unit = unitRaw == "%" ? 100 : 1000;
    out.bottle = bottle;
    out.target = amount;
    load.sum += double(amount);
    // A bottle above the highest bottle number, or one that is no rack
    // place, is never dosed; its amount still comes off the water.
    if (bottle > s_.bottleLimits[1] || bottle < 1 || bottle > kLastRackPlace) out.target = 0;
    return Lookup::Done;
}

int JobTable::continueLoad(int slot, int budget) {
    SlotLoad& load = loads_[slot];
    int used = 0;
    while (load.line <= kLines) {
        if (used >= budget) return used;
        const Lookup got = lookUpLine(slot, load.line, load);
        if (got == Lookup::Inactive) {
            ++load.line;
            continue;
        }
        ++used;
        if (got == Lookup::Locked) {
            // load.line stays where it is, so the same line is asked again. The count returns to
            // zero after a lookup that gets through, so it measures failures in a row on one line.
            ++load.tries;
            load.locked = true;
            load.lastTry = clock_.now();
            if (load.tries >= kLookupTries) {
                qCWarning(lcStation) << "job table: the ingredient database stayed locked; slot" << slot << "line"
                                     << load.line << "has no bottle and the slot is refused";
                refuse(slot, kMsgDatabaseLocked);
            }
            return used;
        }
        ++load.line;
        load.tries = 0;
        load.locked = false;
    }
    commitLoad(slot);
    return used;
}

// Copies the staged lines, inactive ones included, over the slot's rows, so no row keeps a value
// from before.
void JobTable::commitLoad(int slot) {
    SlotLoad& load = loads_[slot];
    const RecipeRecord& recipe = load.recipe;
    for (int n = 1; n <= kLines; ++n) {
        const StagedLine& l = load.lines[n];
        const int r = StationState::lineRow(slot, n);
        s_.slotLineCode[r] = l.code;
        s_.slotLineKind[r] = l.kind;
        s_.slotLineUnitPrice[r] = l.unitPrice;
        s_.slotLineUnit[r] = l.unit;
        s_.slotLineBottle[r] = l.bottle;
        s_.slotLineTarget[r] = l.target;
        s_.slotLineDispensed[r] = 0;
    }
    const double weight = leadingValue(recipe.fabricWeight);
    // Fabric weight comes off the water only when the setting is on. A bath of 500 with amounts of
    // 35.5 and a weight of 50 gives 414.5 with it and 464.5 without.
    const double off = s_.fabricOffWater > 0 ? weight : 0;
    float water = float(leadingValue(recipe.totalBath) - load.sum - off);
    if (leadingValue(recipe.water, 7) == kNoWater) water = 0;
    if (!std::isfinite(water)) water = 0;
    s_.slotWaterTarget[slot] = water;
    s_.slotWaterDosed[slot] = 0;
    // `recipe` refers into this load, so whatever is needed from it must be read before the reset.
    load = SlotLoad();
    s_.slotLoading[slot] = 0;
    print3(int16_t(slot));
}

// refused_ outlasts the emptied queue position: PRINT2 keeps Label5 in colour 12 instead of 8
// until gggccc runs for the slot again.
void JobTable::refuse(int slot, int16_t messageNo) {
    loads_[slot] = SlotLoad();
    s_.slotLoading[slot] = 0;
    clearRows(slot, true);
    s_.slotWaterTarget[slot] = 0;
    s_.slotWaterDosed[slot] = 0;
    queue_.empty(int16_t(slot));
    refused_[slot] = true;
    view_.setCaption(Array::Label5, slot - 1, text(messageNo));
    view_.setForeColor(Array::Label5, slot - 1, 12);
}

// The slots share one budget in slot order, so lower slots are served first and the others
// continue in later passes. A locked slot still inside its retry wait is skipped without using any
// budget.
void JobTable::advanceLoading() {
    const QDateTime now = clock_.now();
    int budget = kLookupsPerPass;
    for (int slot = 1; slot <= StationState::kSlots && budget > 0; ++slot) {
        SlotLoad& load = loads_[slot];
        if (!load.active) continue;
        if (s_.queueSlotPosition[slot] <= 0) {
            // Emptied meanwhile by a writer that did not reload it.
            load = SlotLoad();
            s_.slotLoading[slot] = 0;
            continue;
        }
        // A clock set back makes the wait end at once rather than never.
        const qint64 waited = load.lastTry.msecsTo(now);
        if (load.locked && waited >= 0 && waited < kRetryMs) continue;
        try {
            budget -= continueLoad(slot, budget);
        } catch (const std::exception& e) {
            qCWarning(lcStation) << "job table: loading slot" << slot << "failed:" << e.what();
            // Refusing the slot keeps a failing load from being repeated at each pass, and the
            // loop goes on to the other slots.
            refuse(slot, kMsgRecipeNotRead);
        }
        // The load is inactive here once it has been committed or refused, so the slot is redrawn
        // without its loading text.
        if (!loads_[slot].active) refreshSlot(slot);
    }
}

// PRINT2 may widen the range through its references, so it gets local copies.
void JobTable::refreshSlot(int slot) {
    int16_t first = int16_t(slot), last = int16_t(slot);
    PRINT2(first, last);
}

void JobTable::print3(int16_t slot, int16_t) {
    if (!validSlot(slot)) {
        qCWarning(lcStation) << "job table: no cup slot" << slot << "to show";
        return;
    }
    const bool one = slot <= StationState::kSlotsPerStation;
    const int firstRow = one ? 0 : 15;
    for (int n = 1; n <= kLines; ++n) {
        const int p = firstRow + n - 1, r = StationState::lineRow(slot, n);
        view_.setBackColor(Array::Label10, p, 8);
        // Decided by the bottle and not by the code, so an ingredient without a bottle shows as a
        // blank row.
        if (s_.slotLineBottle[r] < 1) {
            for (Array a : {Array::Label2, Array::Label10, Array::Label16, Array::Label17}) view_.setCaption(a, p, QString());
            continue;
        }
        const float target = s_.slotLineTarget[r], dispensed = s_.slotLineDispensed[r];
        const float remaining = target - dispensed;
        view_.setCaption(Array::Label2, p, s_.slotLineCode[r]);
        view_.setCaption(Array::Label10, p, picture(target, "##0.00"));
        view_.setCaption(Array::Label16, p, picture(remaining, "##0.00"));
        // Colour 15 marks a line with 0.025 or less left, 14 one that is partly dispensed and 11
        // one not yet begun. This bound serves the display; whether a line still counts as open is
        // decided by linePending.
        view_.setForeColor(Array::Label16, p, remaining <= 0.025f ? 15 : dispensed > 0 ? 14 : 11);
        view_.setCaption(Array::Label17, p, s_.slotLineKind[r] == 1 ? QStringLiteral("D") : QStringLiteral("A"));
    }
    view_.setCaption(Array::Label18, one ? 20 : 21, picture(s_.slotWaterTarget[slot], "##0.00"));
    view_.setCaption(Array::Label18, one ? 24 : 25, picture(s_.slotWaterTarget[slot] - s_.slotWaterDosed[slot], "##0.00"));
}

// Redraws the slots from first to last. Queue mode 1, or a zero in either argument, widens the
// range to every slot, and the caller sees the widened values. A slot shows the loading text, or
// its water followed by its pending lines.
void JobTable::PRINT2(int16_t& first, int16_t& last) {
    int16_t noted[5] = {};
    for (int c = 1; c <= StationState::kChannels; ++c) {
        noted[c] = s_.channelBottle[c];
        view_.setForeColor(Array::Text1, c - 1, 15);
    }
    if (s_.queueOrder[queueOrderCell::kMode] == 1 || first == 0 || last == 0) {
        first = 1;
        last = StationState::kSlots;
    }
    const int from = std::max<int>(first, 1), to = std::min<int>(last, StationState::kSlots);
    for (int slot = from; slot <= to; ++slot) {
        const int cell0 = (slot - 1) * kCellsPerSlot;
        for (int k = 0; k < kCellsPerSlot; ++k) view_.setCaption(Array::Label9, cell0 + k, QString());

        if (s_.queueSlotPosition[slot] == 0) {
            clearRows(slot, false);
            view_.setForeColor(Array::Label5, slot - 1, refused_[slot] ? 12 : 8);
            continue;
        }
        if (s_.slotLoading[slot] == 1) {
            view_.setCaption(Array::Label9, cell0, text(kMsgLoading));
            view_.setForeColor(Array::Label9, cell0, 13);
            continue;
        }

        int count = 0;
        const int side = slot <= StationState::kSlotsPerStation ? 1 : 2;
        if (t_.waterGroupSides.size() >= side && t_.waterGroupSides.at(side - 1) == '1' && waterPending(slot)) {
            // For side 2 with 3 in cell 22, the group is 10 + 3 = 13.
            const int group = (side - 1) * 10 + t_.waterBottleGroups[20 + side];
            if (t_.waterBottleGroups.valid(group)) {
                view_.setCaption(Array::Label9, cell0, picture(double(t_.waterBottleGroups[group]), "##0"));
                view_.setForeColor(Array::Label9, cell0, 15);
            } else {
                qCWarning(lcStation) << "job table: water bottle group cell" << group << "does not exist";
            }
            // Counted even when the group cell does not exist: the water is still open, so the
            // slot must not pass for finished, and its first cell stays blank.
            count = 1;
        }
        // Pending lines beyond the eighth cell are not drawn. That cannot make a slot look
        // finished, because the count is then already above zero.
        for (int n = 1; n <= kLines && count < kCellsPerSlot; ++n) {
            const int r = StationState::lineRow(slot, n);
            if (!linePending(r)) continue;
            const int16_t bottle = s_.slotLineBottle[r];
            for (int c = 1; c <= StationState::kChannels; ++c)
                if (noted[c] == bottle) view_.setForeColor(Array::Text1, c - 1, 11);
            view_.setCaption(Array::Label9, cell0 + count, picture(double(bottle), "##0"));
            view_.setForeColor(Array::Label9, cell0 + count, s_.slotLineKind[r] == 1 ? 11 : 14);
            ++count;
        }
        // Water is tested again because a side whose flag is not '1' adds nothing to the count
        // while its water is still open. The position test keeps out negative values, which passed
        // the test for zero above.
        if (count == 0 && !waterPending(slot) && s_.queueSlotPosition[slot] > 0) archiveFinished(slot);
    }
    queue_.pp32timer();
}

// Without a successful archive the slot is not emptied here, so a later PRINT2 that still finds it
// finished tries again.
void JobTable::archiveFinished(int slot) {
    ArchiveOutcome outcome;
    if (archiving_) {
        try {
            outcome = archiving_->PUTBB32(s_.queueSlotPosition[slot], int16_t(slot));
        } catch (const std::exception& e) {
            qCWarning(lcStation) << "job table: archiving slot" << slot << "failed:" << e.what();
            outcome = ArchiveOutcome();
        }
    }
    const int cell0 = (slot - 1) * kCellsPerSlot;
    if (!outcome.archived) {
        view_.setCaption(Array::Label9, cell0, text(kMsgNotArchived));
        view_.setForeColor(Array::Label9, cell0, 12);
        return;
    }
    queue_.empty(int16_t(slot));
    if (s_.labelPrintMode != 2 || outcome.serial <= 0) return;
    int cell = 0;
    // Slots 1 to 15 use cells 1 to 15 and slots 17 to 31 use cells 16 to 30, so slot 17 goes to
    // cell 16.
    if (slot <= 15)
        cell = slot;
    else if (slot >= 17 && slot <= 31)
        cell = slot - 1;
    if (cell == 0) return;  // the last slot of each station has no serial cell
    s_.slotSerials[cell] = outcome.serial;
    s_.slotSerialMonth[cell] = outcome.monthKey;
}

// Shades Label9 in greys that darken slot by slot from 105 down to 7. Mode 1 paints the first
// station, mode 2 the second, whose cells begin at 128 (16 slots of 8), and mode 0 both. With 15
// steps, the sixteenth slot of each station is left unpainted.
void JobTable::PRINT55(int16_t mode) {
    for (int i = 0; i <= 14; ++i) {
        const int g = 105 - 7 * i;
        for (int k = 0; k < kCellsPerSlot; ++k) {
            if (mode == 0 || mode == 1) view_.setBackColor(Array::Label9, i * kCellsPerSlot + k, rgb(g, g, g));
            if (mode == 0 || mode == 2) view_.setBackColor(Array::Label9, 128 + i * kCellsPerSlot + k, rgb(g, g, g));
        }
    }
}

}  // namespace qv
