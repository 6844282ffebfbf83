/*
 * Drives the recipe-store browser: a click on a rack selects its first tray, a click on a tray
 * selects its first store slot, and that slot's record can then be placed in a cup slot. The
 * selection is kept in the recipe store's rack and tray and in the shared station state, and
 * record numbers are worked out from it, so each handler stores its part before calling the next.
 * Delete and clear are armed from the command row and consumed by a later click on a rack, tray or
 * slot. The delete checks compare the captions on screen, so rows are redrawn after the records
 * are blanked, not before.
 */
#include "station/StoreBrowser.h"

#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/TextCodec.h"
#include "platform/Values.h"
#include "station/JobTable.h"
#include "station/QueueOrder.h"
#include "station/StationState.h"
#include "store/DailyEventLog.h"
#include "store/MessageFiles.h"
#include "store/RecipeStore.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace qv {

namespace {

using Array = StationLabelView::Array;
constexpr int kRacks = RecipeStore::kRacks, kTrays = RecipeStore::kTrays, kStoreSlots = RecipeStore::kSlots;
// Cup indexes in the handlers run 0..31 over both stations, while the job table counts slots
// 1..32, hence the cup + 1 when a handler goes from one to the other.
constexpr int kCups = StationState::kSlots;

QString picture(double v, const char* pattern) { return QString::fromLatin1(formatPicture(v, pattern)); }


// "#0.0#": one decimal always, a second when it is not 0.
QString oneOrTwoDecimals(double v) {
    // Formatting with two decimals first and then cutting one trailing zero gives 12.5 for 12.50
    // and 12.0 for 12.00, while 12.35 stays whole.
    QString s = picture(v, "#0.00");
    if (s.endsWith(QLatin1Char('0'))) s.chop(1);
    return s;
}

}  // namespace

StoreBrowser::StoreBrowser(StationState& state, RecipeStore& recipes, DailyEventLog& dailyEvents, MessageFiles& messages,
                           const Clock& clock, StationLabelView& view, JobTable& jobs, QueueOrder& queue)
    : s_(state),
      recipes_(recipes),
      dailyEvents_(dailyEvents),
      messages_(messages),
      clock_(clock),
      view_(view),
      jobs_(jobs),
      queue_(queue) {}

// The slot is 0-based and the record number depends on the rack and tray selected at the moment of
// the call, so both must be set before this is used for a new tray.
int16_t StoreBrowser::recordOf(int slot) const {
    return int16_t(RecipeStore::recordNumber(recipes_.storeRack, recipes_.storeTray, slot + 1));
}

int16_t StoreBrowser::selectedStoreCode() const { return s_.activeStore == 2 ? RecipeStore::kWaiting : RecipeStore::kMain; }

// Both ends of the range are included; a single record is passed as from = to. A failed write is
// only logged, and the caller carries on and redraws what the store then holds.
void StoreBrowser::blank(int16_t storeCode, int from, int to) {
    int16_t rec = 0, f = int16_t(from), t = int16_t(to), err = 0;
    recipes_.accessRecipeStore(RecipeStore::kWrite, rec, storeCode, f, t, err);
    if (err == RecipeStore::kErrorValue)
        qCWarning(lcStation) << "store browser: records" << from << "to" << to << "not blanked (store code" << storeCode << ")";
}

void StoreBrowser::endDeleteMode() {
    s_.deleteMode = 0;
    view_.setBackColor(Array::Label4, 5, 0);
}

void StoreBrowser::endClearMode() {
    s_.clearMode = 0;
    view_.setBackColor(Array::Label4, 6, 0);
}

void StoreBrowser::redrawQueuePanel() {
    // The redraw has a flag of its own: 999 in the panel's record cell
    // would be taken for store record 999.
    if (s_.queuePanelState == 1) s_.requestQueuePanelRedraw();
}

void StoreBrowser::raiseQueuePanel() {
    if (s_.queuePanelState == 1 && calls.raiseQueuePanel) calls.raiseQueuePanel();
}

