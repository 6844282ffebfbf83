/*
 * Keeps the order of occupied cup slots for two stations, each ranked on its own. Filling,
 * emptying and moving to the front change only a slot's record, time and sequence in the shared
 * state; pp32timer derives queueOrder and the rank labels from these. fill and empty do not call
 * it, so ranks are out of date until it runs. The smallest sequence goes first, and 0 is reserved
 * for a slot that has none.
 */
#include "station/QueueOrder.h"

#include "platform/Logging.h"
#include "platform/Values.h"
#include "station/StationState.h"

#include <array>
#include <limits>

namespace qv {

namespace {

using Array = StationLabelView::Array;
constexpr int kPerStation = StationState::kSlotsPerStation;

bool validSlot(int slot) { return slot >= 1 && slot <= StationState::kSlots; }

}  // namespace

void QueueOrder::fill(int16_t slot, int16_t recordNumber, float now) {
    if (!validSlot(slot)) {
        qCWarning(lcStation) << "queue: no cup slot" << slot << "to fill";
        return;
    }
    s_.queueSlotPosition[slot] = recordNumber;
    s_.queueSlotTime[slot] = now;
    // 0 would read as having no sequence, so the counter skips it here.
    if (s_.nextFillSequence == 0) s_.nextFillSequence = 1;
    s_.queueFillSequence[slot] = s_.nextFillSequence++;
}

void QueueOrder::empty(int16_t slot) {
    if (!validSlot(slot)) return;
    s_.queueSlotPosition[slot] = 0;
    s_.queueSlotTime[slot] = 0;
    s_.queueFillSequence[slot] = 0;
}

// Ranks each station by repeatedly picking the occupied slot with the smallest sequence not yet
// taken. With sequences 5, empty and 3 in slots 1 to 3, the order is 3, 1.
void QueueOrder::pp32timer() {
    // An occupied slot filled by a writer that gave it no sequence goes to
    // the back of its station; an empty slot keeps none.
    for (int slot = 1; slot <= StationState::kSlots; ++slot) {
        if (s_.queueSlotPosition[slot] <= 0)
            s_.queueFillSequence[slot] = 0;
        else if (s_.queueFillSequence[slot] == 0)
            s_.queueFillSequence[slot] = s_.nextFillSequence++;
        s_.queueOrder[slot] = 0;
    }
    for (int station = 0; station < 2; ++station) {
        const int base = station * kPerStation;
        bool taken[kPerStation + 1] = {};
        for (int rank = 1; rank <= kPerStation; ++rank) {
            int best = 0;
            int32_t bestSeq = std::numeric_limits<int32_t>::max();
            for (int k = 1; k <= kPerStation; ++k) {
                const int slot = base + k;
                if (taken[k] || s_.queueSlotPosition[slot] <= 0) continue;
                // Strictly smaller: the lower slot wins a tie.
                if (s_.queueFillSequence[slot] < bestSeq) {
                    bestSeq = s_.queueFillSequence[slot];
                    best = k;
                }
            }
            // No occupied slot is left; the remaining ranks keep the 0 set above.
            if (best == 0) break;
            taken[best] = true;
            s_.queueOrder[base + rank] = int16_t(best);
        }
    }
    // Each label is set once, to its rank or empty: this runs at every pass start.
    static const std::array<QString, kPerStation + 1> ranks = [] {
        std::array<QString, kPerStation + 1> r;
        for (int n = 1; n <= kPerStation; ++n) r[size_t(n)] = QString::fromLatin1(formatPicture(double(n), "##0"));
        return r;
    }();
    // The reverse of queueOrder, which stores slot numbers within the station. A 5 at rank 2 of
    // the second station means slot 16 + 5 = 21 gets rank 2.
    std::array<int, StationState::kSlots + 1> rankOfSlot{};
    for (int n = 1; n <= kPerStation; ++n) {
        if (const int k = s_.queueOrder[n]; k > 0) rankOfSlot[size_t(k)] = n;
        if (const int k = s_.queueOrder[kPerStation + n]; k > 0) rankOfSlot[size_t(kPerStation + k)] = n;
    }
    for (int slot = 1; slot <= StationState::kSlots; ++slot)
        view_.setCaption(Array::Label20, slot - 1, rankOfSlot[size_t(slot)] > 0 ? ranks[size_t(rankOfSlot[size_t(slot)])] : QString());
}

// Answers from the last ranking, not from the current sequences.
int QueueOrder::rankOf(int slot) const {
    if (!validSlot(slot)) return 0;
    const int base = slot <= kPerStation ? 0 : kPerStation;
    for (int n = 1; n <= kPerStation; ++n)
        if (s_.queueOrder[base + n] == slot - base) return n;
    return 0;
}

// Gives the slot a sequence one below the front slot's: 7 leads to 6, and 1 leads to -1 because 0
// is reserved. Slots that are empty or show no rank are ignored. Clicking the front slot leaves
// the order unchanged.
void QueueOrder::Label20_Click(int index) {
    const int slot = index + 1;
    if (!validSlot(slot)) return;
    if (s_.queueSlotPosition[slot] <= 0 || !(leadingValue(view_.caption(Array::Label20, index).toLatin1()) > 0)) return;
    const int base = slot <= kPerStation ? 0 : kPerStation;
    const int front = s_.queueOrder[base + 1];
    if (front > 0) {
        const int f = base + front;
        s_.queueSlotTime[slot] = s_.queueSlotTime[f] - 1;
        const int32_t frontSeq = s_.queueFillSequence[f];
        // Keeps the subtraction within range; at the limit only the time changes.
        if (frontSeq > std::numeric_limits<int32_t>::min() + 1) {
            int32_t seq = frontSeq - 1;
            if (seq == 0) seq = -1;  // 0 means no sequence
            s_.queueFillSequence[slot] = seq;
        }
    }
    pp32timer();
}

}  // namespace qv
