/*
 * Checks that the dosing cycle keeps to its limits when valve, calibration or request are not as a
 * normal dose expects. Requests go through the same rig and ticks as ordinary doses, and the tests
 * look at the dose row, the on-times sent to the PLC and the captured log. Three outcomes are told
 * apart: the shot waits for a busy valve, the dose runs on with a default or limited value, or the
 * request is refused before anything is sent. Log capture has to start before the request, or the
 * message would be missed.
 */
#include "tests/machine/DosingRig.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempRoot.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>

namespace qv {
namespace {

using test::DosingRig;

using test::LogCapture;

class DosingSafety : public test::TempRoot {
protected:
    DosingRig m{root};
};

// A dose asked for while the head's valve still runs an earlier on-time: the
// first shot waits for the valve, so that it really goes out and is not
// taken for an empty shot.
TEST_F(DosingSafety, FirstShotWaitsWhileTheValveStillRuns) {
    // Without flow the test run leaves the cup and the balance as they are, so the grams booked at
    // the end come from the dose alone.
    m.sim.liquid->setFlowFault(1, LiquidModel::FlowFault::NoFlow);
    m.t.outputTimers[1] = 5.0f;  // a test run of the valve, nothing flows
    m.tick();
    ASSERT_GT(m.t.outputTimers[14], 0.0f);
    m.sim.liquid->setFlowFault(1, LiquidModel::FlowFault::None);
    const size_t since = m.exchangeCount();
    // Cell 14 holds the start time of the running on-time for valve 1 and zero when it is closed.
    // As long as it still shows this value, the earlier run is not over.
    const float valveStart = m.t.outputTimers[14];
    m.request(1, 10.0f);

    float firstShotAt = 0;
    ASSERT_TRUE(m.finish(1, 60, [&] {
        if (m.t.outputTimers[14] == valveStart) {
            EXPECT_EQ(m.R(1, dose::kShots), 0.0f) << "fired over the running valve";
        }
        if (firstShotAt == 0 && m.R(1, dose::kShots) == 1) firstShotAt = m.now();
        EXPECT_EQ(m.parts->dosing.lowFlowCount[1], 0.0f);
    }));
    // The earlier on-time of 5 s plus a pause of 0.3 s has to pass before the valve may fire
    // again.
    EXPECT_GT(firstShotAt - valveStart, 5.3f);
    const auto sent = m.onTimesSent(1, since);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), 1466);
    EXPECT_EQ(m.R(1, dose::kResult), code::kDoseDone);
    EXPECT_NEAR(m.R(1, dose::kDispensed), 10.0f, 0.03f);
}

TEST_F(DosingSafety, NoShotOverAnOnTimeThatAnotherScreenJustWrote) {
    m.request(1, 10.0f);
    ASSERT_TRUE(m.runUntil([&] { return m.R(1, dose::kShots) == 1; }, 10));
    // While the cycle yields, a setup screen writes an on-time of its own for the valve.
    ASSERT_TRUE(m.runUntil([&] { return m.t.outputTimers[14] == 0; }, 10));
    // The callback runs inside the next tick, when the cycle yields. The on-time thus appears in
    // the middle of the cycle and not before it, and the checks below make sure that the dose
    // neither overwrites it nor counts a shot.
    m.yielder.schedule([&] { m.t.outputTimers[1] = 0.5f; });
    m.tick();
    EXPECT_EQ(m.R(1, dose::kShots), 1.0f);
    EXPECT_FLOAT_EQ(m.t.outputTimers[1], 0.5f);
    ASSERT_TRUE(m.finish(1, 60));
    // The foreign 0.5 s can add about 2.9 g while 1.5 g is missing. That would be an overshoot,
    // which also ends as done.
    EXPECT_EQ(m.R(1, dose::kResult), code::kDoseDone);
}

// An over-delivering first shot extrapolates the dead time below zero; it is
// taken as 0, so the next shot is planned from the full open time.
TEST_F(DosingSafety, LearntMinimumOpenTimeNeverGoesBelowZero) {
    SimBottle* b = m.sim.liquid->bottleOn(1);
    b->flowGramsPerSecond = 9.35 / 1.466;  // 110 % of the plan: 9.35 g
    b->deadTimeSeconds = 0;
    b->dripGrams = 0;
    m.sim.balances->setNoise(1, 0);
    m.sim.balances->setSettling(1, 0.05);
    m.t.valveCalibration[3] = 0.0f;
    m.t.valveCalibration[4] = 0.06f;
    m.runFor(3);
    const size_t since = m.exchangeCount();
    m.request(1, 10.0f);
    ASSERT_TRUE(m.runUntil([&] { return m.R(1, dose::kShots) == 2; }, 20));
    EXPECT_EQ(m.parts->dosing.minOpenTime[1], 0.0f);
    m.tick();
    // 0.65 g is missing after 9.35 g, so the second shot is 0.65 / 9.35 x 1.4655 = 0.102 s. A dead
    // time below zero would have made it shorter.
    EXPECT_EQ(m.onTimesSent(1, since), (std::vector<int32_t>{1466, 102}));
}

struct FlowCase {
    const char* name;
    int16_t seconds;
    float grams;
    float bottle;
};
void PrintTo(const FlowCase& c, std::ostream* os) { *os << c.name; }
class DoseFlowFallback : public DosingSafety, public ::testing::WithParamInterface<FlowCase> {};