// Trimmed because the delete checks compare this text with trimmed store captions; an empty result
// counts as a cup without a recipe.
QString StoreBrowser::cupCaption(int cup) const { return view_.caption(Array::Label5, cup).trimmed(); }

// An armed delete or clear acts only when the clicked rack is the one already selected. A click on
// another rack just disarms the mode and moves the selection there.
void StoreBrowser::Label3_Click(int rack) {
    if (rack < 0 || rack >= kRacks) {
        qCWarning(lcStation) << "store browser: no rack" << rack;
        return;
    }
    // The mode is ended before the cup check, so a delete refused because of an occupied cup needs
    // arming again. That refusal also leaves the handler before the selection code below.
    if (s_.deleteMode == 1) {
        endDeleteMode();
        if (rack == recipes_.storeRack) {
            // A recipe shown in any cup slot keeps the whole rack.
            for (int c = 0; c < kCups; ++c)
                if (!cupCaption(c).isEmpty()) return;
            // Tray 0, slot 1 is the rack's first record, and the range runs kRackRecords long from
            // there, so the last one is first + kRackRecords - 1.
            const int first = RecipeStore::recordNumber(rack, 0, 1);
            blank(s_.activeStore == 2 ? RecipeStore::kClearWaiting : RecipeStore::kClearMain, first,
                  first + RecipeStore::kRackRecords - 1);
            // Blanking can leave the rack empty, so the rack letters are recoloured here; the tray
            // and slot rows follow through Label7_Click at the end.
            PRINTM(1);
            redrawQueuePanel();
        }
    }
    if (s_.clearMode == 1) {
        endClearMode();
        if (rack == recipes_.storeRack) {
            const int first = RecipeStore::recordNumber(rack, 0, 1);
            blank(RecipeStore::kBlankRealAmounts, first, first + RecipeStore::kRackRecords - 1);
        }
    }
    for (int r = 0; r < kRacks; ++r) view_.setBackColor(Array::Label3, r, 0);
    view_.setBackColor(Array::Label3, rack, 9);
    s_.rackLetter = view_.caption(Array::Label3, rack).trimmed();
    // Marks the slot selection that follows as automatic, so that Label11_Click does not offer the
    // tray's first record to the queue panel as if the operator had chosen it.
    s_.queuePanelFlags[queuePanel::kTrayChanging] = 1;
    recipes_.storeRack = int16_t(rack);
    // Runs after the new rack is stored, because the rows are read through it. Delete and clear
    // mode are both off by now; still armed, they would make this call act on the tray.
    Label7_Click(0);
}

// Delete mode ends the handler here without changing the selection, even if another tray was
// clicked. Clear mode goes on to select the tray, so the redraw below shows the blanked amounts.
void StoreBrowser::Label7_Click(int tray) {
    if (tray < 0 || tray >= kTrays) {
        qCWarning(lcStation) << "store browser: no tray" << tray;
        return;
    }
    if (s_.deleteMode == 1) {
        if (tray == recipes_.storeTray) delp11(1);
        endDeleteMode();
        redrawQueuePanel();
        return;
    }
    if (s_.clearMode == 1) {
        endClearMode();
        if (tray == recipes_.storeTray) {
            const int first = RecipeStore::recordNumber(recipes_.storeRack, tray, 1);
            blank(RecipeStore::kBlankRealAmounts, first, first + kStoreSlots - 1);
        }
    }
    for (int t = 0; t < kTrays; ++t) view_.setBackColor(Array::Label7, t, 8);
    view_.setBackColor(Array::Label7, tray, 9);
    recipes_.storeTray = int16_t(tray);
    s_.queuePanelFlags[queuePanel::kTrayChanging] = 1;
    // The order matters: the rows are read for the tray just stored, then its first slot is
    // selected, and last the tray colours are refreshed for the rack.
    prints1();
    Label11_Click(0);
    PRINTM(0);
}

