/*
 * Drives a balance model on a simulator by stepping a nanosecond clock and compares what it
 * displays with a load the test sets. The fixture turns noise off so that readings can be compared
 * exactly; the noise test builds its own simulator for each run. A changed load shows only after
 * time has advanced, so tests set the load or fault first, then run, then read.
 */
#include "sim/BalanceModel.h"

#include "plc/RegisterMap.h"
#include "sim/PlcSimulator.h"

#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <vector>

namespace qv {
namespace {

constexpr qint64 kSecond = 1'000'000'000;

// One balance model on a bare simulator, with a load the test sets.
class Balance : public ::testing::Test {
protected:
    explicit Balance(uint64_t seed = 1) : model(std::make_shared<BalanceModel>(seed)) {
        // Captures the fixture, so a test changes the pan of balance 1 just by assigning load; the
        // other balances carry nothing.
        model->setLoadSource([this](int b, qint64) { return b == 1 ? load : 0.0; });
        for (int b = 1; b <= 6; ++b) model->setNoise(b, 0);
        plc.addModel(model);
        plc.advanceTo(now);
    }
    void runFor(double seconds) {
        now += qint64(seconds * 1e9);
        plc.advanceTo(now);
    }
    // The block items of balance b as a read would see them.
    std::pair<int32_t, int32_t> items(int b) {
        model->beforeRead(plc, reg::kBalanceBlock, reg::kBalanceBlockItems);
        // Balances lie in reverse order, four addresses apart: balance 6 at offset 0, balance 1 at
        // offset 20, the sign two after the value.
        const int value = reg::kBalanceBlock + 4 * (6 - b);
        return {plc.item(value), plc.item(value + 2)};
    }
    void write(int16_t d, int32_t v) { model->onWrite(plc, d, {v}); }

    PlcSimulator plc;
    std::shared_ptr<BalanceModel> model;
    double load = 0;
    qint64 now = 100 * kSecond;
};

// The value is the magnitude in hundredths of a gram; the sign travels apart as a character code,
// 43 for plus and 45 for minus, so -0.5 g is 50 and 45.
struct ShowCase {
    double carried;
    int32_t value, sign;
};
void PrintTo(const ShowCase& c, std::ostream* os) { *os << c.carried << " g"; }
class Display : public Balance, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(Display, ShowsHundredthsAndASignCharacter) {
    load = GetParam().carried;
    runFor(5);
    EXPECT_EQ(items(1), std::make_pair(GetParam().value, GetParam().sign));
}

INSTANTIATE_TEST_SUITE_P(Balance, Display,
                         ::testing::Values(ShowCase{12.346, 1235, 43}, ShowCase{12.344, 1234, 43},
                                           ShowCase{0.0, 0, 43}, ShowCase{-0.5, 50, 45},
                                           ShowCase{2500.004, 250000, 43}));

TEST_F(Balance, EveryBalanceHasItsPlaceInTheBlock) {
    model->setLoadSource([](int b, qint64) { return 10.0 * b; });
    runFor(5);
    for (int b = 1; b <= 6; ++b) EXPECT_EQ(items(b).first, 1000 * b) << "balance " << b;
}

TEST_F(Balance, SettlesTowardsANewLoad) {
    runFor(1);
    load = 10;
    runFor(0.1);
    EXPECT_LT(model->shownGrams(1), 5.0);
    runFor(0.9);
    EXPECT_GT(model->shownGrams(1), 9.5);
    runFor(2.0);
    // Allows only rounding error, so the settling has to end on the load itself and not merely
    // keep approaching it.
    EXPECT_DOUBLE_EQ(model->shownGrams(1), 10.0);
}

TEST_F(Balance, ZeroRequestTaresAndCalibrationCorrectsTheSpan) {
    load = 60;
    model->setSpan(1, 1.01);
    runFor(5);
    // 60 g times the span of 1.01 shows 60.60 g; calibrating brings it back to 60.00.
    EXPECT_EQ(items(1).first, 6060);
    write(reg::balanceCalibrate(1), 40);
    runFor(0.2);
    EXPECT_EQ(items(1).first, 6000);
    EXPECT_EQ(model->calibrations(1), 1);
    write(reg::balanceZero(1), 5);
    runFor(0.2);
    EXPECT_EQ(items(1), std::make_pair(0, 43));
    EXPECT_EQ(model->zeroRequests(1), 1);
    load = 59.5;
    runFor(5);
    // The tare was taken at 60 g, so 59.5 g now reads as -0.5 g.
    EXPECT_EQ(items(1), std::make_pair(50, 45));
    // A zero value is no request.
    write(reg::balanceZero(2), 0);
    EXPECT_EQ(model->zeroRequests(2), 0);
}

TEST_F(Balance, BadSignFaultSendsSignZero) {
    load = 1;
    model->setFault(1, BalanceModel::Fault::BadSign);
    runFor(5);
    EXPECT_EQ(items(1), std::make_pair(100, 0));
}

std::vector<int32_t> shownSequence(uint64_t seed, double sigma, int n) {
    PlcSimulator plc;
    auto m = std::make_shared<BalanceModel>(seed);
    m->setLoadSource([](int, qint64) { return 50.0; });
    m->setNoise(1, sigma);
    plc.addModel(m);
    std::vector<int32_t> out;
    qint64 t = 10 * kSecond;
    plc.advanceTo(t);
    for (int i = 0; i < n; ++i) {
        t += kSecond / 10;
        plc.advanceTo(t);
        out.push_back(m->shownHundredths(1));
    }
    return out;
}

TEST(BalanceNoise, IsSeededAndHasItsSpread) {
    const auto a = shownSequence(7, 0.004, 2000);
    EXPECT_EQ(a, shownSequence(7, 0.004, 2000));
    EXPECT_NE(a, shownSequence(8, 0.004, 2000));
    double sum = 0, sq = 0;
    for (int32_t v : a) {
        // Deviation from the 50 g load, in grams.
        sum += (v - 5000) / 100.0;
        sq += std::pow((v - 5000) / 100.0, 2);
    }
    const double mean = sum / a.size(), sd = std::sqrt(sq / a.size() - mean * mean);
    EXPECT_NEAR(mean, 0.0, 0.001);
    // For normal noise of 0.004 g, about a fifth of the samples pass the half step of 0.005 and
    // show 0.01 off, a spread near 0.0046.
    EXPECT_GT(sd, 0.003);  // quantised to 0.01 g
    EXPECT_LT(sd, 0.0065);
    const auto quiet = shownSequence(7, 0, 50);
    for (int32_t v : quiet) EXPECT_EQ(v, 5000);
}

TEST_F(Balance, NeverStableFaultKeepsSamplesApart) {
    load = 20;
    runFor(3);
    model->setFault(1, BalanceModel::Fault::NeverStable);
    int settledTriples = 0;
    std::vector<int32_t> s;
    for (int i = 0; i < 300; ++i) {
        runFor(0.76);
        s.push_back(model->shownHundredths(1));
        if (s.size() >= 3) {
            // Slides over the last three samples; a spread of 0.03 g or less would count as
            // settled. Noise is off, so the fault alone must keep them apart.
            const auto [lo, hi] = std::minmax({s[s.size() - 1], s[s.size() - 2], s[s.size() - 3]});
            if (hi - lo <= 3) ++settledTriples;
        }
    }
    EXPECT_EQ(settledTriples, 0);
}

}  // namespace
}  // namespace qv
