#pragma once

#include <QtGlobal>
#include <array>
#include <cstdint>
#include <optional>

namespace qv {

class Clock;
class PlcLink;
struct MachineTables;

// The balance read of every tick: sends pending zero and calibrate requests,
// reads the balance block from D176, converts the readings of the tracked
// balances to grams and keeps each balance's three-sample ring, from which
// the status follows: 3 stable, 12 unstable. Consumers read only the current
// reading (cell 10) and the status (cell 8) of `balanceBlocks`.
//
// When fresh samples stop (a failed block read, a lost link, rejected sign
// items) a balance keeps its last reading, but once two sample intervals have
// passed without a sample its ring is emptied: it reports unstable and needs
// three fresh samples before it counts as stable again.
class BalanceReader {
public:
    static constexpr int kBalances = 6;
    static constexpr int32_t kPlus = 43;   // "+"
    static constexpr int32_t kMinus = 45;  // "-"
    static constexpr float kStationZeroHold = 2.0f;  // s a sent station zero request is kept
    static constexpr float kStaleIntervals = 2.0f;   // sample intervals without a sample before unstable
    // Readings are whole hundredths held as floats; this slack absorbs their
    // rounding, so that a difference of exactly the tolerance counts as within.
    static constexpr double kReadingSlack = 0.001;

    BalanceReader(MachineTables& tables, PlcLink& link, const Clock& clock);

    // One balance read, called once per tick by the machine cycle.
    void get888();

    // Items of the D176 block (1-based) holding balance b's value and sign.
    static constexpr int valueItem(int b) { return 2 * (kBalances - b) + 1; }
    static constexpr int signItem(int b) { return valueItem(b) + 1; }
    // Grams from a value item (hundredths) and a sign item; nothing when the
    // sign item is neither "+" nor "-".
    static std::optional<float> decodeReading(int32_t value, int32_t sign);

private:
    void sendBalanceRequests();
    void track(int b, std::optional<float> reading, float now);
    void sendStationZeroRequests(float now);

    MachineTables& t_;
    PlcLink& link_;
    const Clock& clock_;
    // When each balance took its last sample (clock milliseconds), for the log:
    // the time of day in its row says nothing of a sample older than a day or
    // of one never taken.
    std::array<std::optional<qint64>, kBalances + 1> lastSampleMs_{};
};

}  // namespace qv