void StoreBrowser::Label11_Click(int slot) {
    if (slot < 0 || slot >= kStoreSlots) {
        qCWarning(lcStation) << "store browser: no store slot" << slot;
        return;
    }
    if (s_.deleteMode == 1) {
        // The caption goes along so that delp11 can keep a recipe that also stands in a cup slot.
        // Whether it was blanked or kept, the rows are redrawn and the clicked slot becomes the
        // selected one.
        delp11(0, int16_t(slot), view_.caption(Array::Label12, slot).trimmed());
        endDeleteMode();
        prints1();
        redrawQueuePanel();
    }
    if (s_.clearMode == 1) {
        endClearMode();
        const int rec = recordOf(slot);
        blank(RecipeStore::kBlankRealAmounts, rec, rec);
        prints1();
    }
    for (int k = 0; k < kStoreSlots; ++k) view_.setBackColor(Array::Label11, k, 0);
    view_.setBackColor(Array::Label11, slot, 9);
    s_.storeSlot = int16_t(slot);
    s_.selectedRecipeNumber = recordOf(slot);
    view_.setCaption(Array::Label4, 4, QString::number(s_.selectedRecipeNumber));
    // The record is offered only if the panel is open, its input is on, no earlier request is
    // still waiting and the slot was not selected by a rack or tray change. An unread request is
    // thus never overwritten here.
    if (s_.queuePanelState == 1 && s_.queuePanelFlags[queuePanel::kRequest] == 0 && s_.queuePanelFlags[queuePanel::kInput] >= 1 && s_.queuePanelFlags[queuePanel::kTrayChanging] == 0) {
        s_.queuePanelFlags[queuePanel::kRequest] = s_.selectedRecipeNumber;
        // Tray and slot are stored from 0 but shown from 1: rack letter C, tray 2 and slot 6 give
        // "C3-07".
        s_.queueTags[queueTag::kOffered] = recipes_.recordText().encode(s_.rackLetter) + formatPicture(double(recipes_.storeTray + 1), "0") + "-" +
                          formatPicture(double(slot + 1), "00");
    }
    // Cleared only after the test above, so the automatic selection is passed over and the
    // operator's next slot click is offered.
    s_.queuePanelFlags[queuePanel::kTrayChanging] = 0;
    raiseQueuePanel();
}

void StoreBrowser::redrawAtPassStart() {
    constexpr float kPassRedrawSeconds = 1.0f;
    const float now = clock_.secondsSinceMidnight();
    const std::array<int16_t, 4> of{recipes_.storeRack, recipes_.storeTray, s_.storeSlot, int16_t(s_.activeStore)};
    // Skips the redraw while rack, tray, slot and store are unchanged and less than a second has
    // passed: a pass 0.4 s later reads nothing, but a changed selection is redrawn at once. A
    // negative time means there is no earlier redraw to compare with.
    if (passRedrawAt_ >= 0 && of == passRedrawOf_ && elapsedSince(passRedrawAt_, now) < kPassRedrawSeconds) return;
    passRedrawAt_ = now;
    passRedrawOf_ = of;
    Label7_Click(recipes_.storeTray);
    Label11_Click(s_.storeSlot);
}

void StoreBrowser::Label13_Click(int slot) {
    if (slot < 0 || slot >= kStoreSlots) return;
    // Posted before the pop-up is called, because the pop-up takes the record to show from this
    // cell.
    s_.statusRecipeNumber = recordOf(slot);
    if (calls.TX3507E) calls.TX3507E();
    raiseQueuePanel();
}

