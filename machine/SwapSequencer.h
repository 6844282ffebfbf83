#pragma once

#include <cstdint>

namespace qv {

class Clock;
struct MachineTables;

// The exchange of the bottle on a dosing head with both hands
// (`swapSequence`): hand A picks the new bottle, hand B
// takes the old one off the head, hand A sets the new one on it, and the old
// bottle (and optionally that of a second head) goes back to its place. Each
// step fills the gantry cells from the position tables and starts one gantry
// run; the next waits until that run has ended.
//
// Cells naming a position outside 0..190 or a channel outside 1..4 (0 allowed
// for the second channel) are refused: the sequence ends without a move.
class SwapSequencer {
public:
    static constexpr float kStepTime = 1.0f;  // s between two steps
    static constexpr int kLastPosition = 190;
    static constexpr int kChannels = 4;
    static constexpr int kHeadBase = 180;     // head of channel ch: position 180 + ch

    SwapSequencer(MachineTables& tables, const Clock& clock);

    void pswapzx();

    // Whether the request cells name only valid positions and channels.
    bool requestValid() const;

private:
    bool guardHolds() const;
    // Hand A: the first hand's cells when bottleSwap::kSide is 1, else the second's.
    int handBase(bool handA) const;
    void clearGantryCells();
    void fillSource(bool handA, int position);
    void fillDestination(bool handA, int position);
    void fill(int firstCell, int position);
    void startGantry(float start, float endCode);
    int cellValue(int cell) const;
    float now() const;

    MachineTables& t_;
    const Clock& clock_;
};

}  // namespace qv
