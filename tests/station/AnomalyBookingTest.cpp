// A dose that ends in an anomaly is booked from what its settled balance
// shows, driven through the station sequencer and the machine cycle on the
// simulator; the cup is the oracle.
#include "sim/BalanceModel.h"
#include "station/AnomalyReporting.h"
#include "tests/station/SequencerRig.h"

#include <gtest/gtest.h>
#include <cmath>

namespace qv {
namespace {

using test::SequencerRig;

class AnomalyBooking : public SequencerRig {
protected:
    // A 10 g line of cup slot 3 from bottle 21 on head 1. Once the first
    // shot is out, the balance creeps and no two samples agree, so the dose
    // ends with 995 on a reading that is not the cup's weight. `settlesAgain`
    // lets the balance settle as soon as the dose has ended.
    void doseWithCreepingBalance(bool settlesAgain) {
        startStation();
        queue(3, 0);
        line(3, 1, 21, 10.0f, 1);
        putBottle(1, 21);
        startRun(1, 3, 3);
        beforeMainLoop = [this, settlesAgain] {
            auto& balances = *sim.balances;
            if (tables.doseCell(1, dose::kResult) == code::kNotSettling) {
                if (endedAt < 0) {
                    endedAt = rig.clock.secondsSinceMidnight();
                    endedWith = tables.doseCell(1, dose::kDispensed);
                }
                if (settlesAgain) balances.setFault(1, BalanceModel::Fault::None);
            } else if (tables.doseCell(1, dose::kShots) >= 1) {
                balances.setFault(1, BalanceModel::Fault::NeverStable);
            }
        };
        ASSERT_TRUE(runUntil([&] { return screen->state.channelBlockedBottle[1] == 21; }, 120));
        bookedAt = rig.clock.secondsSinceMidnight();
        ASSERT_GE(endedAt, 0);
        ASSERT_EQ(anomalyRecords(), 1);
        int32_t rec = 1;
        store.anomalies.accessAnomalyLog(1, rec);
        record = store.anomalies.anomalyBuffer;
    }

    float endedAt = -1, endedWith = 0, bookedAt = 0;
    AnomalyRecord record;
};

TEST_F(AnomalyBooking, IsBookedFromTheSettledBalanceAsTheCupGotIt) {
    doseWithCreepingBalance(true);
    const double cup = table->cupGrams(3);
    // What the dose ended with was not what reached the cup.
    ASSERT_GT(std::fabs(endedWith - cup), 0.05) << "ended with " << endedWith << " g, cup " << cup;
    EXPECT_NEAR(dispensed(3, 1), cup, kTolerance + 0.01);
    EXPECT_NEAR(record.deviationGrams, 10.0 - cup, kTolerance + 0.01);
    EXPECT_EQ(record.spareText, QByteArray("    "));
    EXPECT_LT(bookedAt - endedAt, StationSequencer::kBookingSettleSeconds);
}

TEST_F(AnomalyBooking, WithoutASettledReadingTheLastOneIsBookedAndTheRecordSaysSo) {
    doseWithCreepingBalance(false);
    EXPECT_GT(bookedAt - endedAt, StationSequencer::kBookingSettleSeconds);
    EXPECT_LT(bookedAt - endedAt, StationSequencer::kBookingSettleSeconds + 1);
    EXPECT_EQ(record.spareText, QByteArray(kUnsettledMark));
    // The last reading, which creeps by at most a gram.
    EXPECT_NEAR(dispensed(3, 1), table->cupGrams(3), 1.0);
    EXPECT_NEAR(record.deviationGrams, 10.0f - dispensed(3, 1), 1e-4);
    // The mark was this dose's; the row's next user starts without it.
    EXPECT_EQ(tables.doseCell(1, dose::kUnsettled), 0.0f);
}

}  // namespace
}  // namespace qv
