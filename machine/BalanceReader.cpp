/*
 * Turns one PLC block read per tick into a reading and a stable or unstable status for each
 * tracked balance, and passes waiting zero and calibrate requests to the PLC. get888 sends the
 * single-balance requests first, then reads, decodes and tracks, and sends the station zero
 * requests last because they look at the readings just stored. Requests, samples and status live
 * in the shared machine tables, and one clock value taken after the read serves the whole tick.
 */
#include "machine/BalanceReader.h"

#include "machine/PlcLink.h"
#include "plc/RegisterMap.h"
#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/Values.h"
#include "store/MachineTables.h"
#include "store/SequenceCells.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qv {

BalanceReader::BalanceReader(MachineTables& tables, PlcLink& link, const Clock& clock)
    : t_(tables), link_(link), clock_(clock) {}

std::optional<float> BalanceReader::decodeReading(int32_t value, int32_t sign) {
    // Refusing other sign items keeps a garbled exchange from passing as a weight. A value of 1234
    // with sign 45 gives -12.34 g.
    if (sign != kPlus && sign != kMinus) return std::nullopt;
    const float grams = float(double(value) / 100.0);
    return sign == kMinus ? -grams : grams;
}

void BalanceReader::get888() {
    sendBalanceRequests();

    // Clamping to 1..6 keeps the indexes inside the readings array; a range whose first exceeds
    // its last tracks nothing.
    const int first = std::max<int>(t_.firstBalance, 1);
    const int last = std::min<int>(t_.lastBalance, kBalances);

    // A failed exchange leaves the buffer as it was; nothing of it is taken.
    const bool blockRead = link_.read(reg::kBalanceBlock, reg::kBalanceBlockItems);
    const float now = clock_.secondsSinceMidnight();  // when the readings arrived
    std::array<std::optional<float>, kBalances + 1> readings{};
    for (int b = first; b <= last; ++b) {
        if (blockRead) readings[b] = decodeReading(link_.value(valueItem(b)), link_.value(signItem(b)));
        // A failed block read leaves the readings empty, so it counts as an error for each tracked
        // balance, just as a rejected sign does.
        if (!readings[b]) ++t_.balanceSignErrors[b];
    }

    for (int b = first; b <= last; ++b) track(b, readings[b], now);

    if (t_.firstBalance == 1) sendStationZeroRequests(now);
}

// kSend names one balance, so at most one is served per tick. Values go out tenfold, 1.5 as 15,
// and the cells are cleared even when a value does not fit, so a bad request is not retried.
void BalanceReader::sendBalanceRequests() {
    if (!(t_.balanceZeroRequests[balanceRequest::kSend] > 0)) return;
    const int32_t b = toInt32Or(double(t_.balanceZeroRequests[balanceRequest::kSend]), 0);
    if (b < 1 || b > kBalances) {
        qCWarning(lcMachine) << "balance request for balance" << t_.balanceZeroRequests[balanceRequest::kSend] << "dropped: no such balance";
        t_.balanceZeroRequests[balanceRequest::kSend] = 0;
        return;
    }
    if (t_.balanceZeroRequests[b] > 0) {
        if (const auto v = tryInt32(double(t_.balanceZeroRequests[b] * 10.0f)))
            link_.write(reg::balanceZero(b), {*v});
        else
            qCWarning(lcMachine) << "zero request of balance" << b << "dropped: value out of range";
        t_.balanceZeroRequests[b] = 0;
    }
    if (t_.balanceCalibrateRequests[b] > 0) {
        if (const auto v = tryInt32(double(t_.balanceCalibrateRequests[b] * 10.0f)))
            link_.write(reg::balanceCalibrate(b), {*v});
        else
            qCWarning(lcMachine) << "calibrate request of balance" << b << "dropped: value out of range";
        t_.balanceCalibrateRequests[b] = 0;
    }
    t_.balanceZeroRequests[balanceRequest::kSend] = 0;
}

void BalanceReader::track(int b, std::optional<float> reading, float now) {
    float& sampleTime = t_.balanceCell(b, balance::kSampleTime);
    const float interval = t_.balanceCell(b, balance::kInterval);

    if (!reading) {
        // No fresh sample: the last reading stays, but old samples must not
        // keep the balance stable for long.
        if (!(elapsedSince(sampleTime, now) > kStaleIntervals * interval)) return;
        // The warning marks the change to unstable and is not repeated on each tick of a long
        // outage.
        if (t_.balanceCell(b, balance::kStatus) != balance::kUnstable) {
            if (lastSampleMs_[b])
                qCWarning(lcMachine) << "balance" << b << "has had no fresh sample for"
                                     << double(clock_.now().toMSecsSinceEpoch() - *lastSampleMs_[b]) / 1000.0
                                     << "s: unstable";
            else
                qCWarning(lcMachine) << "balance" << b << "has no sample yet: unstable";
        }
        resetBalanceReadings(t_, b);
        return;
    }

    t_.balanceCell(b, balance::kReading) = *reading;
    // The reading is refreshed on every good tick, the ring only once per interval. The absolute
    // difference also lets a sample through just after midnight, when now has dropped below
    // sampleTime.
    if (!(std::fabs(now - sampleTime) > interval)) return;

    float& index = t_.balanceCell(b, balance::kRingIndex);
    index += 1;
    // The index doubles as the cell number in the row: 1, 2, 3, then 4 wraps to 1.
    if (index > 3 || index < 1) index = 1;
    t_.balanceCell(b, int(index)) = *reading;

    const double tolerance = double(t_.balanceCell(b, balance::kTolerance)) + kReadingSlack;
    float status = balance::kStable;
    for (int k = balance::kRing1; k <= balance::kRing3; ++k) {
        // Samples are compared with the newest one, not with each other: 9.98, 10.02 and a newest
        // 10.00 are stable at tolerance 0.02.
        if (std::fabs(double(t_.balanceCell(b, k)) - double(*reading)) > tolerance) {
            status = balance::kUnstable;
            break;
        }
    }
    t_.balanceCell(b, balance::kStatus) = status;
    sampleTime = now;
    lastSampleMs_[b] = clock_.now().toMSecsSinceEpoch();
}

void BalanceReader::sendStationZeroRequests(float now) {
    for (int i = 1; i <= 4; ++i) {
        float& request = t_.stationZeroRequests[i];
        // A request is sent once, stamped and held until the hold time has passed. The stamp is
        // set even for a value that does not fit, which prevents another attempt on the next tick.
        float& sent = t_.stationZeroRequests[i + stationZero::kSentAt];
        if (sent > 0 && std::fabs(now - sent) > kStationZeroHold) {
            request = 0;
            sent = 0;
        }
        if (request > 0 && sent == 0) {
            if (t_.balanceCell(i, balance::kReading) == 0.0f) {
                request = 0;
                sent = 0;
                continue;
            }
            if (const auto v = tryInt32(double(request * 10.0f)))
                link_.write(reg::balanceZero(i), {*v});
            else
                qCWarning(lcMachine) << "station zero request of balance" << i << "dropped: value out of range";
            sent = now;
        }
    }
}

}  // namespace qv
