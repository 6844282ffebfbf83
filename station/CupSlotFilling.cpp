/*
 * Fills a station's cup slots from the queue or the shown tray, puts the tray into the queue, or
 * empties slots in delete mode. TO picks the work from the delete mode and the queue panel flags;
 * auto1 chooses only between emptying and the tray fill. Tray work runs through plugged-in click
 * handlers that share the station state, so the order of setting a flag, clicking and reading back
 * matters. Slots count from 1 and labels from 0 across both stations, and the flush cup bounds the
 * fills and the emptying.
 */
#include "station/CupSlotFilling.h"

#include "platform/TextCodec.h"

#include "platform/Clock.h"
#include "platform/Logging.h"
#include "station/OperatorCommandsText.h"
#include "station/StationState.h"
#include "store/MessageFiles.h"
#include "store/RecipeStore.h"

#include <algorithm>
#include <exception>

namespace qv {

using A = OperatorCommandsView::Array;

namespace {

constexpr int kStoreSlots = 24;
constexpr int kQueueFromStation = 15;  // the station's last slot is never filled from the queue

// Adding a place 1..16 gives the slot number, and one less the label index: place 3 of station 2
// is slot 19, label 18.
int slotBase(int s) { return s == 1 ? 0 : StationState::kSlotsPerStation; }

}  // namespace

CupSlotFilling::CupSlotFilling(StationState& state, RecipeStore& recipes, MessageFiles& messages, const Clock& clock,
                               OperatorCommandsView& view)
    : s_(state), recipes_(recipes), messages_(messages), clock_(clock), view_(view) {}

QString CupSlotFilling::text(int16_t number, const char* fallback) { return messageOr(messages_, number, fallback); }

// A disabled Command1 button counts as running too, so either sign alone blocks emptying and the
// queue transfer.
bool CupSlotFilling::stationRunning(int s) const {
    return !view_.enabled(A::Command1, s == 1 ? 1 : 4) ||
           s_.stationRunState[(s - 1) * StationState::kRunBlockLength + runBlock::kState] > 0;
}

int CupSlotFilling::fillEnd(int s) const {
    // The label just below the flush cup; a flush cup outside 1..16 lets the
    // fill use no slot rather than the flush cup or the other station's.
    const int flush = s_.flushCup[s];
    const int base = slotBase(s);
    if (flush < 1 || flush > StationState::kSlotsPerStation) return base - 1;
    // Labels start at 0, hence the 2: flush cup 10 on station 2 gives 16 + 10 - 2 = 24, the label
    // of slot 25. Flush cup 1 gives base - 1, so a loop up to here does not run.
    return base + flush - 2;
}

bool CupSlotFilling::slotTakesRecipe(int slot) const {
    if (slot < 1 || slot > StationState::kSlots) return false;
    const int s = slot <= StationState::kSlotsPerStation ? 1 : 2;
    const int within = slot - slotBase(s);
    return within <= kQueueFromStation && within - 1 <= fillEnd(s) - slotBase(s);
}

// The log needs the slot's recipe number and dispensed grams, so ask before clearing the slot.
bool CupSlotFilling::mayEmptySlot(int slot) {
    if (slot < 1 || slot > StationState::kSlots) return false;
    const int s = slot <= StationState::kSlotsPerStation ? 1 : 2;
    if (stationRunning(s)) return false;
    logReceived(slot);
    return true;
}

void CupSlotFilling::logReceived(int slot) {
    if (s_.queueSlotPosition[slot] <= 0) return;
    QStringList lines;
    for (int n = 1; n <= StationState::kLinesPerSlot; ++n) {
        const int row = StationState::lineRow(slot, n);
        const float g = s_.slotLineDispensed[row];
        if (g != 0) lines << QStringLiteral("line %1 bottle %2: %3 g").arg(n).arg(s_.slotLineBottle[row]).arg(double(g), 0, 'f', 2);
    }
    if (s_.slotWaterDosed[slot] != 0) lines << QStringLiteral("water: %1 g").arg(double(s_.slotWaterDosed[slot]), 0, 'f', 2);
    if (lines.isEmpty()) return;
    qCWarning(lcStation).noquote() << "cup slot" << slot << "emptied with recipe" << s_.queueSlotPosition[slot]
                                   << "after it received" << lines.join(QStringLiteral(", "));
}

bool CupSlotFilling::alreadyQueued(int16_t record) const {
    for (int e = 1; e <= StationState::kQueueEntries; ++e)
        if (s_.queueRecipeNumbers[e] == record) return true;
    return false;
}

int CupSlotFilling::firstFreeEntry() const {
    for (int e = 1; e <= StationState::kQueueEntries; ++e)
        if (s_.queueRecipeNumbers[e] == 0) return e;
    return 0;
}

QString CupSlotFilling::codeOf(int16_t record) {
    int16_t rec = record, err = 0;
    recipes_.accessRecipeStore(RecipeStore::kRead, rec, RecipeStore::kMain, err);
    if (err == RecipeStore::kErrorValue) return QString();
    return recipes_.recordText().decode(recipes_.recipeBuffer.trimmedCode());
}

void CupSlotFilling::TO(int index) {
    if (index != 8 && index != 9) {
        qCWarning(lcStation) << "TO: no station for button" << index;
        return;
    }
    const int s = stationOf(index);
    // Delete mode is tested first, so it wins over a transfer the queue panel has asked for.
    if (s_.deleteMode > 0) {
        auto1(index);
        for (int k = 0; k <= 14; ++k) view_.setBackColor(A::Label8, k, 0);
        s_.autoFillLimit = 0;
        if (calls.Label11_Click) calls.Label11_Click(0);
        return;
    }
    // Raising the panel does not end the press; the branches below still run.
    if (s_.queuePanelState == 1 && calls.raiseQueuePanel) calls.raiseQueuePanel();
    if (s_.queuePanelFlags[queuePanel::kGet] > 0) {
        queueTransfer(s);
        return;
    }
    if (s_.queuePanelState == 1 && s_.queuePanelFlags[queuePanel::kRequest] == 0 && s_.queuePanelFlags[queuePanel::kInput] > 0 && s_.queuePanelFlags[queuePanel::kTrayChanging] == 0) {
        trayToQueue();
        return;
    }
    // Waiting entries go before the tray: the press at most opens the queue panel, and the tray
    // fill below needs the queue off or empty.
    if (s_.queuePanelFlags[queuePanel::kOff] == 0 && s_.queueHasEntries()) {
        if (s_.queuePanelState == 0 && calls.Label1_Click) calls.Label1_Click(45);
        return;
    }
    auto1(index);
    for (int k = 0; k <= 14; ++k) view_.setBackColor(A::Label8, k, 0);
    if (calls.Label18_Click) calls.Label18_Click(9);
}

void CupSlotFilling::queueTransfer(int s) {
    if (stationRunning(s)) return;
    const int base = slotBase(s);
    // The selected entry doubles as a count: at 3, up to three recipes move from the front of the
    // queue, but with batch option 4 the search starts at entry 3 and one recipe moves.
    const int selected = std::clamp<int>(s_.queuePanelFlags[queuePanel::kSelectedEntry], 0, StationState::kQueueEntries);
    int moved = 0;
    for (int slot = base + 1; slot <= base + kQueueFromStation; ++slot) {
        if (s_.queueSlotPosition[slot] == 0 && slotTakesRecipe(slot)) {
            const int first = selected > 0 && s_.queueBatchOption == 4 ? selected : 1;
            for (int e = first; e <= StationState::kQueueEntries; ++e) {
                const int16_t record = s_.queueRecipeNumbers[e];
                if (record <= 0) continue;
                // Cleared before the code is read, so a record without a recipe also leaves the
                // queue, and the search goes on to the next entry for the same slot.
                s_.queueRecipeNumbers[e] = 0;
                const QString code = codeOf(record);
                if (code.isEmpty()) {
                    // Deleted from the store since it was queued: dropped, never loaded.
                    qCWarning(lcStation) << "queue entry" << e << "names record" << record << ", which holds no recipe";
                    view_.tell(text(kMsgQueuedRecipeGone, "A queued recipe is no longer in the store; it was dropped."));
                    continue;
                }
                ++moved;
                const float now = clock_.secondsSinceMidnight();
                if (calls.fillSlot) {
                    calls.fillSlot(slot, record, now);
                } else {
                    s_.queueSlotPosition[slot] = record;
                    s_.queueSlotTime[slot] = now;
                }
                view_.setCaption(A::Label5, slot - 1, code);
                view_.setForeColor(A::Label5, slot - 1, 7);
                if (calls.gggccc) calls.gggccc(int16_t(slot));
                break;
            }
        }
        if (moved >= selected || (s_.queueBatchOption == 4 && moved > 0)) break;
    }
    s_.requestQueuePanelRedraw();
    int16_t first = 0, last = 0;
    if (calls.PRINT2) calls.PRINT2(first, last);
}

void CupSlotFilling::trayToQueue() {
    int next = firstFreeEntry();
    if (next == 0) {
        view_.tell(text(kMsgQueueFull, "The queue is full: 120 recipes wait in it."));
        return;
    }
    for (int x = std::clamp<int>(s_.storeSlot, 0, kStoreSlots - 1); x < kStoreSlots && next > 0; ++x) {
        // The flag is read back after the click, so it is cleared first; otherwise a slot that
        // sets nothing would be judged by the previous slot's record.
        s_.queuePanelFlags[queuePanel::kRequest] = 0;
        if (calls.Label11_Click) calls.Label11_Click(x);
        int16_t record = s_.queuePanelFlags[queuePanel::kRequest];
        if (record > 0 && alreadyQueued(record)) record = 0;
        if (record > 0 && record <= RecipeStore::kRecords) {
            QByteArray code;
            int16_t doneLines = RecipeStore::kMain;
            float dispensed = 0, target = 0;
            recipes_.measureSlotDeviation(record, code, doneLines, dispensed, target);
            if (!code.isEmpty() && doneLines == 0) {
                s_.queueTags[next] = s_.queueTags[queueTag::kOffered];
                s_.queueRecipeNumbers[next] = record;
                // Taking the last free entry gives 0 here, which ends the loop without a message.
                next = firstFreeEntry();
            }
        }
    }
    s_.queuePanelFlags[queuePanel::kRequest] = 0;
    s_.requestQueuePanelRedraw();
}

void CupSlotFilling::auto1(int index) {
    if (index != 8 && index != 9) {
        qCWarning(lcStation) << "auto1: no station for index" << index;
        return;
    }
    const int s = stationOf(index);
    // emptySlots resets the mode to 0, so one press empties and the next one fills.
    if (s_.deleteMode == 1) {
        emptySlots(s);
        return;
    }
    trayFill(s);
}

void CupSlotFilling::emptySlots(int s) {
    // Reset before the running check, so a refused press ends delete mode as well.
    s_.deleteMode = 0;
    view_.setBackColor(A::Label4, 5, 0);
    if (stationRunning(s)) {
        view_.tell(text(kMsgRunningNotEmptied, "The station is running: its cup slots are not emptied."));
        return;
    }
    const int base = slotBase(s);
    const int end = std::min(fillEnd(s), base + StationState::kSlotsPerStation - 1);
    int16_t& cursorValue = s == 1 ? s_.cupSlotCursor1 : s_.cupSlotCursor2;
    const int cursor = base;
    cursorValue = int16_t(cursor);
    for (int x = cursor; x <= end; ++x) {
        // Called for its log only, since the station is known not to run. It must come before the
        // position is cleared, because a slot at 0 is not logged.
        mayEmptySlot(x + 1);
        view_.setCaption(A::Label5, x, QString());
        s_.queueSlotPosition[x + 1] = 0;
        s_.queueSlotTime[x + 1] = 0;
        // Each slot has eight Label9 captions: label 16, the first of station 2, has 128 to 135.
        for (int c = 0; c < 8; ++c) view_.setCaption(A::Label9, x * 8 + c, QString());
    }
    for (int x = cursor; x <= end; ++x) view_.setBackColor(A::Label5, x, 0);
    view_.setBackColor(A::Label5, cursor, rgb(50, 50, 150));
}

void CupSlotFilling::trayFill(int s) {
    const int base = slotBase(s);
    const int end = fillEnd(s);
    int16_t& cursorValue = s == 1 ? s_.cupSlotCursor1 : s_.cupSlotCursor2;
    // A cursor outside its station starts again at the station's first slot.
    int cursor = cursorValue;
    if (cursor < base || cursor > base + StationState::kSlotsPerStation - 1) cursor = base;
    for (int x = std::clamp<int>(s_.storeSlot, 0, kStoreSlots - 1); x < kStoreSlots && end >= base; ++x) {
        if (view_.caption(A::Label12, x).trimmed().isEmpty()) continue;
        // Stays 1 during the clicks. The exits inside the loop are breaks, not returns, so that
        // the reset to 0 below is reached.
        s_.requeueAllowed = 1;
        if (calls.Label11_Click) calls.Label11_Click(x);
        while (cursor <= end && s_.queueSlotPosition[cursor + 1] != 0) ++cursor;
        // The cursor rests on the last fillable label rather than past it, so the stored value
        // stays inside the station.
        if (cursor > end) {
            cursor = end;
            break;
        }
        // Turns the label index into a place from 1: cursor 18 on station 2 gives 3. The limit
        // counts places, not recipes, so a limit of 5 stops at the sixth cup even if earlier cups
        // were already taken.
        const int within = s == 1 ? cursor + 1 : cursor - 15;
        if (s_.autoFillLimit > 0 && within > s_.autoFillLimit) break;
        if (calls.Label5_Click) calls.Label5_Click(cursor);
        ++cursor;
        if (cursor > end) {
            cursor = end;
            break;
        }
    }
    // With no fillable slot, end is base - 1 and the loop has not run, so the stored cursor is
    // left alone.
    if (end >= base) cursorValue = int16_t(cursor);
    s_.requeueAllowed = 0;
    view_.setBackColor(A::Label8, 15, 9);
}

}  // namespace qv