void StoreBrowser::Label4_Click(int index) {
    switch (index) {
    case 0:
        // The count goes 0, 1, 0: the first click arms and enables the end button, the second
        // disarms it again.
        s_.endButtonArmed = int16_t(s_.endButtonArmed + 1);
        if (s_.endButtonArmed >= 2) s_.endButtonArmed = 0;
        view_.setEnabled(Array::Command1, 0, s_.endButtonArmed == 1);
        view_.setBackColor(Array::Label4, 0, s_.endButtonArmed == 1 ? 12 : 0);
        break;
    case 2:
    case 3: {
        const bool main = index == 3;
        // Set before the rack is selected below, since the tray colours and the delete codes are
        // chosen from it.
        s_.activeStore = main ? 1 : 2;
        view_.setBackColor(Array::Label4, index, 9);
        view_.setBackColor(Array::Label4, main ? 2 : 3, 8);
        int16_t rec = 0, err = 0;
        recipes_.accessRecipeStore(RecipeStore::kRackColours, rec, main ? RecipeStore::kMain : RecipeStore::kWaiting, err);
        if (err == RecipeStore::kErrorValue) qCWarning(lcStation) << "store browser: rack colours not read";
        // The colour tables count racks from 1, the labels from 0. A failed reading is only
        // logged, and the tables are used as they stand.
        for (int r = 0; r < kRacks; ++r)
            view_.setForeColor(Array::Label3, r, main ? recipes_.rackColoursMain[r + 1] : recipes_.rackColoursWaiting[r + 1]);
        Label3_Click(0);
        break;
    }
    case 5:
        s_.deleteMode = s_.deleteMode == 1 ? 0 : 1;
        view_.setBackColor(Array::Label4, 5, s_.deleteMode == 1 ? 12 : 0);
        break;
    case 6:
        s_.clearMode = s_.clearMode == 1 ? 0 : 1;
        view_.setBackColor(Array::Label4, 6, s_.clearMode == 1 ? 12 : 0);
        break;
    default:
        break;
    }
}

