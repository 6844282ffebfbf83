#include "station/StationSequencer.h"

#include "machine/MachineCycle.h"
#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/Values.h"
#include "station/StationState.h"
#include "store/MachineTables.h"

#include <algorithm>

// A stop while a valve of the station is open: the valve is closed before
// anything moves, and the water booked is what flowed.
namespace qv {

namespace {

constexpr int kOutputs = MachineCycle::kOutputs;  // start times follow the 13 on-times

// The executor writes a negative on-time as 0, which closes a running
// output, and keeps the output busy for its margin after that write.
void requestClose(MachineTables& t, int output) {
    t.outputTimers[output] = -1;
    t.outputTimers[kOutputs + output] = 0;
}

bool outputBusy(const MachineTables& t, int output) {
    return t.outputTimers[output] != 0 || t.outputTimers[kOutputs + output] > 0;
}

// The executor marks an output's start 0.0001 s after its write.
constexpr float kStartMark = 0.0001f;

}  // namespace

void StationSequencer::openWater(int slot, float grams, float seconds) {
    water_ = {slot, grams, seconds};
    t_.outputTimers[waterValve_] = seconds;
}

bool StationSequencer::waterOpeningRuns() const {
    // Still the on-time this station asked for: the opening has not ended.
    return water_.slot > 0 && water_.seconds > 0 && t_.outputTimers[waterValve_] == water_.seconds;
}

bool StationSequencer::valvesIdle() const {
    for (int out : {channelValve(channelOffset_ + 1), channelValve(channelOffset_ + 2), waterValve_})
        if (outputBusy(t_, out)) return false;
    return true;
}

void StationSequencer::stopValves() {
    if (waterOpeningRuns() && !closing_.pending) {
        closing_.pending = true;
        closing_.opening = water_;
        closing_.openedAt = t_.outputTimers[kOutputs + waterValve_];
        requestClose(t_, waterValve_);
        water_ = {};
    }
    const int16_t c = st_.stationFlushChannel[s_];
    if (c >= channelOffset_ + 1 && c <= channelOffset_ + 2) {
        const int out = channelValve(c);
        // A head dose on that valve runs on; only the flush is cut short.
        const bool dosing = t_.doseCell(c, dose::kFlag) > 0 || t_.doseCell(c, dose::kResult) == code::kPending;
        if (!dosing && t_.outputTimers[out] > 0) {
            qCInfo(lcStation) << "station" << s_ << ": stop closes the flush valve of channel" << c;
            requestClose(t_, out);
        }
    }
}

bool StationSequencer::settleStoppedValves() {
    if (!closing_.pending) return true;
    const int start = kOutputs + waterValve_;
    float closedAt = 0;
    if (t_.outputTimers[waterValve_] == 0 && t_.outputTimers[start] > 0) {
        closedAt = t_.outputTimers[start] - kStartMark;  // the close word went out then
    } else if (t_.outputTimers[waterValve_] == 0 && t_.outputTimers[start] <= 0) {
        closedAt = now();  // its margin passed unseen
    } else {
        return false;
    }
    const WaterOpening& o = closing_.opening;
    float ran = 0;
    if (closing_.openedAt > 0) ran = std::clamp(elapsedSince(closing_.openedAt - kStartMark, closedAt), 0.0f, o.seconds);
    const float flowed = o.seconds > 0 ? o.grams * (ran / o.seconds) : 0.0f;
    if (o.slot >= 1 && o.slot <= StationState::kSlots) {
        float& dosed = st_.slotWaterDosed[o.slot];
        dosed = std::max(0.0f, dosed - (o.grams - flowed));
        qCInfo(lcStation) << "station" << s_ << ": stop closed the water valve after" << ran << "s of" << o.seconds
                          << "s; cup slot" << o.slot << "booked" << flowed << "g of" << o.grams << "g";
    }
    closing_ = {};
    if (svc_.saveJobTable) svc_.saveJobTable();
    return true;
}

}  // namespace qv