TEST_P(DoseFlowFallback, UsesTheDefaultCalibrationAndSaysSo) {
    const FlowCase& c = GetParam();
    // Bottle 0 has no calibration row of its own to fill. It is a permitted number, in contrast to
    // -1 and 191, and gets the default flow.
    if (c.bottle > 0) {
        m.t.bottleCalSeconds[int(c.bottle)] = c.seconds;
        m.t.bottleCalGrams[int(c.bottle)] = c.grams;
    }
    LogCapture log;
    const size_t since = m.exchangeCount();
    m.request(1, 10.0f, 0.015f, 60, c.bottle);
    ASSERT_TRUE(m.runUntil([&] { return m.R(1, dose::kShots) == 1; }, 10));
    m.tick();
    // The simulated head really flows at the default 5.8 g/s, whatever the broken row says, so the
    // dose can still reach its target.
    EXPECT_EQ(m.onTimesSent(1, since), std::vector<int32_t>{1466});  // 8.5 g at 5.8 g/s
    EXPECT_TRUE(log.contains("no usable flow")) << log.lines().join("\n").toStdString();
    ASSERT_TRUE(m.finish(1, 60));
    EXPECT_EQ(m.R(1, dose::kResult), code::kDoseDone);
}

INSTANTIATE_TEST_SUITE_P(
    Dosing, DoseFlowFallback,
    ::testing::Values(FlowCase{"BottleZeroHasNoCalibration", 0, 0, 0}, FlowCase{"ZeroGrams", 10, 0, 7},
                      FlowCase{"NegativeGrams", 10, -5, 7}, FlowCase{"ZeroSeconds", 0, 58, 7},
                      FlowCase{"NegativeSeconds", -10, 58, 7},
                      FlowCase{"NotANumber", 10, std::numeric_limits<float>::quiet_NaN(), 7},
                      FlowCase{"Infinite", 10, std::numeric_limits<float>::infinity(), 7}),
    [](const auto& info) { return std::string(info.param.name); });

struct InvalidCase {
    const char* name;
    float valve;
    float balance;
    float bottle;
    // Has a default, so the cases about valve, balance and bottle can leave it out and fail for
    // their own reason alone.
    float target = 10.0f;
};
void PrintTo(const InvalidCase& c, std::ostream* os) { *os << c.name; }
class DoseInvalidRequests : public DosingSafety, public ::testing::WithParamInterface<InvalidCase> {};

TEST_P(DoseInvalidRequests, EndAtOnceWith995AndTouchNothingOutside) {
    const InvalidCase& c = GetParam();
    LogCapture log;
    const size_t since = m.exchangeCount();
    m.request(1, c.target, 0.015f, 60, c.bottle, c.valve);
    // Set after the request, which always writes the channel's own number here, and before the
    // tick that judges the row.
    m.R(1, dose::kBalance) = c.balance;
    m.tick();
    EXPECT_FALSE(m.dosing(1));
    EXPECT_EQ(m.R(1, dose::kResult), 995.0f);
    EXPECT_EQ(m.R(1, dose::kShots), 0.0f);
    EXPECT_EQ(m.R(1, dose::kDispensed), 0.0f);
    EXPECT_TRUE(log.contains("request refused"));
    // The refusal has to be a decision of the dosing code. An error that stopped the tick would
    // hold up the other channels too.
    EXPECT_FALSE(log.contains("machine tick stopped"));
    m.runFor(2);
    // All 13 outputs are looked at, because a bad valve number could otherwise open a valve other
    // than the one of this channel.
    for (int out = 1; out <= 13; ++out) EXPECT_TRUE(m.onTimesSent(out, since).empty()) << "output " << out;
}

// The accepted ranges are whole valves 1 to 13, balances 1 to 6, bottles 0 to 190 and a finite
// target above zero. The cases lie just outside these or are no usable number at all.
INSTANTIATE_TEST_SUITE_P(
    Dosing, DoseInvalidRequests,
    ::testing::Values(InvalidCase{"ValveZero", 0, 1, 1}, InvalidCase{"Valve14", 14, 1, 1},
                      InvalidCase{"ValveNotWhole", 1.5f, 1, 1},
                      InvalidCase{"ValveNaN", std::numeric_limits<float>::quiet_NaN(), 1, 1},
                      InvalidCase{"BalanceZero", 1, 0, 1}, InvalidCase{"Balance7", 1, 7, 1},
                      InvalidCase{"Bottle191", 1, 1, 191}, InvalidCase{"BottleNegative", 1, 1, -1},
                      InvalidCase{"TargetZero", 1, 1, 1, 0}, InvalidCase{"TargetNegative", 1, 1, 1, -5},
                      InvalidCase{"TargetNaN", 1, 1, 1, std::numeric_limits<float>::quiet_NaN()},
                      InvalidCase{"TargetInfinite", 1, 1, 1, std::numeric_limits<float>::infinity()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DosingSafety, HeldRequestWithABadValveIsLeftToItsRequester) {
    m.request(1, 10.0f, 0.015f, 60, 1, 20);
    // Valve 20 would be refused with a flag of 1. A held request is not judged, so flag and result
    // stay with the requester.
    m.R(1, dose::kFlag) = 2;
    m.runFor(2);
    EXPECT_EQ(m.R(1, dose::kFlag), 2.0f);
    EXPECT_EQ(m.R(1, dose::kResult), code::kPending);
}

}  // namespace
}  // namespace qv