// The cases are tried in order: delete the cup's job, take the next recipe from the queue panel,
// open the panel if recipes wait there, and only then show the cup's job or place the selected
// store recipe.
void StoreBrowser::Label5_Click(int cup) {
    if (cup < 0 || cup >= kCups) {
        qCWarning(lcStation) << "store browser: no cup slot index" << cup;
        return;
    }
    const int16_t slot = int16_t(cup + 1);
    const bool one = cup <= 15;
    int16_t first = 0, last = 0;

    // If the station refuses, delete mode stays armed and the next click on another cup still
    // deletes.
    if (s_.deleteMode == 1) {
        // A running station's cups are not emptied under it.
        if (calls.mayEmptySlot && !calls.mayEmptySlot(slot)) return;
        endDeleteMode();
        view_.setCaption(Array::Label5, cup, QString());
        queue_.empty(slot);
        jobs_.gggccc(slot);
        jobs_.PRINT2(first, last);
        return;
    }
    if (s_.queuePanelFlags[queuePanel::kGet] >= 1) {
        if (!view_.enabled(Array::Command1, one ? 1 : 4)) return;
        // Never into the flush cup or above.
        if (s_.queueSlotPosition[slot] == 0 && (!calls.slotTakesRecipe || calls.slotTakesRecipe(slot))) {
            // Takes the first occupied entry in queue order, one per click. The entry is set to 0
            // once the cup is filled, and the redraw requested below closes the gap.
            for (int e = 1; e <= 120; ++e) {
                const int16_t record = s_.queueRecipeNumbers[e];
                if (record <= 0) continue;
                queue_.fill(slot, record, clock_.secondsSinceMidnight());
                s_.queueRecipeNumbers[e] = 0;
                int16_t rec = record, err = 0;
                recipes_.accessRecipeStore(RecipeStore::kRead, rec, RecipeStore::kMain, err);
                // A recipe that cannot be read stays in the cup slot; only its caption and colour
                // are left as they were.
                if (err != RecipeStore::kErrorValue) {
                    view_.setCaption(Array::Label5, cup, recipes_.recordText().decode(recipes_.recipeBuffer.trimmedCode()));
                    view_.setForeColor(Array::Label5, cup, 7);
                }
                jobs_.gggccc(slot);
                break;
            }
        }
        s_.requestQueuePanelRedraw();
        jobs_.PRINT2(first, last);
        return;
    }
    bool queued = false;
    for (int e = 1; e <= 120 && !queued; ++e) queued = s_.queueRecipeNumbers[e] > 0;
    // Waiting entries go before a direct placing unless the panel is switched off. The click then
    // opens a closed panel, and does nothing further if it is open or ended.
    if (queued && s_.queuePanelFlags[queuePanel::kOff] == 0) {
        if (s_.queuePanelState == 0 && calls.Label1_Click) calls.Label1_Click(45);
        return;
    }
    // The flush cup and those above it take no recipe. With flushCup at 16 for both stations,
    // slots 1..15 and 17..31 pass; slot 32 counts as 16 within station 2 and is refused.
    if (one ? slot > s_.flushCup[1] - 1 : slot - 16 > s_.flushCup[2] - 1) return;
    (one ? s_.cupSlotCursor1 : s_.cupSlotCursor2) = int16_t(cup);

    if (s_.queueSlotPosition[slot] != 0) {
        jobs_.print3(slot);
    } else {
        const int16_t record = recordOf(s_.storeSlot);
        QByteArray code;
        int16_t done = RecipeStore::kMain;
        float dispensed = 0, target = 0;
        recipes_.measureSlotDeviation(record, code, done, dispensed, target);
        if (recipes_.recipeLineCount > 0) {
            // The daily event is written before the recipe is accepted, so a recipe turned down
            // below is logged too. A failed write is caught and does not stop the filling.
            try {
                DailyEventRecord& ev = dailyEvents_.dailyEventBuffer;
                ev.lineCount = recipes_.recipeLineCount;
                ev.recipeCode = fitField(code, 30);
                ev.technician = fitField(recipes_.recipeBuffer.technician, 20);
                int16_t n = 0;
                dailyEvents_.accessDailyEventLog(2, n);
            } catch (const std::exception& e) {
                qCWarning(lcStation) << "store browser: daily event of" << code << "not written:" << e.what();
            }
        }
        // Allowing a requeue sets the done mark aside, so a recipe already dispensed can be placed
        // again. The permission is withdrawn after one successful placing.
        if (s_.requeueAllowed == 1) done = 0;
        if (code.isEmpty() || done != 0) return;
        queue_.fill(slot, s_.selectedRecipeNumber, clock_.secondsSinceMidnight());
        jobs_.gggccc(slot);
        jobs_.PRINT2(first, last);
        // A refused recipe left the slot empty; its caption tells why.
        if (s_.queueSlotPosition[slot] == 0) return;
        // The store row's caption is copied as it stands, because delp11 later finds a queued
        // recipe by comparing these two texts.
        view_.setCaption(Array::Label5, cup, view_.caption(Array::Label12, s_.storeSlot));
        view_.setForeColor(Array::Label5, cup, 14);
        // Moves the selection on to the next pending slot, so that repeated cup clicks place one
        // recipe after another. On the tray's last slot the selection stays.
        if (s_.storeSlot < kStoreSlots - 1) {
            int16_t n = int16_t(s_.storeSlot + 1);
            recipes_.findNextPendingSlot(n);
            Label11_Click(n);
        }
        s_.requeueAllowed = 0;
        view_.setBackColor(Array::Label8, 15, 9);
    }
    // Only the 16 cups of the clicked station lose their highlight, so the other station keeps its
    // own marked cup.
    const int half = one ? 0 : 16;
    for (int c = half; c < half + 16; ++c) view_.setBackColor(Array::Label5, c, 0);
    view_.setBackColor(Array::Label5, cup, rgb(50, 50, 150));
    view_.setForeColor(Array::Label5, cup, 14);
    if (calls.Label18_Click) calls.Label18_Click(9);
}

