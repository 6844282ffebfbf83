#pragma once

#include "station/JobTableView.h"

#include <cstdint>

namespace qv {

struct StationState;

// The order in which each station takes its occupied cup slots: ranked by
// the fill sequence (`queueFillSequence`), shown per slot in the rank
// labels, with a move of a slot to the front of its station.
class QueueOrder {
public:
    QueueOrder(StationState& state, StationLabelView& view) : s_(state), view_(view) {}

    // A recipe was put into the slot at time of day `now`.
    void fill(int16_t slot, int16_t recordNumber, float now);
    // The slot was emptied.
    void empty(int16_t slot);

    void pp32timer();
    // The rank label of slot index + 1 was clicked: that slot moves to the
    // front of its station.
    void Label20_Click(int index);

    // Rank 1..16 of the slot within its station, 0 when it has none.
    int rankOf(int slot) const;

private:
    StationState& s_;
    StationLabelView& view_;
};

}  // namespace qv
