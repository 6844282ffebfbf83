/*
 * Runs whole doses through the machine cycle on a simulated PLC and a fake clock, then checks the
 * dose row a requester reads, the on-times the PLC received and the grams in the cup. A test
 * prepares the head, balance or calibration, lets the readings settle, posts a request and ticks
 * until the dose ends or a given shot has gone out. The exchange count is taken before the stretch
 * under test, because sent on-times are looked up from that mark. Parameterised tests take their
 * cases from tables, and the last tests start seconds before midnight, where the time of day falls
 * back to zero.
 */
#include "tests/machine/DosingRig.h"
#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>

namespace qv {
namespace {

using test::DosingRig;

// An ideal head: no noise, no dead time, no drip and a quick balance, so that
// a shot delivers exactly flow x on-time and a test can aim at a reading.
void idealHead(DosingRig& m, int h, double flow) {
    // The pointer leads into the simulator, so the changes act on the bottle already in place. The
    // calibration in the machine tables stays at 58 g in 10 s. The planned on-time therefore does
    // not move when the flow does: at 9.96 / 1.466 = 6.79 g/s a 10 g dose still opens for 1.466 s,
    // but delivers 9.96 g.
    SimBottle* b = m.sim.liquid->bottleOn(h);
    b->flowGramsPerSecond = flow;
    b->deadTimeSeconds = 0;
    b->dripGrams = 0;
    m.sim.balances->setNoise(h, 0);
    m.sim.balances->setSettling(h, 0.05);
}

// Seconds the PLC runs output 1 for the first shot of a target at 5.8 g/s.
double firstOnTime(float target) { return std::nearbyint(0.85 * target / 5.8 * 1000.0) / 1000.0; }

// gtest builds a new fixture object for each test, so each one doses on a rig of its own. The root
// comes from the base class and therefore exists before the rig that is built on it.
class Dosing : public test::TempRoot {
protected:
    DosingRig m{root};
};

// ---- DoseOutcomes: one dose per case, through the cycle against the simulator.

struct OutcomeCase {
    // Becomes part of the gtest name, so it may hold only letters, digits and underscores and must
    // differ from the other names in its table.
    const char* name;
    float target;
    float tolerance;
    float timeLimit;
    std::function<void(DosingRig&)> setup;     // before the request
    std::function<void(DosingRig&)> eachTick;  // while the dose runs
    float result;
    // Equal bounds where the shot count is part of the rule under test, a range where a correct
    // dose may need more or fewer shots.
    int shotsMin, shotsMax;
};
// gtest finds this by argument lookup, so it has to stay in the namespace of the struct. Without
// it a failing case would be printed as raw bytes.
void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }
class DoseOutcomes : public Dosing, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(DoseOutcomes, EndWithTheirResult) {
    const OutcomeCase& c = GetParam();
    if (c.setup) c.setup(m);
    // The setup may have changed what the balance carries, so the reading gets time to settle
    // before the request copies it as the start reading.
    m.runFor(3.0);
    const double cupBefore = m.cupGrams(1);
    m.request(1, c.target, c.tolerance, c.timeLimit);
    // The hook is wrapped because most cases leave it empty, and calling an empty std::function
    // throws.
    ASSERT_TRUE(m.finish(1, 400, [&] {
        if (c.eachTick) c.eachTick(m);
    }));

