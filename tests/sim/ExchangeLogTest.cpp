#include "sim/PlcSimulator.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// A read of 2 items at D100, checksum worked out by hand.
const QByteArray kRead2AtD100 = QByteArray("\x02") + "00511CC808" + "\x03" + "20";

// A day's run must not grow the log, yet the count stays true.
TEST(ExchangeLog, IsASmallRingThatStillCountsEveryExchange) {
    PlcSimulator plc;
    qint64 now = 1'000'000'000;
    const size_t n = PlcSimulator::kDefaultLogLimit + 10;
    for (size_t i = 0; i < n; ++i) {
        plc.receive(kRead2AtD100, now);
        now += 10'000'000;
        plc.takeDue(now);
    }
    EXPECT_LE(PlcSimulator::kDefaultLogLimit, 8192u);
    EXPECT_EQ(plc.exchanges().size(), PlcSimulator::kDefaultLogLimit);
    EXPECT_EQ(plc.exchangeCount(), n);
    EXPECT_EQ(plc.exchanges().back().atNs, now - 10'000'000);  // the newest kept, the oldest gone

    // A smaller limit cuts the ring at once; clearing it leaves the count.
    plc.setLogLimit(3);
    EXPECT_EQ(plc.exchanges().size(), 3u);
    plc.clearLog();
    EXPECT_EQ(plc.exchangeCount(), n);
}

}  // namespace
}  // namespace qv