// Each row ends in one of four forms: not read, empty, not yet dispensed (code only), or dispensed
// with target, amount and deviation.
void StoreBrowser::prints1() {
    // The tray's records in one reading and each ingredient looked up once;
    // a tray that cannot be read at once is read slot by slot.
    const auto records = readTrayAtOnce ? recipes_.readRecords(RecipeStore::kMain, recordOf(0), kStoreSlots)
                                        : std::nullopt;
    const LineSolutionFn solve = records ? recipes_.redrawLineSolution() : LineSolutionFn();
    for (int k = 0; k < kStoreSlots; ++k) {
        const int16_t record = recordOf(k);
        unread_[k] = false;
        int16_t err = 0;
        QByteArray code;
        int16_t done = RecipeStore::kMain;
        float dispensed = 0, target = 0;
        if (records) {
            recipes_.judgeSlot((*records)[size_t(k)], solve, code, done, dispensed, target);
        } else {
            int16_t rec = record;
            recipes_.accessRecipeStore(RecipeStore::kRead, rec, RecipeStore::kMain, err);
            if (err != RecipeStore::kErrorValue) recipes_.measureSlotDeviation(record, code, done, dispensed, target);
        }
        if (err == RecipeStore::kErrorValue) {
            // Nothing of another record may stand in the row.
            qCWarning(lcStation) << "store browser: recipe" << record << "of the main store not read";
            // delp11 passes over slots marked here, since their blank caption says nothing about
            // the record behind it.
            unread_[k] = true;
            for (Array a : {Array::Label12, Array::Label14, Array::Label15}) view_.setCaption(a, k, QString());
            QString note;
            try {
                note = messages_.message(kMsgRecipeNotRead).trimmed();
            } catch (const std::exception&) {
                // If the message text is not available either, its number is shown, so the row
                // still differs from an empty one.
                note = QString::number(kMsgRecipeNotRead);
            }
            view_.setCaption(Array::Label13, k, note);
            view_.setForeColor(Array::Label13, k, 12);
            view_.setBackColor(Array::Label15, k, 0);
            continue;
        }
        view_.setForeColor(Array::Label13, k, 15);
        if (code.isEmpty()) {
            for (Array a : {Array::Label12, Array::Label13, Array::Label14, Array::Label15}) view_.setCaption(a, k, QString());
            view_.setBackColor(Array::Label15, k, 0);
            continue;
        }
        QString shown = recipes_.recordText().decode(code);
        if (s_.storeListMode == 1)
            shown += QStringLiteral(" - ") + recipes_.recordText().decode(trimBlanks(recipes_.recipeBuffer.material));
        view_.setCaption(Array::Label12, k, shown);
        if (done == 0) {
            for (Array a : {Array::Label13, Array::Label14, Array::Label15}) view_.setCaption(a, k, QString());
            view_.setBackColor(Array::Label15, k, 0);
        } else {
            // Both amounts are rounded to the two decimals shown before they are compared, so the
            // percentage and its colour agree with the figures in the row.
            const double S = leadingValue(formatPicture(double(target), "#0.00"));
            const double A = leadingValue(formatPicture(double(dispensed), "##0.00"));
            view_.setCaption(Array::Label13, k, picture(S, "#0.00"));
            view_.setCaption(Array::Label14, k, picture(A, "##0.00"));
            // A target of 0 would divide by zero; its deviation is taken as 0 instead.
            const double ratio = S != 0 ? std::fabs(1 - A / S) : 0;
            view_.setCaption(Array::Label15, k, picture(ratio * 100, "##0.0") + QLatin1Char('%'));
            const double diff = std::fabs(A - S);
            // Colour 12 needs both 1 % and more than 0.024 of difference, so small amounts are not
            // marked for a tiny error. Target 10.00 with 10.15 gives 1.5 % and 0.15, colour 12;
            // 1.00 with 1.02 gives 2 % but only 0.02, colour 9; 50.00 with 50.20 gives 0.4 %,
            // colour 8.
            view_.setBackColor(Array::Label15, k, ratio >= 0.01 && diff > 0.024 ? 12 : ratio <= 0.005 ? 8 : 9);
        }
        // Comes last because it replaces whatever the branches above put in this column, the
        // target included, with the fabric weight.
        if (s_.storeListMode == 1)
            view_.setCaption(Array::Label13, k, oneOrTwoDecimals(leadingValue(recipes_.recipeBuffer.fabricWeight)));
    }
}

