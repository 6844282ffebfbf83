#include "machine/SwapSequencer.h"

#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/Values.h"
#include "store/MachineTables.h"

#include <cmath>

namespace qv {

namespace {

using namespace unit;

constexpr float kDay = 86400.0f;
constexpr float kPickEnd = 26, kPlaceStart = 20, kPlaceEnd = 31, kPickStart = 5;

// A cell as a whole number; a value that is no whole number in range gives -1.
int wholeOrInvalid(float v) {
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
    const int channel = cellValue(13);
    if (channel < 1 || channel > kChannels) return false;
    if (!position(12)) return false;
    if (t_.swapSequence[14] > 0 && !position(15)) return false;
    const int second = cellValue(16);
    if (second < 0 || second > kChannels) return false;
    if (second > 0 && !position(17)) return false;
    return true;
}

bool SwapSequencer::guardHolds() const {
    for (int u : {kTurntable1, kY, kX, kZ2})
        if (t_.unitCell(u, kState) > 0 || t_.unitCell(u, kBusy) > 0) return false;
    for (int u : {kTurntable1, kZ2}) {
        const float s = t_.unitCell(u, kPlcState);
        if (s < 0 || s > 5) return false;
    }
    return t_.handsState <= 0 && t_.gantrySequence[1] <= 0;
}

int SwapSequencer::handBase(bool handA) const {
    const bool firstHand = (t_.swapSequence[11] == 1) == handA;
    return firstHand ? 11 : 21;
}

void SwapSequencer::clearGantryCells() {
    for (int k = 11; k <= 16; ++k) t_.gantrySequence[k] = 0;
    for (int k = 21; k <= 26; ++k) t_.gantrySequence[k] = 0;
}

void SwapSequencer::fill(int firstCell, int p) {
    auto& g = t_.gantrySequence;
    g[firstCell] = float(t_.positionX[p]);
    g[firstCell + 1] = float(t_.positionY[p]);
    g[firstCell + 2] = float(firstCell < 21 ? t_.positionZ1[p] : t_.positionZ2[p]);
}

void SwapSequencer::fillSource(bool handA, int p) { fill(handBase(handA), p); }
void SwapSequencer::fillDestination(bool handA, int p) { fill(handBase(handA) + 3, p); }

void SwapSequencer::startGantry(float start, float endCode) {
    t_.gantrySequence[4] = endCode;
    t_.gantrySequence[1] = start;
}

void SwapSequencer::pswapzx() {
    auto& s = t_.swapSequence;
    const float at = now();
    float elapsed = at - s[2];
    if (elapsed < 0) elapsed = kDay - s[2] + at;

    if (t_.machineStopped > 0) {
        s[1] = 0;
        return;
    }
    if (!guardHolds()) return;
    const float step = s[1];
    if (step < 1 || step > 6) return;

    if (!requestValid()) {
        qCWarning(lcMachine) << "bottle swap refused: position" << s[12] << "channel" << s[13] << "return" << s[14]
                             << s[15] << "second channel" << s[16] << "return" << s[17];
        s[1] = 0;
        return;
    }
    if (step >= 2 && !(elapsed > kStepTime)) return;

    const int head = kHeadBase + cellValue(13);
    if (step == 3 && t_.stationZeroRequests[cellValue(13)] > 0) return;

    clearGantryCells();
    if (step == 1) {
        fillSource(true, cellValue(12));
        startGantry(kPickStart, kPickEnd);
        s[1] = 2;
    } else if (step == 2) {
        fillSource(false, head);
        startGantry(kPickStart, kPickEnd);
        s[1] = 3;
    } else if (step == 3) {
        fillDestination(true, head);
        startGantry(kPlaceStart, kPlaceEnd);
        s[1] = cellValue(16) != 0 ? 4 : 5;
    } else if (step == 4) {
        fillSource(true, kHeadBase + cellValue(16));
        startGantry(kPickStart, kPickEnd);
        s[1] = 5;
    } else if (step == 5) {
        if (s[14] > 0) fillDestination(false, cellValue(15));
        if (cellValue(16) > 0) fillDestination(true, cellValue(17));
        startGantry(kPlaceStart, kPlaceEnd);
        s[1] = 6;
    } else {
        s[1] = 0;
    }
    s[2] = now();
}

}  // namespace qv
