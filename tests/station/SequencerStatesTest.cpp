#include "tests/station/SequencerRig.h"

#include "machine/DosingController.h"
#include "sim/BalanceModel.h"
#include "store/PrintJobFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace qv {
namespace {

using test::SequencerRig;

class SequencerStates : public SequencerRig {
protected:
    float& cell(int s, int n) { return screen->state.stationRunState[(s - 1) * 20 + n]; }
    bool posted(int ch) { return tables.doseCell(ch, dose::kFlag) > 0; }
    // Runs until the station has ended its run.
    bool runToEnd(int s, double seconds = 600) { return runUntil([&] { return state(s) == 0; }, seconds); }
    // The slot (within the station) of the first line the station turns to.
    int firstTurnedSlot(int s) {
        int slot = 0;
        runUntil([&] {
            if (state(s) == 11 || state(s) == 8) slot = int(cell(s, 8));
            return slot != 0;
        }, 120);
        return slot;
    }
    void recordServices() {
        SequencerServices& v = screen->sequencerServices;
        v.prererer = [this](int16_t code, int16_t ch, int16_t bottle) {
            seq.push_back("prererer " + std::to_string(code) + " " + std::to_string(ch) + " " + std::to_string(bottle));
        };
        v.Command1_Click = [this](int i) { seq.push_back("Command1_Click " + std::to_string(i)); };
        v.DSccbt2 = [this](int16_t r, int16_t, int16_t row) {
            seq.push_back("DSccbt2 " + std::to_string(r) + " " + std::to_string(row));
        };
    }
    bool called(const std::string& what) const { return std::find(seq.begin(), seq.end(), what) != seq.end(); }
    std::vector<std::string> seq;
};

// ---- Line pick -----------------------------------------------------------

TEST_F(SequencerStates, PickOrderFollowsTheSlotsOrTheQueueTimes) {
    struct Case {
        int16_t mode;
        int expected;
    };
    for (const Case c : {Case{0, 2}, Case{1, 6}}) {
        SCOPED_TRACE(c.mode);
        archived.clear();
        if (!screen) startStation();
        for (int slot : {2, 6}) {
            queue(slot, 0);
            line(slot, 1, 21, 1.0f, 1);
        }
        // Slot 6 was queued first.
        screen->state.queueOrder[0] = c.mode;
        screen->state.queueOrder[1] = 6;
        screen->state.queueOrder[2] = 2;
        screen->state.queueOrder[3] = 0;
        putBottle(1, 21);
        startRun(1, 2, 6);
        EXPECT_EQ(firstTurnedSlot(1), c.expected);
        ASSERT_TRUE(runToEnd(1));
        EXPECT_EQ(archived.size(), 2u);
    }
}

TEST_F(SequencerStates, KindFlagDosesTheDyeLineOfABottleFirst) {
    startStation();
    queue(3, 0);
    line(3, 1, 21, 1.0f, 2, "AUX");
    line(3, 2, 21, 1.5f, 1, "DYE");
    tables.dispenseKindFlag = "D";
    putBottle(1, 21);
    startRun(1, 3, 3);
    ASSERT_TRUE(runUntil([&] { return state(1) == 14; }, 60));
    EXPECT_EQ(screen->state.stationCurrentLine[1], 2);
    EXPECT_FLOAT_EQ(cell(1, 7), 1.5f);
    ASSERT_TRUE(runToEnd(1));
    EXPECT_NEAR(dispensed(3, 1), 1.0f, kTolerance + 0.001);
    EXPECT_NEAR(dispensed(3, 2), 1.5f, kTolerance + 0.001);
}

// A line of a listed bottle, and lines of 0.3 % or 0.03 g left, are never
// picked; the listed one keeps the run going.
TEST_F(SequencerStates, DoneAndListedLinesAreNotPicked) {
    QV09E& e = startStation();
    queue(3, 0);
    line(3, 1, 21, 10.0f, 1);
    e.state.slotLineDispensed[StationState::lineRow(3, 1)] = 9.97f;  // 0.3 % left
    line(3, 2, 21, 0.03f, 1);                                        // target at the minimum
    line(3, 3, 22, 2.0f, 1);
    putBottle(1, 21);
    putBottle(2, 22);
    e.Text1[5].setText(QStringLiteral("22"));  // bottle 22 in the problem list
    startRun(1, 3, 3);
    runFor(60);
    EXPECT_NE(state(1), 0);  // the listed line keeps the pass alive
    EXPECT_EQ(table->cupGrams(3), 0);
    EXPECT_FLOAT_EQ(dispensed(3, 1), 9.97f);
    EXPECT_FLOAT_EQ(dispensed(3, 3), 0);
    e.Text1[5].setText(QString());
    ASSERT_TRUE(runToEnd(1));
    EXPECT_NEAR(dispensed(3, 3), 2.0f, kTolerance + 0.001);
    EXPECT_FLOAT_EQ(dispensed(3, 1), 9.97f);
    EXPECT_FLOAT_EQ(dispensed(3, 2), 0);
}

// ---- Flushing ------------------------------------------------------------

TEST_F(SequencerStates, AnIdleBottleIsFlushedIntoTheFlushCupBeforeItsLine) {
    startStation();
    queue(3, 0);
    line(3, 1, 21, 2.0f, 1);
    putBottle(1, 21);
    stampUse(21, rig.clock.parts().day - 2, 30000);  // stood idle for two days
    startRun(1, 3, 3);
    bool flushed = false;
    eachTick = [&] { flushed = flushed || state(1) == 3; };
    ASSERT_TRUE(runToEnd(1));
    EXPECT_TRUE(flushed);
    EXPECT_GT(table->cupGrams(16), 1.0);  // 2 s of flow into the flush cup
    EXPECT_NEAR(table->cupGrams(3), dispensed(3, 1), 0.02);
    EXPECT_NEAR(500 - bottleContent(1), dispensed(3, 1) + table->cupGrams(16), 0.03);
    // The bottle's last use is stamped now.
    const QByteArray use = store.settings.readText(56, 21);
    EXPECT_EQ(use.mid(13, 2), formatPicture(double(rig.clock.parts().day), "00"));
}

// On a head that weighs its bottle, the bottle weighed in on arrival loses
// the flush before its line: it is weighed in again once the flush has
// ended, so its content (and weigh-back) leaves out what the flush took.
TEST_F(SequencerStates, ABottleFlushedOnArrivalIsWeighedInAgainAfterTheFlush) {
    QV09E& e = startStation();
    sim.liquid->setWeighsBottle(1, true);
    tables.balanceSignFlags[1] = 1;
    queue(3, 0);
    line(3, 1, 21, 2.0f, 1);
    putBottle(1, 21);
    e.state.channelWeights[1] = -99;  // arrived, not weighed in yet
    e.state.channelEnableFlags = "1111";
    stampUse(21, rig.clock.parts().day - 2, 30000);
    startRun(1, 3, 3);
    float before = 0;
    eachTick = [&] {
        if (before == 0 && state(1) == 3) before = e.state.channelWeights[1];
    };
    ASSERT_TRUE(runToEnd(1));
    ASSERT_GT(table->cupGrams(16), 1.0);
    const SimBottle* b = sim.liquid->bottleOn(1);
    ASSERT_NE(b, nullptr);
    EXPECT_NEAR(before, b->emptyGrams + 500 - 15, 0.02);
    EXPECT_NEAR(e.state.channelWeights[1] - e.state.channelWeights[5], b->emptyGrams + b->contentGrams - 15, 0.03);
    EXPECT_NEAR(e.state.channelWeights[5], dispensed(3, 1), 0.001);
}

// ---- Valve water ---------------------------------------------------------

TEST_F(SequencerStates, WaterFirstDosesTheValveWaterBeforeAnyLine) {
    startStation();
    tables.waterFirst = "W";
    queue(3, 20.0f);
    line(3, 1, 21, 2.0f, 1);
    putBottle(1, 21);
    startRun(1, 3, 3);
    float waterAtFirstRequest = -1;
    eachTick = [&] {
        if (waterAtFirstRequest < 0 && posted(1)) waterAtFirstRequest = table->cupGrams(3);
    };
    ASSERT_TRUE(runToEnd(1));
    EXPECT_NEAR(waterAtFirstRequest, 20.0, 0.06);
    EXPECT_NEAR(table->cupGrams(3), 20.0 + dispensed(3, 1), 0.1);
}

TEST_F(SequencerStates, WaterOfOneGramOrLessIsNotDosed) {
    startStation();
    queue(3, 1.0f);
    line(3, 1, 21, 2.0f, 1);
    putBottle(1, 21);
    startRun(1, 3, 3);
    ASSERT_TRUE(runToEnd(1));
    EXPECT_FLOAT_EQ(screen->state.slotWaterDosed[3], 0);
    EXPECT_EQ(table->lastWaterSeconds(1), 0);
    EXPECT_EQ(archived, std::vector<int>{3});
}

// Valve water adds the remainder to what the slot already has.
TEST_F(SequencerStates, ValveWaterGivesOnlyTheRemainder) {
    startStation();
    queue(3, 40.0f);
    screen->state.slotWaterDosed[3] = 10;
    line(3, 1, 21, 2.0f, 1);
    putBottle(1, 21);
    startRun(1, 3, 3);
    ASSERT_TRUE(runToEnd(1));
    EXPECT_FLOAT_EQ(screen->state.slotWaterDosed[3], 40.0f);
    EXPECT_NEAR(table->lastWaterSeconds(1), 30.0 / kFlow, 0.01);
    EXPECT_NEAR(table->cupGrams(3), 30.0 + dispensed(3, 1), 0.1);
}

TEST_F(SequencerStates, WaterOffLastsOneRunUnlessFixed) {
    for (int16_t off : {1, 9}) {
        SCOPED_TRACE(off);
        if (!screen) startStation();
        screen->state.stationWaterOff[1] = off;
        queue(3, 30.0f);
        line(3, 1, 21, 1.0f, 1);
        putBottle(1, 21);
        startRun(1, 3, 3);
        ASSERT_TRUE(runToEnd(1));
        EXPECT_FLOAT_EQ(screen->state.slotWaterTarget[3], 0);  // target taken down to the dosed 0
        EXPECT_EQ(table->lastWaterSeconds(1), 0);
        EXPECT_EQ(screen->state.stationWaterOff[1], off == 9 ? 9 : 0);
    }
}

TEST_F(SequencerStates, AWaterValveWithoutFlowIsNotOpenedAndTheStationHolds) {
    QV09E& e = startStation();
    queue(3, 20.0f);
    putBottle(1, 21);
    startRun(1, 3, 3);
    e.state.stationDoseIssued[1] = 1;  // past its first line
    tables.valveCalibration[(9 - 1) * 6 + 1] = 0;  // 58 g in 0 s
    runFor(30);
    EXPECT_EQ(state(1), 8);
    EXPECT_FLOAT_EQ(tables.outputTimers[9], 0);
    EXPECT_EQ(table->cupGrams(3), 0);
    EXPECT_GT(e.SequencerNotice[1].left(), 0);
    EXPECT_TRUE(e.SequencerNotice[1].caption().contains(QStringLiteral("9"))) << e.SequencerNotice[1].caption().toStdString();
    tables.valveCalibration[(9 - 1) * 6 + 1] = 10;
    ASSERT_TRUE(runToEnd(1));
    EXPECT_NEAR(table->cupGrams(3), 20.0, 0.06);
    EXPECT_LT(e.SequencerNotice[1].left(), 0);
}

// ---- Parallel doses --------------------------------------------------------

// Cup 3 under head 1 has cup 15 under head 2 and cup 11 under the nozzle: the
// parallel dose and the parallel valve water go there, and the parallel dose
// is booked before the main one although it ends later.
TEST_F(SequencerStates, ParallelDosesAreBookedBeforeTheMainOne) {
    startStation();
    queue(3, 0);
    line(3, 1, 21, 1.0f, 1);
    queue(15, 0);
    line(15, 1, 22, 12.0f, 1);
    queue(11, 25.0f);
    screen->state.slotWaterDosed[11] = 5;
    putBottle(1, 21);
    putBottle(2, 22);
    startRun(1, 3, 15);
    int tick = 0, mainDone = 0, mainBooked = 0, parBooked = 0;
    bool both = false;
    eachTick = [&] {
        ++tick;
        both = both || (posted(1) && posted(2));
        if (!mainDone && tables.doseCell(1, dose::kResult) == code::kDoseDone) mainDone = tick;
        if (!mainBooked && dispensed(3, 1) > 0) mainBooked = tick;
        if (!parBooked && dispensed(15, 1) > 0) parBooked = tick;
    };
    ASSERT_TRUE(runToEnd(1));
    EXPECT_TRUE(both);
    ASSERT_GT(mainDone, 0);
    EXPECT_GT(mainBooked, mainDone);
    EXPECT_GE(mainBooked, parBooked);
    EXPECT_NEAR(table->cupGrams(3), dispensed(3, 1), 0.02);
    EXPECT_NEAR(table->cupGrams(15), dispensed(15, 1), 0.02);
    EXPECT_NEAR(dispensed(15, 1), 12.0f, kTolerance + 0.001);
    EXPECT_FLOAT_EQ(screen->state.slotWaterDosed[11], 25.0f);
    EXPECT_NEAR(table->cupGrams(11), 20.0, 0.06);
}

// Pending balance zero requests: of the other channel, the station stays in
// state 11 and posts nothing; of its own, the parallel dose runs and the main
// request waits in state 13.
TEST_F(SequencerStates, ZeroRequestsHoldTheRequestsOfTheirChannel) {
    startStation();
    queue(3, 0);
    line(3, 1, 21, 1.0f, 1);
    queue(15, 0);
    line(15, 1, 22, 30.0f, 1);
    putBottle(1, 21);
    putBottle(2, 22);
    // Held pending (the balance reader would carry the request out).
    int held = 2;
    beforeMainLoop = [&] {
        for (int c = 1; c <= 2; ++c) tables.stationZeroRequests[c + 4] = c == held ? 1.0f : 0.0f;
    };
    startRun(1, 3, 15);
    ASSERT_TRUE(runUntil([&] { return state(1) == 11; }, 60));
    runFor(5);
    EXPECT_EQ(state(1), 11);
    EXPECT_FALSE(posted(1) || posted(2));
    held = 1;
    runFor(5);
    EXPECT_EQ(state(1), 13);
    EXPECT_TRUE(posted(2));
    EXPECT_FALSE(posted(1));
    held = 0;
    ASSERT_TRUE(runUntil([&] { return posted(1); }, 5));
    EXPECT_TRUE(posted(2));  // the main dose starts while the parallel one runs
    ASSERT_TRUE(runToEnd(1));
    EXPECT_NEAR(table->cupGrams(15), 30.0, kTolerance + 0.011);
}

// A dose that another owner (the test panel) keeps on a channel's row is never
// written over: the station waits in state 13 and posts its own once it ended.
TEST_F(SequencerStates, ADoseStillRunningOnTheRowIsNeverWrittenOver) {
    startStation();
    queue(3, 0);
    line(3, 1, 21, 4.0f, 1);
    putBottle(1, 21);
    constexpr float kForeignStart = 12345.0f;
    bool held = true;
    beforeMainLoop = [&] {
        if (!held) return;
        tables.doseCell(1, dose::kResult) = code::kPending;
        tables.doseCell(1, dose::kStartTime) = kForeignStart;
    };
    startRun(1, 3, 3);
    ASSERT_TRUE(runUntil([&] { return state(1) == 13; }, 60));
    runFor(5);
    EXPECT_EQ(state(1), 13);
    EXPECT_FALSE(posted(1));
    EXPECT_EQ(tables.doseCell(1, dose::kStartTime), kForeignStart);
    held = false;
    tables.doseCell(1, dose::kResult) = code::kDoseDone;
    ASSERT_TRUE(runToEnd(1));
    EXPECT_NEAR(dispensed(3, 1), 4.0f, kTolerance + 0.001);
    EXPECT_NEAR(table->cupGrams(3), dispensed(3, 1), 0.02);
}

TEST_F(SequencerStates, TheParallelDoseTakesNoBottleTheMainPickRefuses) {
    startStation();
    screen->sequencerServices.j100ddd = [](int16_t bottle, int16_t& result) { result = bottle == 22 ? -1 : 0; };
    queue(3, 0);
    line(3, 1, 21, 1.0f, 1);
    queue(15, 0);
    line(15, 1, 22, 2.0f, 1);
    putBottle(1, 21);
    putBottle(2, 22);
    startRun(1, 3, 15);
    bool parallel = false;
    eachTick = [&] { parallel = parallel || posted(2); };
    ASSERT_TRUE(runUntil([&] { return dispensed(3, 1) > 0; }, 120));
    EXPECT_FALSE(parallel);
    EXPECT_EQ(table->cupGrams(15), 0);
}

// ---- Results and anomalies ------------------------------------------------

TEST_F(SequencerStates, A995HaltsTheStationWhileTheBottleStaysOnItsHead) {
    QV09E& e = startStation();
    queue(3, 0);
    line(3, 1, 21, 3.0f, 1);
    line(3, 2, 22, 1.0f, 1);
    putBottle(1, 21);
    putBottle(2, 22);
    startRun(1, 3, 3);
    // The balance stops settling after the first shot.
    ASSERT_TRUE(runUntil([&] { return posted(1) && tables.doseCell(1, dose::kShots) >= 1; }, 60));
    sim.balances->setFault(1, BalanceModel::Fault::NeverStable);
    ASSERT_TRUE(runUntil([&] { return e.state.channelHaltBottle[1] == 21; }, 60));
    EXPECT_GT(e.Label1[53].left(), 0);  // the 995 banner
    EXPECT_EQ(e.state.channelBlockedBottle[1], 21);
    const float held = state(1);
    runFor(20);
    EXPECT_EQ(state(1), held);
    EXPECT_FLOAT_EQ(dispensed(3, 2), 0);
    EXPECT_GT(dispensed(3, 1), 0);  // the first shot is booked, the line stays open
    EXPECT_LT(dispensed(3, 1), 3.0f);
    // The bottle taken off its head: the station goes on with the other line.
    sim.balances->setFault(1, BalanceModel::Fault::None);
    takeBottle(1);
    ASSERT_TRUE(runUntil([&] { return dispensed(3, 2) > 0; }, 60));
    EXPECT_EQ(e.state.channelHaltBottle[1], 0);
}

// A dose cut short by too little liquid stays open and is picked again once
// a usable bottle stands on the head; the cup ends with the line's grams.
TEST_F(SequencerStates, ALineCutShortIsPickedAgainLater) {
    QV09E& e = startStation();
    queue(3, 0);
    line(3, 1, 21, 6.0f, 1);
    putBottle(1, 21);
    sim.liquid->setFlowFault(1, LiquidModel::FlowFault::NoFlow);
    startRun(1, 3, 3);
    ASSERT_TRUE(runUntil([&] { return e.state.channelBlockedBottle[1] == 21; }, 300));
    // Banner, problem list and anomaly log, by the real reporting.
    EXPECT_GT(e.Label1[54].left(), 0);
    EXPECT_TRUE(e.Label1[54].caption().contains(QStringLiteral("(1)   021"))) << e.Label1[54].caption().toStdString();
    EXPECT_EQ(e.Text1[4].text().trimmed(), QStringLiteral("21"));
    EXPECT_EQ(anomalyRecords(), 1);
    EXPECT_LT(dispensed(3, 1), 0.1f);
    EXPECT_NE(state(1), 0);
    // The supervisor's part: the bottle back, a good one of the same solution
    // on; the operator clears the problem list.
    takeBottle(1);
    runFor(3);
    sim.liquid->setFlowFault(1, LiquidModel::FlowFault::None);
    e.state.channelBlockedBottle[1] = 0;
    clearProblemList();
    putBottle(1, 21);
    ASSERT_TRUE(runToEnd(1));
    EXPECT_NEAR(dispensed(3, 1), 6.0f, kTolerance + 0.001);
    EXPECT_NEAR(table->cupGrams(3), dispensed(3, 1), 0.02);
}

// A water bottle that runs dry moves the station's water group on; its
// water is not booked and the channel no longer doses water.
TEST_F(SequencerStates, A996OnAWaterBottleMovesTheWaterGroupOn) {
    QV09E& e = startStation();
    recordServices();
    tables.waterGroupSides = "1 ";
    tables.waterBottleGroups[1] = 31;
    tables.waterBottleGroups[2] = 32;
    tables.waterBottleGroups[21] = 1;
    queue(3, 20.0f);
    putBottle(1, 31);
    sim.liquid->setFlowFault(1, LiquidModel::FlowFault::NoFlow);
    startRun(1, 3, 3);
    ASSERT_TRUE(runUntil([&] { return posted(1); }, 60));
    EXPECT_EQ(e.state.channelWaterSlot[1], 3);
    ASSERT_TRUE(runUntil([&] { return e.state.channelBlockedBottle[1] == 31; }, 300));
    EXPECT_TRUE(called("prererer 996 1 31"));
    EXPECT_EQ(tables.waterBottleGroups[21], 2);
    EXPECT_EQ(e.state.channelWaterSlot[1], 0);
    EXPECT_LT(e.state.slotWaterDosed[3], 0.1f);
    EXPECT_TRUE(called("DSccbt2 0 0"));  // a water-bottle dose is logged with row 0
}

// A water-bottle candidate that the pick drops (the bottle must not be
// used) leaves no water slot on its channel, so no later dose there is
// booked as water.
TEST_F(SequencerStates, ADroppedWaterBottleCandidateLeavesNoWaterSlot) {
    QV09E& e = startStation();
    e.sequencerServices.j100ddd = [](int16_t bottle, int16_t& result) { result = bottle == 31 ? -1 : 0; };
    tables.waterGroupSides = "1 ";
    tables.waterBottleGroups[1] = 31;
    tables.waterBottleGroups[21] = 1;
    queue(3, 20.0f);
    putBottle(1, 31);
    startRun(1, 3, 3);
    e.state.stationDoseIssued[1] = 1;
    int16_t seen = 0;
    eachTick = [&] { seen = std::max(seen, e.state.channelWaterSlot[1]); };
    runFor(10);
    EXPECT_EQ(seen, 0);
    EXPECT_FALSE(posted(1));
}

// The operator cancels a dose in its window: the grams weighed so far are
// booked, no anomaly record is written, and the line stays open.
TEST_F(SequencerStates, ACancelledDoseIsBookedWithoutAnAnomalyRecord) {
    QV09E& e = startStation();
    queue(3, 0);
    line(3, 1, 21, 8.0f, 1);
    putBottle(1, 21);
    startRun(1, 3, 3);
    ASSERT_TRUE(runUntil([&] { return posted(1) && tables.doseCell(1, dose::kShots) >= 1; }, 60));
    tables.doseCell(1, dose::kFlag) = DosingController::kCancelFlag;  // as the window's cancel does
    e.doseCancelled(1);
    ASSERT_TRUE(runUntil([&] { return dispensed(3, 1) > 0; }, 60));
    EXPECT_LT(dispensed(3, 1), 7.9f);
    EXPECT_NEAR(table->cupGrams(3), dispensed(3, 1), 0.02);
    EXPECT_EQ(anomalyRecords(), 0);
    EXPECT_EQ(e.state.channelDoseCancelled[1], 0);
    EXPECT_EQ(e.state.channelBlockedBottle[1], 21);
    runFor(10);
    EXPECT_NE(state(1), 0);
}

// A balance that never settles before the first shot: the dose ends as a
// time limit once its limit has passed, with what was weighed (nothing).
TEST_F(SequencerStates, ADoseThatNeverStartsEndsAtItsTimeLimit) {
    QV09E& e = startStation();
    recordServices();
    e.state.dosingTimeLimit = 30;
    queue(3, 0);
    line(3, 1, 21, 2.0f, 1);
    putBottle(1, 21);
    startRun(1, 3, 3);
    ASSERT_TRUE(runUntil([&] { return posted(1); }, 60));
    sim.balances->setFault(1, BalanceModel::Fault::NeverStable);
    ASSERT_TRUE(runUntil([&] { return e.state.channelBlockedBottle[1] == 21; }, 60));
    EXPECT_TRUE(called("prererer 997 1 21"));
    EXPECT_FLOAT_EQ(dispensed(3, 1), 0);
    EXPECT_EQ(sim.liquid->openings(1), 0);
    EXPECT_NE(state(1), 0);  // the line stays open
}

// A dispensed sum below -0.1 g closes the line for good and says so: a
// finished request that weighed a loss, booked in state 14.
TEST_F(SequencerStates, ALineWeighedBelowNothingIsClosedAndShown) {
    QV09E& e = startStation();
    queue(3, 0);
    line(3, 1, 21, 2.0f, 1);
    const int row = StationState::lineRow(3, 1);
    e.state.slotLineDispensed[row] = 0.05f;
    for (auto [n, v] : {std::pair{4, 1.0f}, {5, 1.0f}, {6, 21.0f}, {7, 2.0f}, {8, 3.0f}, {11, float(row)}})
        cell(1, n) = v;
    e.state.stationDosePosted[1] = 1;
    cell(1, 1) = 14;
    cell(1, 2) = 0;
    for (auto [k, v] : {std::pair{dose::kFlag, 0.0f}, {dose::kResult, 10.0f}, {dose::kTarget, 2.0f},
                        {dose::kDispensed, -0.2f}, {dose::kBottle, 21.0f}, {dose::kBalance, 1.0f}})
        tables.doseCell(1, k) = v;
    e.sequencer(1).DDCCWC();
    EXPECT_EQ(state(1), 16);
    EXPECT_FLOAT_EQ(dispensed(3, 1), StationSequencer::kClosedLine);
    EXPECT_FALSE(e.sequencer(1).hasPostedDose());
    EXPECT_GT(e.SequencerNotice[1].left(), 0);
    EXPECT_TRUE(e.SequencerNotice[1].caption().contains(QStringLiteral("Cup 3 line 1")))
        << e.SequencerNotice[1].caption().toStdString();
}

TEST_F(SequencerStates, TheBottleBookingCountsTheGramsTakenFromIt) {
    QV09E& e = startStation();
    queue(3, 0);
    line(3, 1, 21, 2.0f, 1);
    line(3, 2, 21, 3.0f, 2);
    putBottle(1, 21);
    startRun(1, 3, 3);
    ASSERT_TRUE(runToEnd(1));
    EXPECT_NEAR(e.state.channelWeights[5], dispensed(3, 1) + dispensed(3, 2), 0.001);
    EXPECT_NEAR(e.state.channelWeights[5], 500 - bottleContent(1), 0.03);
}

// ---- Stop and restart -------------------------------------------------------

// A dose running at the stop is still booked; the restarted run doses only
// what is left. Restarted before and after that booking.
TEST_F(SequencerStates, AStopInTheMiddleOfADoseNeverDosesItsLineTwice) {
    for (bool restartAtOnce : {false, true}) {
        SCOPED_TRACE(restartAtOnce);
        if (!screen) startStation();
        QV09E& e = *screen;
        table->setCup(3, SimCup{3, 60.0, 0.0});
        queue(3, 0);
        line(3, 1, 21, 8.0f, 1);
        putBottle(1, 21);
        startRun(1, 3, 3);
        ASSERT_TRUE(runUntil([&] { return posted(1) && tables.doseCell(1, dose::kShots) >= 1; }, 60));
        // The stop command.
        cell(1, 1) = 0;
        tables.plcAuxMailbox[1] = 0;
        if (restartAtOnce) {
            runFor(0.5);
            startRun(1, 3, 3);
        } else {
            ASSERT_TRUE(runUntil([&] { return dispensed(3, 1) > 0; }, 120));
            EXPECT_EQ(state(1), 0);
            EXPECT_FALSE(e.sequencer(1).hasPostedDose());
            startRun(1, 3, 3);
        }
        ASSERT_TRUE(runToEnd(1));
        EXPECT_NEAR(dispensed(3, 1), 8.0f, kTolerance + 0.001);
        EXPECT_NEAR(table->cupGrams(3), 8.0, kTolerance + 0.011);
    }
}

// ---- End of run ------------------------------------------------------------

class SequencerEndOfRun : public SequencerStates {
protected:
    // A run that finds nothing left ends at its first pass.
    void endRun() {
        startRun(1, 1, 15);
        screen->state.stationDoseIssued[1] = 1;
        ASSERT_TRUE(runToEnd(1, 30));
    }
    PrintJobRecord job(int16_t file) {
        int16_t rec = 1, err = 0;
        store.printJobs.accessPrintJobFile(1, rec, file, err);
        return store.printJobs.printJobBuffer;
    }
    int16_t jobCount(int16_t file) {
        int16_t count = 0, err = 0;
        store.printJobs.accessPrintJobFile(0, count, file, err);
        return count;
    }
};

TEST_F(SequencerEndOfRun, LabelJobsOnAFreshMachineOnePerMonth) {
    QV09E& e = startStation();
    e.state.labelPrintMode = 2;
    e.state.slotSerials[2] = 17;
    e.state.slotSerialMonth[2] = "2602";
    e.state.slotSerials[5] = 3;
    e.state.slotSerialMonth[5] = "2603";
    endRun();
    EXPECT_EQ(job(1).monthKey, "2602");
    EXPECT_EQ(job(1).lineRecordNumber(2), 17);
    EXPECT_EQ(job(1).lineRecordNumber(5), 0);
    EXPECT_EQ(job(2).monthKey, "2603");
    EXPECT_EQ(job(2).lineRecordNumber(5), 3);
    EXPECT_EQ(jobCount(PrintJobFiles::kJobLog), 2);
    for (int i = 1; i <= 30; ++i) EXPECT_EQ(e.state.slotSerials[i], 0);
    EXPECT_EQ(tables.plcTripleRequests[1], 6);
}

TEST_F(SequencerEndOfRun, AllJobFilesTakenIsToldAndTheSerialsNamed) {
    QV09E& e = startStation();
    e.state.labelPrintMode = 2;
    for (int16_t f = 1; f <= PrintJobFiles::kSlots; ++f) {
        store.printJobs.printJobBuffer = PrintJobRecord();
        store.printJobs.printJobBuffer.monthKey = "2601";
        int16_t rec = 1, err = 0;
        store.root.mapFolder(QStringLiteral("c:\\qvdats"));
        store.printJobs.accessPrintJobFile(2, rec, f, err);
        ASSERT_EQ(err, 0);
    }
    e.state.slotSerials[1] = 4711;
    e.state.slotSerialMonth[1] = "2603";
    endRun();
    EXPECT_TRUE(e.SequencerNotice[1].caption().contains(QStringLiteral("4711"))) << e.SequencerNotice[1].caption().toStdString();
    EXPECT_GT(e.SequencerNotice[1].left(), 0);
    EXPECT_EQ(job(10).monthKey, "2601");
    EXPECT_EQ(e.state.slotSerials[1], 0);
}

// Slots queued during the run restart it, after the finished run's label
// job has been written; the end-of-run pattern waits for the real end.
TEST_F(SequencerEndOfRun, SlotsQueuedMeanwhileRestartTheRunAfterItsLabelJob) {
    QV09E& e = startStation();
    recordServices();
    e.state.labelPrintMode = 2;
    e.state.slotSerials[2] = 9;
    e.state.slotSerialMonth[2] = "2603";
    bool jobBeforeRestart = false;
    e.sequencerServices.Command1_Click = [&](int i) {
        seq.push_back("Command1_Click " + std::to_string(i));
        jobBeforeRestart = job(1).lineRecordNumber(2) == 9 && e.state.slotSerials[2] == 0;
    };
    queue(1, 0);  // queued outside the run's range while it ran
    startRun(1, 5, 15);
    e.state.stationDoseIssued[1] = 1;
    ASSERT_TRUE(runToEnd(1, 30));
    EXPECT_TRUE(called("Command1_Click 1"));
    EXPECT_TRUE(jobBeforeRestart);
    EXPECT_NE(tables.plcTripleRequests[1], 6);
}

}  // namespace
}  // namespace qv
