/*
 * Steps a bottle exchange forward, one gantry run at a time, each time pswapzx is called. The
 * request, the current step and the time of the last step all live in t_.swapSequence, so a call
 * has no memory of its own. A call that passes the guard, the request check and the wait fills the
 * source or destination cells of the hands and starts the gantry through its step cell. That cell
 * being back at 0 is what lets the next call go on.
 */
#include "machine/SwapSequencer.h"

#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/Values.h"
#include "store/MachineTables.h"
#include "store/SequenceCells.h"

#include <cmath>

namespace qv {

namespace {

using namespace unit;

constexpr float kDay = 86400.0f;
constexpr float kPickEnd = 26, kPlaceStart = 20, kPlaceEnd = 31, kPickStart = 5;

// A cell as a whole number; a value that is no whole number in range gives -1.
int wholeOrInvalid(float v) {
    // The limit keeps the conversion to int in range, and -1 fails every range check in
    // requestValid. NaN and infinity end up there too.
    if (!std::isfinite(v) || std::fabs(v) > 1e6f) return -1;
    return int(roundHalfEven(v));
}

}  // namespace

SwapSequencer::SwapSequencer(MachineTables& tables, const Clock& clock) : t_(tables), clock_(clock) {}

float SwapSequencer::now() const { return clock_.secondsSinceMidnight(); }

int SwapSequencer::cellValue(int cell) const { return wholeOrInvalid(t_.swapSequence[cell]); }

bool SwapSequencer::requestValid() const {
    auto position = [&](int cell) {
        const int p = cellValue(cell);
        return p >= 0 && p <= kLastPosition;
    };
    const int channel = cellValue(bottleSwap::kChannel);
    if (channel < 1 || channel > kChannels) return false;
    if (!position(bottleSwap::kNewBottle)) return false;
    // The return place matters only when the old bottle is carried back, so a leftover value there
    // does not refuse the request otherwise.
    if (t_.swapSequence[bottleSwap::kCarryBack] > 0 && !position(bottleSwap::kReturnPlace)) return false;
    const int second = cellValue(bottleSwap::kSecondChannel);
    // Unlike the first channel, 0 is accepted here and means that there is no second head.
    if (second < 0 || second > kChannels) return false;
    if (second > 0 && !position(bottleSwap::kSecondReturnPlace)) return false;
    return true;
}

// True when the listed units are at rest with a PLC state of 0..5, and neither the hands nor a
// gantry run is active. The gantry step is above 0 from startGantry on, so this also holds back
// the next swap step until the run is over.
bool SwapSequencer::guardHolds() const {
    for (int u : {kTurntable1, kY, kX, kZ2})
        if (t_.unitCell(u, kState) > 0 || t_.unitCell(u, kBusy) > 0) return false;
    for (int u : {kTurntable1, kZ2}) {
        const float s = t_.unitCell(u, kPlcState);
        if (s < 0 || s > 5) return false;
    }
    return t_.handsState <= 0 && t_.gantrySequence[gantry::kStep] <= 0;
}

int SwapSequencer::handBase(bool handA) const {
    // Comparing the two booleans swaps the hands: with side 1 hand A gets the first cells and hand
    // B the second, with any other side hand A gets the second and hand B the first.
    const bool firstHand = (t_.swapSequence[bottleSwap::kSide] == 1) == handA;
    return firstHand ? gantry::kFirstSourceX : gantry::kSecondSourceX;
}

void SwapSequencer::clearGantryCells() {
    for (int k = gantry::kFirstSourceX; k <= gantry::kFirstDestinationZ; ++k) t_.gantrySequence[k] = 0;
    for (int k = gantry::kSecondSourceX; k <= gantry::kSecondDestinationZ; ++k) t_.gantrySequence[k] = 0;
}

// Position p indexes the tables unchecked, so requestValid must have passed before. Head positions
// reach at most 180 + 4 = 184, inside the limit of 190.
void SwapSequencer::fill(int firstCell, int p) {
    auto& g = t_.gantrySequence;
    g[firstCell] = float(t_.positionX[p]);
    g[firstCell + gantry::kOffsetY] = float(t_.positionY[p]);
    // The cell group decides the height table: groups before kSecondSourceX belong to the first
    // hand and use positionZ1.
    g[firstCell + gantry::kOffsetZ] =
        float(firstCell < gantry::kSecondSourceX ? t_.positionZ1[p] : t_.positionZ2[p]);
}

void SwapSequencer::fillSource(bool handA, int p) { fill(handBase(handA), p); }
void SwapSequencer::fillDestination(bool handA, int p) { fill(handBase(handA) + gantry::kDestinationOffset, p); }

void SwapSequencer::startGantry(float start, float endCode) {
    t_.gantrySequence[gantry::kEndCode] = endCode;
    t_.gantrySequence[gantry::kStep] = start;
}

void SwapSequencer::pswapzx() {
    auto& s = t_.swapSequence;
    const float at = now();
    float elapsed = at - s[bottleSwap::kStepTime];
    // The clock restarts at midnight: a step stamped at 86399.5 and looked at at 0.3 gives 86400 -
    // 86399.5 + 0.3 = 0.8 s.
    if (elapsed < 0) elapsed = kDay - s[bottleSwap::kStepTime] + at;

    if (t_.machineStopped > 0) {
        s[bottleSwap::kStep] = 0;
        return;
    }
    // Nothing is changed on this return, so the same step is tried again at the next call.
    if (!guardHolds()) return;
    const float step = s[bottleSwap::kStep];
    if (step < 1 || step > 6) return;

    if (!requestValid()) {
        qCWarning(lcMachine) << "bottle swap refused: position" << s[bottleSwap::kNewBottle] << "channel"
                             << s[bottleSwap::kChannel] << "return" << s[bottleSwap::kCarryBack]
                             << s[bottleSwap::kReturnPlace] << "second channel" << s[bottleSwap::kSecondChannel]
                             << "return" << s[bottleSwap::kSecondReturnPlace];
        s[bottleSwap::kStep] = 0;
        return;
    }
    // Step 1 has no earlier step to wait for; its time cell may hold an old value.
    if (step >= 2 && !(elapsed > kStepTime)) return;

    const int head = kHeadBase + cellValue(bottleSwap::kChannel);
    // The new bottle is not set on the head while a zero request for its channel is still open.
    if (step == 3 && t_.stationZeroRequests[cellValue(bottleSwap::kChannel)] > 0) return;

    // Both hands' cells are emptied first, so a hand that has no part in this run does not repeat
    // its cells from the last one.
    clearGantryCells();
    if (step == 1) {
        fillSource(true, cellValue(bottleSwap::kNewBottle));
        startGantry(kPickStart, kPickEnd);
        s[bottleSwap::kStep] = 2;
    } else if (step == 2) {
        fillSource(false, head);
        startGantry(kPickStart, kPickEnd);
        s[bottleSwap::kStep] = 3;
    } else if (step == 3) {
        fillDestination(true, head);
        startGantry(kPlaceStart, kPlaceEnd);
        // Step 4 fetches the bottle of the second head with hand A, which is free again after this
        // placing. Without a second channel it is left out.
        s[bottleSwap::kStep] = cellValue(bottleSwap::kSecondChannel) != 0 ? 4 : 5;
    } else if (step == 4) {
        fillSource(true, kHeadBase + cellValue(bottleSwap::kSecondChannel));
        startGantry(kPickStart, kPickEnd);
        s[bottleSwap::kStep] = 5;
    } else if (step == 5) {
        // Hand B still holds the old bottle from step 2, and hand A holds that of the second head
        // if step 4 ran. One gantry run takes both back.
        if (s[bottleSwap::kCarryBack] > 0) fillDestination(false, cellValue(bottleSwap::kReturnPlace));
        if (cellValue(bottleSwap::kSecondChannel) > 0) fillDestination(true, cellValue(bottleSwap::kSecondReturnPlace));
        startGantry(kPlaceStart, kPlaceEnd);
        s[bottleSwap::kStep] = 6;
    } else {
        // Step 6 moves nothing: reaching it through the guard shows that the last run has ended,
        // and the sequence goes idle.
        s[bottleSwap::kStep] = 0;
    }
    s[bottleSwap::kStepTime] = now();
}

}  // namespace qv