// Mode 0 recolours the trays of the selected rack, mode 1 all racks; other values change nothing.
// Colour 15 marks places in use in the shown store, 8 unused ones.
void StoreBrowser::PRINTM(int16_t mode, int16_t) {
    const int16_t store = selectedStoreCode();
    if (mode == 0) {
        // One reading of the rack: the sequencers redraw the browser at every pass.
        const auto used = recipes_.traysInUse(store, recipes_.storeRack);
        for (int t = 0; t < kTrays; ++t) view_.setForeColor(Array::Label7, t, used[size_t(t)] ? 15 : 8);
    } else if (mode == 1) {
        for (int r = 0; r < kRacks; ++r) {
            const auto trays = recipes_.traysInUse(store, r);
            const bool used = std::find(trays.begin(), trays.end(), true) != trays.end();
            view_.setForeColor(Array::Label3, r, used ? 15 : 8);
        }
    }
}

void StoreBrowser::delp11(int16_t mode, int16_t slot, const QString& text) {
    int16_t found = 0;
    delp11(mode, slot, text, found);
}

// Mode 0 deletes one slot unless the given text stands in a cup, and reports that cup in foundOut.
// Mode 1 goes through the whole tray, ignores slot and text, and leaves foundOut as it was.
void StoreBrowser::delp11(int16_t mode, int16_t slot, const QString& text, int16_t& foundOut) {
    const int16_t clearCode = s_.activeStore == 2 ? RecipeStore::kClearWaiting : RecipeStore::kClearMain;
    if (mode == 0) {
        endDeleteMode();
        foundOut = 0;
        if (slot < 0 || slot >= kStoreSlots) return;
        if (unread_[slot]) return;
        const QString wanted = text.trimmed();
        // The stations are searched side by side: 0, 16, 1, 17 and so on. A text standing in cups
        // 3 and 18 is therefore reported as 18, reached at i = 2.
        for (int i = 0; i <= 15; ++i) {
            for (int c : {i, i + 16}) {
                if (cupCaption(c) == wanted) {
                    foundOut = int16_t(c);
                    return;
                }
            }
        }
        const int rec = recordOf(slot);
        blank(clearCode, rec, rec);
        // Only the tray colours are refreshed here; the callers redraw the rows themselves.
        PRINTM(0);
    } else if (mode == 1) {
        // A store slot whose code stands in the cup-slot list is queued: it stays.
        for (int k = 0; k < kStoreSlots; ++k) {
            if (unread_[k]) continue;
            const QString t = view_.caption(Array::Label12, k).trimmed();
            bool inCup = false;
            for (int c = 0; c < kCups && !inCup; ++c) inCup = cupCaption(c) == t;
            if (inCup) continue;
            const int rec = recordOf(k);
            blank(clearCode, rec, rec);
        }
        // Redrawn after the loop, because prints1 rewrites the captions and the unread marks the
        // loop decides by.
        prints1();
    }
}

// Deletes the finished recipes of the selected tray, keeping those whose caption stands in a cup.
// The captions must already be those of this tray, since they are what delp11 compares; one redraw
// after the loop leaves them unchanged until all slots are done.
void StoreBrowser::prints1del() {
    for (int k = 0; k < kStoreSlots; ++k) {
        QByteArray code;
        int16_t done = selectedStoreCode();
        float dispensed = 0, target = 0;
        recipes_.measureSlotDeviation(recordOf(k), code, done, dispensed, target);
        if (!code.isEmpty() && done > 0) delp11(0, int16_t(k), view_.caption(Array::Label12, k).trimmed());
    }
    prints1();
}

}  // namespace qv
