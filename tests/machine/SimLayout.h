#pragma once

#include "sim/UnitModel.h"
#include "store/MachineTables.h"

namespace qv::test {

// The simulator's taught layout (counts): rack place p = 1..180 in column
// (p - 1) / 10 at X 1000 + 600 col and row (p - 1) % 10 at Y 3000 + 700 row;
// heads 181..184 at X 2000, 5000, 8000, 11000 and Y 1500; the drain cup 185
// and the calibration cup 186 at Y 1500, X 14000 and 15000. Every place is
// 6000 deep for both hands. `place(p, x, y)` tells the gantry model.
template <typename Place>
void teachSimulatorLayout(MachineTables& t, Place&& place) {
    for (int p = 1; p <= 186; ++p) {
        double x = 0, y = 0;
        if (p <= 180) {
            x = 1000 + 600 * ((p - 1) / 10);
            y = 3000 + 700 * ((p - 1) % 10);
        } else if (p <= 184) {
            x = 2000 + 3000 * (p - 181);
            y = 1500;
        } else {
            x = p == 185 ? 14000 : 15000;
            y = 1500;
        }
        t.positionX[p] = int32_t(x);
        t.positionY[p] = int32_t(y);
        t.positionZ1[p] = 6000;
        t.positionZ2[p] = 6000;
        place(p, x, y);
    }
}
inline void teachSimulatorLayout(MachineTables& t) {
    teachSimulatorLayout(t, [](int, double, double) {});
}

// Every unit alike: ramp 2 s, top speed 3000, start speed 500, maximum
// travel `maxTravel`; the simulator's ends a little beyond (the hands'
// further above their home).
inline void configureSimUnits(MachineTables& t, UnitModel& units, float maxTravel) {
    for (int u = 1; u <= 6; ++u) {
        t.unitCell(u, unit::kRamp) = 2;
        t.unitCell(u, unit::kTopSpeed) = 3000;
        t.unitCell(u, unit::kStartSpeed) = 500;
        t.unitCell(u, unit::kMaxTravel) = maxTravel;
        t.unitCell(u, unit::kLastTravelled) = -999;
        units.setEnds(u, u >= 5 ? -3000 : -300, maxTravel + 1000);
    }
}

// Coordinated hands set up as their machines need: after a reference run the
// home offset move brings the hand up onto its sensor flag, and that place
// counts as the travel height (the reference point lies at travel height +
// offset). A five-unit hand reports its upper state 0 only on the flag, so
// without the offset the travel height lies below it. Place the hands by
// UnitModel::setCount afterwards.
inline constexpr int16_t kSimHandHomeOffset = 300;
inline void setUpSimHands(MachineTables& t, UnitModel& units, float travelHeight) {
    if (t.handsMode == 0) return;
    for (int u : {unit::kZ, unit::kZ2}) {
        t.homeOffsets[u] = kSimHandHomeOffset;
        units.setReferenceCount(u, travelHeight + kSimHandHomeOffset);
    }
}

}  // namespace qv::test
