/*
 * Runs the balance reading against a simulated PLC: a test puts values and sign codes into the
 * register block, lets the rig tick, and looks at the machine tables and at the register writes
 * the PLC received. The tests share one fixture, whose set-up puts 10.00 on all six balances and
 * runs until balance 1 is stable. They cover decoding, the three-sample stability rule, zero and
 * calibrate requests, failed reads and midnight. A value put into the block reaches the tables
 * only once the rig has run.
 */
#include "machine/BalanceReader.h"

#include "sim/SimFault.h"
#include "tests/machine/DosingRig.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>
#include <functional>
#include <string>

namespace qv {
namespace {

using test::DosingRig;
using test::LogCapture;

// The balance read against the bare PLC registers: the test writes the block.
class Balances : public test::TempRoot {
public:
    // 1000 hundredths with a plus sign is the 10.00 that later tests expect of an untouched
    // balance. Three seconds cover the three samples, 0.75 s apart, that a balance needs to become
    // stable.
    void SetUp() override {
        for (int b = 1; b <= 6; ++b) show(b, 1000, BalanceReader::kPlus);
        m.runFor(3);
    }
    // Balance b's items of the D176 block.
    void show(int b, int32_t value, int32_t sign) {
        // Item numbers start at 1 and an item takes two registers, so item 1 lies at the start of
        // the block and item 3 four registers on.
        m.plc.setItem(reg::kBalanceBlock + 2 * (BalanceReader::valueItem(b) - 1), value);
        m.plc.setItem(reg::kBalanceBlock + 2 * (BalanceReader::signItem(b) - 1), sign);
    }
    float cell(int b, int k) { return m.t.balanceCell(b, k); }
    // Ticks until balance b takes its next sample.
    void nextSample(int b) {
        // A change in either cell counts as a sample. A failed ASSERT leaves only this helper and
        // not the calling test, so a loop around it needs a bound of its own.
        const float index = cell(b, balance::kRingIndex);
        const float at = cell(b, balance::kSampleTime);
        ASSERT_TRUE(m.runUntil([&] { return cell(b, balance::kRingIndex) != index || cell(b, balance::kSampleTime) != at; }, 5));
    }
    std::vector<SimWrite> tickWrites() {
        const size_t since = m.exchangeCount();
        m.tick();
        return m.plc.writesSince(since);
    }

