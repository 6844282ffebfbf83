#include "machine/DosingController.h"
#include "tests/machine/DosingRig.h"
#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// A dose the operator cancels in its progress window ends as done with what
// it weighed, so that its requester books it instead of waiting for ever.
class DosingCancel : public test::TempRoot {
protected:
    test::DosingRig m{root};
    bool valveOpen() { return m.t.outputTimers[m.t.outputCount + 1] != 0; }
};

TEST_F(DosingCancel, DuringAShotWaitsForTheShotAndEndsAsDoneWithTheGramsWeighed) {
    m.request(1, 10.0f);
    ASSERT_TRUE(m.runUntil([&] { return valveOpen(); }, 10));
    m.R(1, dose::kFlag) = DosingController::kCancelFlag;
    m.tick();
    EXPECT_EQ(m.R(1, dose::kResult), code::kPending) << "the shot is still running";
    EXPECT_GT(m.R(1, dose::kFlag), 0.0f);
    const size_t since = m.exchangeCount();
    ASSERT_TRUE(m.finish(1, 30));
    EXPECT_EQ(m.R(1, dose::kResult), code::kDoseDone);
    EXPECT_EQ(m.R(1, dose::kShots), 1.0f);
    EXPECT_TRUE(m.onTimesSent(1, since).empty()) << "no further shot";
    // The first shot plans 85 % of the target; what the balance weighed is booked.
    EXPECT_NEAR(m.R(1, dose::kDispensed), m.cupGrams(1), 0.02);
    EXPECT_NEAR(m.R(1, dose::kDispensed), 8.5f, 0.3f);
}

TEST_F(DosingCancel, BeforeTheFirstShotEndsAsDoneWithNothingDispensed) {
    m.sim.balances->setFault(1, BalanceModel::Fault::NeverStable);
    m.request(1, 10.0f);
    m.runFor(5);
    ASSERT_EQ(m.R(1, dose::kShots), 0.0f);
    m.R(1, dose::kFlag) = DosingController::kCancelFlag;
    ASSERT_TRUE(m.finish(1, 1));
    EXPECT_EQ(m.R(1, dose::kResult), code::kDoseDone);
    EXPECT_EQ(m.R(1, dose::kDispensed), 0.0f);
    EXPECT_EQ(m.cupGrams(1), 0.0);
}

TEST_F(DosingCancel, ABalanceThatDoesNotSettleAfterTheShotStillEndsTheDose) {
    m.request(1, 10.0f);
    ASSERT_TRUE(m.runUntil([&] { return valveOpen(); }, 10));
    m.sim.balances->setFault(1, BalanceModel::Fault::NeverStable);
    m.R(1, dose::kFlag) = DosingController::kCancelFlag;
    ASSERT_TRUE(m.finish(1, 30));
    EXPECT_EQ(m.R(1, dose::kResult), code::kDoseDone);
    EXPECT_GE(m.R(1, dose::kDispensed), 0.0f);
}

}  // namespace
}  // namespace qv