    EXPECT_EQ(m.R(1, dose::kResult), c.result);
    EXPECT_GE(m.R(1, dose::kShots), c.shotsMin);
    EXPECT_LE(m.R(1, dose::kShots), c.shotsMax);
    EXPECT_EQ(m.t.channelUseFlags[1], 1.0f);
    if (c.result == code::kDoseDone) {
        // A dose may end with a remainder above its own tolerance when that is at most 0.1 % of
        // the target and 0.03 g. The 75 g case could stop 0.03 g short, which is 0.04 %, although
        // its tolerance is 0.015 g.
        EXPECT_LE(std::fabs(m.R(1, dose::kDispensed) - c.target), std::max(c.tolerance, 0.03f));
    }
    // These two results are left out because they book the last measurement as it stands, which
    // can lie below the start reading.
    if (c.result != code::kTimeLimit && c.result != code::kTooManyShots) {
        EXPECT_GE(m.R(1, dose::kDispensed), 0.0f);
    }
    // What was booked is what the cup received, to the balance's grain and
    // noise (a balance that never settles shows nothing trustworthy).
    if (c.result == code::kNotSettling) return;
    // The extra seconds also catch liquid that leaves the bottle after the end of the dose: it
    // would raise the cup but not the booked amount.
    m.runFor(6.0);
    EXPECT_NEAR(m.cupGrams(1) - cupBefore, m.R(1, dose::kDispensed), 0.035) << "booked " << m.R(1, dose::kDispensed);
}

INSTANTIATE_TEST_SUITE_P(
    Dosing, DoseOutcomes,
    ::testing::Values(
        OutcomeCase{"Done10g", 10, 0.015f, 60, {}, {}, code::kDoseDone, 2, 4},
        OutcomeCase{"Done0g5", 0.5f, 0.015f, 60, {}, {}, code::kDoseDone, 2, 6},
        OutcomeCase{"Done75g", 75, 0.015f, 60, {}, {}, code::kDoseDone, 2, 4},
        OutcomeCase{"LossOfWeight", 10, 0.015f, 60,
                    [](DosingRig& m) {
                        m.t.balanceSignFlags[1] = 1;
                        m.sim.liquid->setWeighsBottle(1, true);
                    },
                    {}, code::kDoseDone, 2, 4},
        OutcomeCase{"NeverSettlesAfterTheShot995", 10, 0.015f, 60, {},
                    [](DosingRig& m) {
                        // The fault has to wait for the first shot. Set earlier, it would hold the
                        // dose before that shot, where an unsettled balance is waited for without
                        // a limit, and this result would never come.
                        if (m.R(1, dose::kShots) >= 1)
                            m.sim.balances->setFault(1, BalanceModel::Fault::NeverStable);
                    },
                    code::kNotSettling, 1, 1},
        OutcomeCase{"NoFlow996", 10, 0.015f, 60,
                    [](DosingRig& m) { m.sim.liquid->setFlowFault(1, LiquidModel::FlowFault::NoFlow); }, {},
                    code::kTooLittle, 3, 3},
        OutcomeCase{"SlowFlow996", 10, 0.015f, 60,
                    [](DosingRig& m) { m.sim.liquid->setFlowFault(1, LiquidModel::FlowFault::SlowFlow, 0.05); }, {},
                    code::kTooLittle, 3, 3},
        OutcomeCase{"BottleRunsEmpty996", 20, 0.015f, 100,
                    [](DosingRig& m) { m.sim.liquid->bottleOn(1)->contentGrams = 2.0; }, {}, code::kTooLittle, 4, 4},
        OutcomeCase{"TimeLimit997", 10, 0.001f, 6, {}, {}, code::kTimeLimit, 2, 2},
        // A valve that needs more than the longest open time of a tiny dose:
        // every shot is empty until the 16th.
        OutcomeCase{"SixteenthShot998", 0.05f, 0.015f, 200,
                    [](DosingRig& m) { m.sim.liquid->bottleOn(1)->deadTimeSeconds = 0.2; }, {},
                    code::kTooManyShots, 16, 16}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The first shots, with exact deliveries.

TEST_F(Dosing, FirstShotPlans85PercentAtTheBottleFlow) {
    const size_t since = m.exchangeCount();
    m.request(1, 10.0f);
    ASSERT_TRUE(m.runUntil([&] { return m.R(1, dose::kShots) == 1; }, 10));
    EXPECT_FLOAT_EQ(m.R(1, dose::kLastShotAmount), 8.5f);
    // 85 % of 10 g is 8.5 g, and 8.5 / 5.8 gives 1.4655 s. The row keeps this unrounded time,
    // while the PLC gets whole milliseconds, hence 1466 below.
    EXPECT_NEAR(m.R(1, dose::kLastShotOpenTime), 1.4655f, 1e-4);
    m.tick();
    EXPECT_EQ(m.onTimesSent(1, since), std::vector<int32_t>{1466});
}

TEST_F(Dosing, SecondShotFromTheLearntDeadTimeAndTheFirstShotAsReference) {
    idealHead(m, 1, 8.0 / firstOnTime(10));  // the first shot delivers 8.00 g
    m.t.valveCalibration[3] = 0.05f;
    m.t.valveCalibration[4] = 0.03f;
    m.runFor(3);
    const size_t since = m.exchangeCount();
    m.request(1, 10.0f);
    ASSERT_TRUE(m.runUntil([&] { return m.R(1, dose::kShots) == 2; }, 20));
    EXPECT_NEAR(m.parts->dosing.minOpenTime[1], 0.0480f, 1e-4);
    // The expected value fits a line from the dead time to the first shot: 0.0480 + 2.0 / 8.0 x
    // (1.4655 - 0.0480) = 0.4024 s. A plan from the calibrated flow alone would give 2.0 / 5.8 =
    // 0.345 s and fall short on this slower head.
    EXPECT_NEAR(m.R(1, dose::kLastShotOpenTime), 0.4024f, 2e-4);
    EXPECT_NEAR(m.R(1, dose::kLastShotAmount), 2.0f, 1e-4);
    EXPECT_NEAR(m.R(1, dose::kReferenceAmount), 8.0f, 1e-4);
    EXPECT_NEAR(m.R(1, dose::kReferenceOpenTime), 1.4655f, 1e-4);
    m.tick();
    EXPECT_EQ(m.onTimesSent(1, since), (std::vector<int32_t>{1466, 402}));
}

// After one exact first shot: does the remainder end the dose?
struct CompletionCase {
    const char* name;
    float target;
    double firstDelivers;  // g
    float tolerance;
    bool doneAfterOne;
};
void PrintTo(const CompletionCase& c, std::ostream* os) { *os << c.name; }
class DoseCompletion : public Dosing, public ::testing::WithParamInterface<CompletionCase> {};

TEST_P(DoseCompletion, FollowsToleranceAndAllowance) {
    const CompletionCase& c = GetParam();
    idealHead(m, 1, c.firstDelivers / firstOnTime(c.target));
    m.runFor(3);
    m.request(1, c.target, c.tolerance);
    // A second shot also ends the wait, so a dose that wrongly goes on is noticed at once and not
    // hidden by a later, successful end.
    ASSERT_TRUE(m.runUntil([&] { return !m.dosing(1) || m.R(1, dose::kShots) == 2; }, 30));
    if (c.doneAfterOne) {
        EXPECT_FALSE(m.dosing(1));
        EXPECT_EQ(m.R(1, dose::kResult), code::kDoseDone);
        EXPECT_EQ(m.R(1, dose::kShots), 1.0f);
    } else {
        EXPECT_TRUE(m.dosing(1));
        EXPECT_EQ(m.R(1, dose::kShots), 2.0f);
    }
}

// Two rules can end a dose that is still short. The remainder may be within the tolerance, where 0
// and 0.02 count as 0.05: 0.04 g passes there but not at 0.03. Or it may be at most 0.1 % of the
// target and at most 0.03 g: 0.01 g of 20 g passes, 0.02 g of 10 g is 0.2 % and fails, and 0.05 g
// of 100 g is a small enough share but too many grams.
INSTANTIATE_TEST_SUITE_P(
    Dosing, DoseCompletion,
    ::testing::Values(
        // The loader's metering tolerance 0.015 + 0.005 is the float 0.02 and counts as 0.05.
        CompletionCase{"Tolerance0_02CountsAs0_05", 10, 9.96, 0.015f + 0.005f, true},
        CompletionCase{"Tolerance0_03LeavesRemainder0_04", 10, 9.96, 0.03f, false},
        CompletionCase{"ToleranceZeroCountsAs0_05", 10, 9.96, 0.0f, true},
        CompletionCase{"SmallShareWithinAllowance", 20, 19.99, 0.005f, true},
        CompletionCase{"ShareAbove0_1Percent", 10, 9.98, 0.005f, false},
        CompletionCase{"SmallShareBeyondAllowance", 100, 99.95, 0.005f, false},
        CompletionCase{"OvershootIsDone", 10, 11.05, 0.015f, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- What is booked, on a balance whose block the test writes (no liquid).

struct BookingCase {
    const char* name;
    // With weighing by loss the balance carries the bottle, so the booked amount is the start
    // reading minus the later one: 500.00 - 490.01 = 9.99 g.
    bool byLoss;
    float target, tolerance, timeLimit;
    int32_t before, after;  // reading at the start and after the first shot, hundredths
    bool drifts;            // after the shot the reading sinks by 0.01 g a tick
    float result;
    float dispensed;
};
void PrintTo(const BookingCase& c, std::ostream* os) { *os << c.name; }

class DoseBooking : public test::TempRoot, public ::testing::WithParamInterface<BookingCase> {
protected:
    // The balance block holds magnitude and sign as separate items of two registers each, so a
    // negative reading is written as its absolute value plus the minus sign. Both have to be set
    // together, or the reader would see a wrong reading.
    void show(int b, int32_t hundredths) {
        m.plc.setItem(reg::kBalanceBlock + 2 * (BalanceReader::valueItem(b) - 1), std::abs(hundredths));
        m.plc.setItem(reg::kBalanceBlock + 2 * (BalanceReader::signItem(b) - 1),
                      hundredths < 0 ? BalanceReader::kMinus : BalanceReader::kPlus);
    }
    // Built without the balance and liquid models, so nothing overwrites the registers the test
    // sets. There is no cup to compare with either, and the dose row is all that can be checked.
    DosingRig m{root, DosingRig::Options{1, QDateTime(QDate(2026, 3, 14), QTime(9, 0, 0)), false}};
};

TEST_P(DoseBooking, DispensedIsTheWeighedDifference) {
    const BookingCase& c = GetParam();
    for (int b = 1; b <= 4; ++b) show(b, c.before);
    m.t.balanceSignFlags[1] = c.byLoss ? 1 : 0;
    m.runFor(2);
    m.request(1, c.target, c.tolerance, c.timeLimit);
    ASSERT_TRUE(m.runUntil([&] { return m.R(1, dose::kShots) == 1; }, 10));
    // The new reading appears right after the shot is fired, while its on-time is still to run, so
    // the measurement after the valve has closed finds it in place.
    show(1, c.after);
    int32_t shown = c.after;
    ASSERT_TRUE(m.runUntil([&] { return !m.dosing(1) || m.R(1, dose::kShots) == 2; }, 30, [&] {
        // Sinking by one hundredth on every 10 ms tick is 1 g per second, which keeps the balance
        // from ever being judged stable.
        if (c.drifts) show(1, --shown);
    }));
    EXPECT_FALSE(m.dosing(1));
    EXPECT_EQ(m.R(1, dose::kShots), 1.0f);
    EXPECT_EQ(m.R(1, dose::kResult), c.result);
    EXPECT_NEAR(m.R(1, dose::kDispensed), c.dispensed, 1e-4);
}

// Booked grams are the difference of the readings over 100, as in (1999 - 1000) / 100 = 9.99. In
// the time limit case the limit of 1 s is over before the first shot of 1.4655 s has ended, so
// that measurement is booked unsettled and negative: (970 - 1000) / 100 = -0.30.
INSTANTIATE_TEST_SUITE_P(
    Dosing, DoseBooking,
    ::testing::Values(
        BookingCase{"Gain", false, 10, 0.015f, 60, 1000, 1999, false, code::kDoseDone, 9.99f},
        BookingCase{"Loss", true, 10, 0.015f, 60, 50000, 49001, false, code::kDoseDone, 9.99f},
        BookingCase{"Overshoot", false, 10, 0.015f, 60, 1000, 2105, false, code::kDoseDone, 11.05f},
        // A weighed remainder of exactly the tolerance, or of the allowance at
        // 0.1 % of the target, is within, whatever the float rounding of the readings.
        BookingCase{"RemainderIsTheTolerance", false, 10, 0, 60, 0, 995, false, code::kDoseDone, 9.95f},
        BookingCase{"RemainderIsTheToleranceOnAHeavyBottle", true, 10, 0, 60, 120000, 119005, false,
                    code::kDoseDone, 9.95f},
        BookingCase{"RemainderIsTheAllowance", false, 30, 0.005f, 60, 0, 2997, false, code::kDoseDone, 29.97f},
        // A balance that sinks and never settles books nothing.
        BookingCase{"SinksAndNeverSettles995", false, 10, 0.015f, 60, 1000, 990, true, code::kNotSettling, 0},
        // The time limit books the measurement of that call as it is.
        BookingCase{"TimeLimitAsMeasured997", false, 10, 0.015f, 1, 1000, 970, false, code::kTimeLimit, -0.30f}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Waits and limits.

TEST_F(Dosing, BalanceThatNeverSettlesKeepsTheRequestPendingWithoutATimeLimit) {
    m.sim.balances->setFault(1, BalanceModel::Fault::NeverStable);
    const size_t since = m.exchangeCount();
    // The limit of 30 s is far below the 120 s that pass. As long as no shot has been fired,
    // neither this limit nor the 12 s settling limit ends the dose.
    m.request(1, 10.0f, 0.015f, 30);
    m.runFor(120);
    EXPECT_TRUE(m.dosing(1));
    EXPECT_EQ(m.R(1, dose::kResult), code::kPending);
    EXPECT_EQ(m.R(1, dose::kShots), 0.0f);
    EXPECT_TRUE(m.onTimesSent(1, since).empty());
}

TEST_F(Dosing, NotSettling995ComesOnTheFirstTickMoreThan12SecondsAfterTheFirstUnstableJudgement) {
    m.request(1, 10.0f);
    float seenUnstable = 0;
    ASSERT_TRUE(m.finish(1, 60, [&] {
        if (m.R(1, dose::kShots) >= 1) m.sim.balances->setFault(1, BalanceModel::Fault::NeverStable);
        // The first value other than zero is kept, so the 12 s are measured from the first
        // unstable judgement and not from a later one.
        if (seenUnstable == 0 && m.R(1, dose::kShots) >= 1) seenUnstable = m.parts->dosing.unstableSince[1];
        if (m.dosing(1) && seenUnstable > 0) {
            EXPECT_LE(m.now() - seenUnstable, 12.0f + 1e-3f);
        }
    }));
    EXPECT_EQ(m.R(1, dose::kResult), code::kNotSettling);
    ASSERT_GT(seenUnstable, 0);
    // The first unstable judgement comes after the valve has closed.
    EXPECT_GT(seenUnstable - m.R(1, dose::kStepTime), 1.4655f + 0.3f);
    EXPECT_GT(m.now() - seenUnstable, 12.0f);
    // Ticks are 10 ms apart, so the first one beyond 12 s comes within 0.02 s. A dose that ended a
    // tick late would fail here, one that ended early fails the check before.
    EXPECT_LT(m.now() - seenUnstable, 12.0f + 0.02f);
    EXPECT_EQ(m.t.channelErrorValue[1], 0.0f);
}

struct LimitCase {
    const char* name;
    float timeLimit;
    float result;
};
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }
class DoseLimits : public Dosing, public ::testing::WithParamInterface<LimitCase> {};

// Both limits are set up during the first shot, with a balance that cannot settle, so three ends
// compete. Passing the time limit wins over 16 shots, and either of them wins over the wait for a
// stable reading.
TEST_P(DoseLimits, TimeLimitGoesBeforeShotLimitAndBeforeStability) {
    m.request(1, 10.0f, 0.015f, 200);
    ASSERT_TRUE(m.runUntil([&] { return m.R(1, dose::kShots) == 1; }, 10));
    // The requester's row says 16 shots; the balance never settles.
    m.R(1, dose::kShots) = 16;
    m.R(1, dose::kTimeLimit) = GetParam().timeLimit;
    m.sim.balances->setFault(1, BalanceModel::Fault::NeverStable);
    const float fired = m.R(1, dose::kStepTime);
    ASSERT_TRUE(m.finish(1, 30));
    EXPECT_EQ(m.R(1, dose::kResult), GetParam().result);
    EXPECT_EQ(m.R(1, dose::kShots), 16.0f);
    // Judged as soon as the valve has closed, not after a settling wait.
    EXPECT_LT(m.now() - fired, 1.4655f + 0.3f + 0.1f);
}

INSTANTIATE_TEST_SUITE_P(Dosing, DoseLimits,
                         ::testing::Values(LimitCase{"BothPassed997", 1, code::kTimeLimit},
                                           LimitCase{"ShotsOnly998", 200, code::kTooManyShots}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Dosing, LowFlowRepeatsTheUndeliveredPartOfTheLastOpenTime) {
    idealHead(m, 1, 5.8);
    m.sim.liquid->setFlowFault(1, LiquidModel::FlowFault::SlowFlow, 0.05);
    m.runFor(3);
    const size_t since = m.exchangeCount();
    m.request(1, 10.0f);
    std::vector<float> plans;
    ASSERT_TRUE(m.finish(1, 60, [&] {
        if (int(plans.size()) < m.R(1, dose::kShots)) plans.push_back(m.R(1, dose::kLastShotAmount));
    }));
    EXPECT_EQ(m.R(1, dose::kResult), code::kTooLittle);
    // 0.43 g of 8.5 g, then 0.40 g of the remaining 9.57 g.
    EXPECT_EQ(m.onTimesSent(1, since), (std::vector<int32_t>{1466, 1391, 1333}));
    ASSERT_EQ(plans.size(), 3u);
    EXPECT_NEAR(plans[1], 10.0f - 0.43f, 1e-4);
    EXPECT_NEAR(plans[2], 10.0f - 0.83f, 1e-4);
}

struct StepCase {
    const char* name;
    float step;
    std::vector<int32_t> onTimes;
};
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }
class DoseEmptyShots : public Dosing, public ::testing::WithParamInterface<StepCase> {};

TEST_P(DoseEmptyShots, AddTheAccumulatedTimeStepToTheLastOpenTime) {
    m.qv.dosingTimeStep = GetParam().step;
    m.t.valveCalibration[3] = 0;  // no dead time learnt, so the steps show alone
    m.t.valveCalibration[4] = 0;
    // Longer than any on-time expected here, so all these shots stay empty.
    m.sim.liquid->bottleOn(1)->deadTimeSeconds = 0.2;
    const size_t since = m.exchangeCount();
    m.request(1, 0.05f, 0.015f, 200);
    ASSERT_TRUE(m.runUntil([&] { return m.R(1, dose::kShots) == 4; }, 40));
    m.tick();
    EXPECT_EQ(m.onTimesSent(1, since), GetParam().onTimes);
    // An empty shot of so small a dose is not counted as low flow. If it were, the dose would end
    // after three shots, before the steps could open the valve long enough.
    EXPECT_EQ(m.parts->dosing.lowFlowCount[1], 0.0f);
}

// The first shot is 0.85 x 0.05 / 5.8 = 7.3 ms. The added time grows by one step with each empty
// shot: with 5 ms it is 5, 10 and 15, which gives 12, 22 and 37 ms after rounding.
INSTANTIATE_TEST_SUITE_P(Dosing, DoseEmptyShots,
                         ::testing::Values(StepCase{"Step5ms", 0.005f, {7, 12, 22, 37}},
                                           StepCase{"Step10ms", 0.010f, {7, 17, 37, 67}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Dosing, OpenTimeIsCappedAt30Seconds) {
    m.t.bottleCalGrams[1] = 50;  // 5 g/s: 255 g would need 51 s
    const size_t since = m.exchangeCount();
    m.request(1, 300.0f, 0.015f, 200);
    ASSERT_TRUE(m.runUntil([&] { return m.R(1, dose::kShots) == 1; }, 10));
    m.tick();
    EXPECT_EQ(m.onTimesSent(1, since), std::vector<int32_t>{30000});
}

TEST_F(Dosing, HeldRequestOnlyRefreshesTheValveCalibration) {
    m.t.bottleCalSeconds[7] = 20;
    m.t.bottleCalGrams[7] = 40;
    const size_t since = m.exchangeCount();
    m.request(1, 10.0f, 0.015f, 60, 7);
    // A flag of 2 holds the request: it still counts as dosing, but no shot is fired. The figures
    // of bottle 7 are nevertheless copied into the first two cells of valve 1.
    m.R(1, dose::kFlag) = 2;
    m.runFor(10);
    EXPECT_EQ(m.t.valveCalibration[1], 20.0f);
    EXPECT_EQ(m.t.valveCalibration[2], 40.0f);
    EXPECT_EQ(m.R(1, dose::kShots), 0.0f);
    EXPECT_EQ(m.R(1, dose::kResult), code::kPending);
    EXPECT_TRUE(m.onTimesSent(1, since).empty());
}

TEST_F(Dosing, CancelledDoseFiresNoFurtherShotAndKeepsItsPendingResult) {
    m.request(1, 10.0f);
    ASSERT_TRUE(m.runUntil([&] { return m.R(1, dose::kShots) == 1; }, 10));
    // Clearing the flag withdraws the request without a result, unlike the cancel flag, which ends
    // the dose as done. The count is taken after the first shot, so the list below would show
    // further shots only.
    m.R(1, dose::kFlag) = 0;
    const size_t since = m.exchangeCount();
    m.runFor(20);
    EXPECT_TRUE(m.onTimesSent(1, since).empty());
    EXPECT_EQ(m.R(1, dose::kResult), code::kPending);
    EXPECT_EQ(m.t.outputTimers[14], 0.0f);  // the valve closed when its on-time ended
}

TEST_F(Dosing, ChannelsDoseInParallel) {
    // The targets differ, 2, 4, 6 and 8 g, so an amount booked in another channel's row would
    // show.
    for (int ch = 1; ch <= 4; ++ch) m.request(ch, 2.0f * float(ch));
    ASSERT_TRUE(m.runUntil([&] { return !m.dosing(1) && !m.dosing(2) && !m.dosing(3) && !m.dosing(4); }, 40));
    for (int ch = 1; ch <= 4; ++ch) {
        EXPECT_EQ(m.R(ch, dose::kResult), code::kDoseDone) << "channel " << ch;
        EXPECT_NEAR(m.R(ch, dose::kDispensed), 2.0f * float(ch), 0.03f) << "channel " << ch;
    }
}

// ---- Across midnight.

class DosingAtMidnight : public test::TempRoot {
protected:
    // The rig itself runs for 3 s while it is built, so a test begins at 23:59:55.
    DosingRig m{root, DosingRig::Options{1, QDateTime(QDate(2026, 3, 14), QTime(23, 59, 52)), true}};
};

TEST_F(DosingAtMidnight, DoseRunsOnAfterMidnight) {
    m.request(1, 20.0f);  // 23:59:55
    ASSERT_TRUE(m.finish(1, 60));
    // The time of day is small again, which proves that the dose really ended after midnight.
    EXPECT_LT(m.now(), 60.0f);
    EXPECT_EQ(m.R(1, dose::kResult), code::kDoseDone);
    EXPECT_NEAR(m.R(1, dose::kDispensed), 20.0f, 0.03f);
}

TEST_F(DosingAtMidnight, SettlingWaitCountsAcrossMidnight) {
    m.request(1, 10.0f);
    float seenUnstable = 0;
    ASSERT_TRUE(m.finish(1, 60, [&] {
        if (m.R(1, dose::kShots) < 1) return;
        m.sim.balances->setFault(1, BalanceModel::Fault::NeverStable);
        if (seenUnstable == 0) seenUnstable = m.parts->dosing.unstableSince[1];
    }));
    EXPECT_EQ(m.R(1, dose::kResult), code::kNotSettling);
    ASSERT_GT(seenUnstable, 86390.0f);
    ASSERT_LT(m.now(), 60.0f);
    // The clock restarts at zero, so a day is added to get the true wait. A plain difference would
    // be about -86390 s, and a limit compared with that would not be reached.
    const float waited = m.now() + 86400.0f - seenUnstable;
    EXPECT_GT(waited, 12.0f);
    EXPECT_LT(waited, 12.0f + 0.02f);
}

TEST_F(DosingAtMidnight, TimeLimitCountsAcrossMidnight) {
    m.runFor(3);  // 23:59:58
    m.request(1, 10.0f, 0.001f, 6);
    ASSERT_TRUE(m.runUntil([&] { return m.R(1, dose::kShots) == 1; }, 10));
    const float started = m.R(1, dose::kStartTime);
    ASSERT_GT(started, 86390.0f);
    ASSERT_TRUE(m.finish(1, 60));
    EXPECT_EQ(m.R(1, dose::kResult), code::kTimeLimit);
    const float run = m.now() + 86400.0f - started;
    EXPECT_GT(run, 6.0f);
    // The limit is judged between shots and not while a valve is open, so the dose may run
    // somewhat past its 6 s.
    EXPECT_LT(run, 12.0f);
}

}  // namespace
}  // namespace qv