    // root comes from the base class and so exists before the rig is built. The fixed start at
    // 09:00 keeps short runs clear of midnight, where sample times start again from 0.
    DosingRig m{root, DosingRig::Options{1, QDateTime(QDate(2026, 3, 14), QTime(9, 0, 0)), false}};
};

struct DecodeCase {
    const char* name;
    int balance;
    // value is in hundredths; sign is a character code, 43 for plus and 45 for minus.
    int32_t value, sign;
    float reading;  // expected; 10.00 (the set-up's) when rejected
    int errors;
};
// GoogleTest calls this to print the case by name instead of dumping the bytes of the struct.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }
class BalanceDecoding : public Balances, public ::testing::WithParamInterface<DecodeCase> {};

// An accepted sign gives value / 100 with that sign: 1234 with 45 becomes -12.34. With a sign of 0
// or 44 the old 10.00 stays and the error count goes up by one.
TEST_P(BalanceDecoding, GivesGramsOrRejectsTheSign) {
    const DecodeCase& c = GetParam();
    const int32_t errorsBefore = m.t.balanceSignErrors[c.balance];
    show(c.balance, c.value, c.sign);
    m.tick();
    EXPECT_EQ(cell(c.balance, balance::kReading), c.reading);
    EXPECT_EQ(m.t.balanceSignErrors[c.balance] - errorsBefore, c.errors);
    // The other balances keep theirs.
    for (int b = 1; b <= 4; ++b) {
        if (b == c.balance) continue;
        EXPECT_EQ(cell(b, balance::kReading), 10.0f) << "balance " << b;
    }
}

// LargestItem is 2^28 - 1. Floats of that size lie 0.25 apart, so the expected 2684354.55 is
// really 2684354.5, and the exact comparison holds because the reading is rounded the same way.
INSTANTIATE_TEST_SUITE_P(
    Balances, BalanceDecoding,
    ::testing::Values(DecodeCase{"MinusOnBalance1", 1, 1234, 45, -12.34f, 0},
                      DecodeCase{"PlusOnBalance1", 1, 1234, 43, 12.34f, 0},
                      DecodeCase{"PlusOnBalance4", 4, 1002, 43, 10.02f, 0},
                      DecodeCase{"Zero", 2, 0, 43, 0.0f, 0},
                      DecodeCase{"LargestItem", 3, 268435455, 43, 2684354.55f, 0},
                      DecodeCase{"SignZeroKeepsTheReading", 1, 1234, 0, 10.0f, 1},
                      DecodeCase{"SignCommaKeepsTheReading", 3, 1234, 44, 10.0f, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Balance 5 lies outside the range the rig reads, so its cell stays 0 although its registers held
// 1000 and then 777.
TEST_F(Balances, UntrackedBalancesAreNotConverted) {
    show(5, 777, 43);
    m.runFor(1);
    EXPECT_EQ(cell(5, balance::kReading), 0.0f);
    EXPECT_EQ(m.t.balanceSignErrors[5], 0);
}

struct RingCase {
    const char* name;
    float tolerance;
    int32_t samples[3];  // hundredths; the last is the current reading
    float status;
};
void PrintTo(const RingCase& c, std::ostream* os) { *os << c.name; }
class BalanceStability : public Balances, public ::testing::WithParamInterface<RingCase> {};

TEST_P(BalanceStability, AllThreeSamplesWithinToleranceOfTheReading) {
    const RingCase& c = GetParam();
    m.t.balanceCell(1, balance::kTolerance) = c.tolerance;
    resetBalanceReadings(m.t, 1);
    for (int32_t s : c.samples) {
        // A value must be sampled before the next one replaces it in the registers, or the ring
        // would miss it.
        show(1, s, 43);
        nextSample(1);
    }
    EXPECT_EQ(cell(1, balance::kStatus), c.status);
    EXPECT_EQ(cell(1, balance::kReading), float(double(c.samples[2]) / 100.0));
}

INSTANTIATE_TEST_SUITE_P(
    Balances, BalanceStability,
    ::testing::Values(RingCase{"RisingByTheTolerance", 0.02f, {1000, 1001, 1002}, balance::kStable},
                      RingCase{"OneSampleBeyond", 0.02f, {999, 1001, 1002}, balance::kUnstable},
                      RingCase{"FallingByTheTolerance", 0.02f, {1004, 1003, 1002}, balance::kStable},
                      RingCase{"FallingBeyond", 0.02f, {1005, 1002, 1002}, balance::kUnstable},
                      RingCase{"ZeroToleranceSteady", 0.0f, {1002, 1002, 1002}, balance::kStable},
                      RingCase{"ZeroToleranceOneStep", 0.0f, {1001, 1002, 1002}, balance::kUnstable},
                      RingCase{"LargeReadings", 0.03f, {250000, 250003, 250001}, balance::kStable}),
    [](const auto& info) { return std::string(info.param.name); });

// Samples at 0, 0.75 and 1.5 s: however steady the weight, the first two after a reset must not
// read as stable. The upper limit leaves 0.03 s because a sample has to wait for a tick.
TEST_F(Balances, AfterAResetStableComesOnTheThirdSampleTwoIntervalsAfterTheFirst) {
    resetBalanceReadings(m.t, 1);
    nextSample(1);
    const float first = cell(1, balance::kSampleTime);
    int samples = 1;
    EXPECT_EQ(cell(1, balance::kStatus), balance::kUnstable);
    while (cell(1, balance::kStatus) != balance::kStable) {
        nextSample(1);
        ++samples;
        ASSERT_LE(samples, 3);
    }
    EXPECT_EQ(samples, 3);
    const float after = cell(1, balance::kSampleTime) - first;
    EXPECT_GT(after, 1.5f);
    EXPECT_LT(after, 1.5f + 0.03f);
}

TEST_F(Balances, StatusHoldsBetweenSamples) {
    m.t.balanceCell(1, balance::kStatus) = balance::kUnstable;
    nextSample(1);
    ASSERT_EQ(cell(1, balance::kStatus), balance::kStable);
    m.t.balanceCell(1, balance::kStatus) = 12;  // as a reset between samples leaves it
    // One tick is too short for another sample, so the status is not worked out again from the
    // steady ring. A leftover 12 must come out as unstable, not as stable.
    m.tick();
    EXPECT_EQ(cell(1, balance::kStatus), balance::kUnstable);
}

// ---- BalanceRequests.

struct RequestCase {
    const char* name;
    std::function<void(MachineTables&)> post;
    std::vector<SimWrite> sent;
};
void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }
class BalanceRequests : public Balances, public ::testing::WithParamInterface<RequestCase> {};

// Element 0 of balanceZeroRequests names the balance, and the elements from 1 up hold the values.
// One tick sends what was posted and clears number and values; the second tick shows that nothing
// is sent twice.
TEST_P(BalanceRequests, AreSentOnceAndCleared) {
    GetParam().post(m.t);
    EXPECT_EQ(tickWrites(), GetParam().sent);
    EXPECT_EQ(m.t.balanceZeroRequests[0], 0.0f);
    for (int b = 1; b <= 6; ++b) {
        EXPECT_EQ(m.t.balanceZeroRequests[b], 0.0f);
        EXPECT_EQ(m.t.balanceCalibrateRequests[b], 0.0f);
    }
    EXPECT_TRUE(tickWrites().empty());
}

// Values are sent times ten, 0.5 as 5 and 4.0 as 40. In these cases the zero register is 590 + 2b
// and the calibrate register 578 + 2b for balance b, so balance 2 gets 594 and then 582. Number 9
// sends nothing but is still cleared.
INSTANTIATE_TEST_SUITE_P(
    Balances, BalanceRequests,
    ::testing::Values(RequestCase{"ZeroThenCalibrateInOneTick",
                                  [](MachineTables& t) {
                                      t.balanceZeroRequests[2] = 0.5f;
                                      t.balanceCalibrateRequests[2] = 4.0f;
                                      t.balanceZeroRequests[0] = 2;
                                  },
                                  {{594, {5}}, {582, {40}}}},
                      RequestCase{"CalibrateOnly",
                                  [](MachineTables& t) {
                                      t.balanceCalibrateRequests[3] = 0.5f;
                                      // A calibrate request is released by the zero table's
                                      // element 0 too, even with no zero value posted.
                                      t.balanceZeroRequests[0] = 3;
                                  },
                                  {{584, {5}}}},
                      RequestCase{"Balance6",
                                  [](MachineTables& t) {
                                      t.balanceZeroRequests[6] = 0.5f;
                                      t.balanceZeroRequests[0] = 6;
                                  },
                                  {{602, {5}}}},
                      RequestCase{"NoSuchBalance",
                                  [](MachineTables& t) { t.balanceZeroRequests[0] = 9; },
                                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A value without a number in element 0 is neither sent nor cleared, so it may be posted some
// ticks before the number.
TEST_F(Balances, RequestValuesWaitForTheirBalanceNumber) {
    m.t.balanceZeroRequests[2] = 0.5f;
    EXPECT_TRUE(tickWrites().empty());
    EXPECT_EQ(m.t.balanceZeroRequests[2], 0.5f);
}

TEST_F(Balances, StationZeroRequestIsDroppedWhileTheReadingIsZero) {
    show(3, 0, 43);
    // Brings the zero reading into the table before the request is posted; otherwise the request
    // could meet the old 10.00.
    m.tick();
    m.t.stationZeroRequests[3] = 0.5f;
    EXPECT_TRUE(tickWrites().empty());
    EXPECT_EQ(m.t.stationZeroRequests[3], 0.0f);
    EXPECT_EQ(m.t.stationZeroRequests[7], 0.0f);
}

// After sending, the value stays in its element and element 7 keeps the time of sending; just over
// 2 s later both go back to 0. The absence of writes meanwhile shows that the waiting value is not
// sent again. A reading of 0.01 is already enough for the request to go out.
TEST_F(Balances, StationZeroRequestIsSentOnceAndForgottenAfterTwoSeconds) {
    show(3, 1, 43);
    m.tick();
    m.t.stationZeroRequests[3] = 0.5f;
    EXPECT_EQ(tickWrites(), (std::vector<SimWrite>{{596, {5}}}));
    const float sent = m.t.stationZeroRequests[7];
    EXPECT_EQ(sent, m.now());
    const size_t since = m.exchangeCount();
    ASSERT_TRUE(m.runUntil([&] { return m.t.stationZeroRequests[3] == 0; }, 5));
    EXPECT_GT(m.now() - sent, 2.0f);
    EXPECT_LT(m.now() - sent, 2.0f + 0.02f);
    EXPECT_EQ(m.t.stationZeroRequests[7], 0.0f);
    EXPECT_TRUE(m.plc.writesSince(since).empty());
}

// The request is kept here, not dropped as it is at a zero reading.
TEST_F(Balances, StationZeroRequestsWaitWhileTheRangeDoesNotStartAtBalance1) {
    m.t.firstBalance = 2;
    m.t.stationZeroRequests[2] = 0.5f;
    EXPECT_TRUE(tickWrites().empty());
    EXPECT_EQ(m.t.stationZeroRequests[2], 0.5f);
}

// ---- Samples that stop coming.

struct OutageCase {
    const char* name;
    std::function<void(Balances&, DosingRig&)> start;
    std::function<void(Balances&, DosingRig&)> end;
};
void PrintTo(const OutageCase& c, std::ostream* os) { *os << c.name; }
class BalanceOutage : public Balances, public ::testing::WithParamInterface<OutageCase> {};

// The stable status outlives the last sample by two intervals, 1.5 s, and then has to fall.
// Samples from before the outage do not count towards recovery, so three new ones are needed even
// though the weight is the same.
TEST_P(BalanceOutage, TurnsTheBalanceUnstableAfterTwoIntervalsAndNeedsThreeFreshSamples) {
    ASSERT_EQ(cell(1, balance::kStatus), balance::kStable);
    nextSample(1);
    const float lastSample = cell(1, balance::kSampleTime);
    const int32_t errors = m.t.balanceSignErrors[1];
    GetParam().start(*this, m);
    ASSERT_TRUE(m.runUntil([&] { return cell(1, balance::kStatus) != balance::kStable; }, 10));
    EXPECT_GT(m.now() - lastSample, 1.5f);
    EXPECT_LT(m.now() - lastSample, 1.5f + 0.75f);  // a tick with its back-off and time-out at most
    EXPECT_EQ(cell(1, balance::kReading), 10.0f);   // the last good reading stays
    // Failed reads are counted here as well, not just wrong signs.
    EXPECT_GT(m.t.balanceSignErrors[1], errors);

    GetParam().end(*this, m);
    int samples = 0;
    while (cell(1, balance::kStatus) != balance::kStable) {
        nextSample(1);
        ++samples;
        ASSERT_LE(samples, 3);
    }
    EXPECT_EQ(samples, 3);
}

// The link faults stay in force until clearFaults() and spoil the read of the whole block, while
// BadSign spoils balance 1 alone through a sign of 0.
INSTANTIATE_TEST_SUITE_P(
    Balances, BalanceOutage,
    ::testing::Values(
        OutageCase{"NoReply",
                   [](Balances&, DosingRig& m) { m.plc.injectFault(SimFault::noReply().at(reg::kBalanceBlock).repeat(-1)); },
                   [](Balances&, DosingRig& m) { m.plc.clearFaults(); }},
        OutageCase{"BadChecksum",
                   [](Balances&, DosingRig& m) {
                       m.plc.injectFault(SimFault::badChecksum().at(reg::kBalanceBlock).repeat(-1));
                   },
                   [](Balances&, DosingRig& m) { m.plc.clearFaults(); }},
        OutageCase{"Truncated",
                   [](Balances&, DosingRig& m) {
                       m.plc.injectFault(SimFault::truncated().at(reg::kBalanceBlock).repeat(-1));
                   },
                   [](Balances&, DosingRig& m) { m.plc.clearFaults(); }},
        OutageCase{"BadSign", [](Balances& b, DosingRig&) { b.show(1, 1000, 0); },
                   [](Balances& b, DosingRig&) { b.show(1, 1000, 43); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The warning gives the age of the last sample, not the time of day it
// was taken at (09:00 is 32,400 s after midnight).
TEST_F(Balances, TheStalenessWarningGivesTheAgeOfTheLastSample) {
    LogCapture log;
    nextSample(1);
    m.plc.injectFault(SimFault::noReply().at(reg::kBalanceBlock).repeat(-1));
    m.t.lastBalance = 5;  // balance 5 has never been sampled: its row as a fresh table has it
    m.t.balanceCell(5, balance::kStatus) = 0;
    ASSERT_TRUE(m.runUntil([&] { return log.contains("balance 1 "); }, 10));
    const QString line = log.lines().filter("balance 1 ").first();
    // Takes the text after the first "for " up to the next blank, so "for 1.6 s" would give 1.6.
    const QString age = line.section(QStringLiteral("for "), 1).section(QLatin1Char(' '), 0, 0);
    EXPECT_GT(age.toDouble(), 1.5) << line.toStdString();
    EXPECT_LT(age.toDouble(), 1.5 + 0.75 + 0.05) << line.toStdString();
    // Balance 5 has no sample to take an age from, so it gets its own wording, logged once and not
    // on each tick.
    EXPECT_EQ(log.count("balance 5 has no sample yet: unstable"), 1) << log.all();
}

// Sample times are seconds of the day and drop from about 86399 to 0 at midnight. As a plain
// difference, the time since the last sample would turn negative and no interval would seem to
// have passed. A sample time below 3 shows that sampling went on.
TEST_F(Balances, SamplesGoOnAcrossMidnight) {
    m.clock.set(QDateTime(QDate(2026, 3, 14), QTime(23, 59, 58)));
    m.runFor(1);
    const float before = cell(1, balance::kSampleTime);
    ASSERT_GT(before, 86000.0f);
    m.runFor(3);
    EXPECT_LT(cell(1, balance::kSampleTime), 3.0f);
    EXPECT_EQ(cell(1, balance::kStatus), balance::kStable);
}

}  // namespace
}  // namespace qv
