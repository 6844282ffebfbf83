/*
 * Fills queue slots at set clock times, lets pp32timer() work out the order and checks the order
 * cells and the rank labels. Slots 1 to 16 belong to station 1 and 17 to 32 to station 2, each
 * ranked by itself. The order comes from the sequence of the fills and not from their times, which
 * start again at midnight.
 */
#include "tests/station/JobsRig.h"

#include <QTime>
#include <gtest/gtest.h>

namespace qv {
namespace {

using Array = StationLabelView::Array;

class QueueOrderTest : public test::JobsRig {
protected:
    // Only the seconds since midnight reach the queue, so a fill on day 1 at 0:00:10 carries a
    // smaller time than one at 23:59:50 the day before.
    void fillAt(int16_t slot, QTime t, int day = 0) {
        clock.set(QDateTime(QDate(2026, 3, 14).addDays(day), t));
        queue.fill(slot, int16_t(100 + slot), clock.secondsSinceMidnight());
    }
    std::vector<int> cells(int from, int to) const {
        std::vector<int> v;
        for (int c = from; c <= to; ++c) v.push_back(state.queueOrder[c]);
        return v;
    }
    // Labels count from 0 and slots from 1.
    QString rank(int slot) { return labels(Array::Label20, slot - 1).caption; }
};

TEST_F(QueueOrderTest, RanksFollowTheFillsAcrossMidnightPerStation) {
    state.queueOrder[0] = 1;
    fillAt(3, QTime(23, 59, 50));
    fillAt(20, QTime(23, 59, 55));
    fillAt(1, QTime(0, 0, 0), 1);  // at midnight: time 0, still ranked
    fillAt(18, QTime(0, 0, 10), 1);
    fillAt(2, QTime(0, 0, 20), 1);
    queue.pp32timer();
    EXPECT_EQ(state.queueSlotTime[1], 0);
    EXPECT_EQ(cells(1, 4), (std::vector<int>{3, 1, 2, 0}));
    // Slots 20 and 18 appear as 4 and 2, their numbers less 16.
    EXPECT_EQ(cells(17, 19), (std::vector<int>{4, 2, 0})) << "station 2 as slots within the station";
    EXPECT_EQ(rank(3), QStringLiteral("1"));
    EXPECT_EQ(rank(1), QStringLiteral("2"));
    EXPECT_EQ(rank(2), QStringLiteral("3"));
    EXPECT_EQ(rank(20), QStringLiteral("1"));
    EXPECT_EQ(rank(18), QStringLiteral("2"));
    EXPECT_EQ(rank(4), QString());
    EXPECT_EQ(state.queueOrder[0], 1) << "the mode is left alone";
}

TEST_F(QueueOrderTest, SlotsWithoutAFillRankBehindInSlotOrderAndEmptySlotsNot) {
    fillAt(5, QTime(9, 0, 0));
    // A position without a sequence makes the slot count as filled but unsequenced: 4 and 9 follow
    // slot 5, lower slot first, although 9 is set before 4.
    state.queueSlotPosition[9] = 7;  // filled by a writer that gave no sequence
    state.queueSlotPosition[4] = 7;
    state.queueFillSequence[12] = 3;  // empty slot: its sequence goes
    queue.pp32timer();
    EXPECT_EQ(cells(1, 4), (std::vector<int>{5, 4, 9, 0}));
    EXPECT_EQ(state.queueFillSequence[12], 0);
    EXPECT_EQ(cells(17, 32), std::vector<int>(16, 0));
    for (int s = 17; s <= 32; ++s) EXPECT_EQ(rank(s), QString()) << s;
}

TEST_F(QueueOrderTest, AMoveToTheFrontTakesTheFirstPlace) {
    fillAt(2, QTime(0, 0, 0, 500));  // the front slot's time is below 1 s
    fillAt(6, QTime(9, 0, 0));
    fillAt(7, QTime(9, 1, 0));
    queue.pp32timer();
    queue.Label20_Click(6);  // slot 7
    EXPECT_EQ(cells(1, 4), (std::vector<int>{7, 2, 6, 0}));
    // The front slot 2 has 0.5, so slot 7 gets -0.5. The second click takes a further second off
    // its own time, giving -1.5.
    EXPECT_FLOAT_EQ(state.queueSlotTime[7], 0.5f - 1) << "one second before the front, as shown";
    EXPECT_EQ(rank(7), QStringLiteral("1")) << "ranked although its time is below 0";

    queue.Label20_Click(6);  // already first: nothing changes but its time
    EXPECT_EQ(cells(1, 4), (std::vector<int>{7, 2, 6, 0}));
    EXPECT_FLOAT_EQ(state.queueSlotTime[7], 0.5f - 2);

    queue.Label20_Click(9);   // empty slot 10
    queue.Label20_Click(40);  // no such label
    EXPECT_EQ(cells(1, 4), (std::vector<int>{7, 2, 6, 0}));
}

}  // namespace
}  // namespace qv
