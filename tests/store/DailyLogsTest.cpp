/*
 * Exercises a daily event log that appends 56-byte records and a minute map that keeps one
 * character for each of the 1440 minutes of a day. Both take a mode (0 count, 1 read, 2 write) and
 * a record number by reference, and pass the data through a public buffer that the caller fills
 * before a write. The file name is built from the date of the shared fake clock, so moving the
 * clock past midnight switches to another file.
 */
#include "platform/Clock.h"
#include "store/DailyEventLog.h"
#include "store/MinuteMap.h"
#include "tests/store/LayoutBytes.h"
#include "tests/support/TempRoot.h"

namespace qv {
namespace {

class DailyLogsTest : public test::TempRoot {
protected:
    FakeClock clock{QDateTime(QDate(2026, 3, 9), QTime(8, 30, 15))};
    DailyEventLog daily{root, clock};
    MinuteMap minutes{root, clock};
    const QString dailyFile = QStringLiteral("C:\\qvdate\\NY202603.09");
    const QString mapFile = QStringLiteral("C:\\qvdate\\YR202603.09");
};

TEST_F(DailyLogsTest, ACountOfTodaysMissingLogIsZeroAndLeavesNoFile) {
    int16_t n = -1;
    daily.accessDailyEventLog(0, n);
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(exists(dailyFile));
    n = 1;
    daily.accessDailyEventLog(1, n);
    EXPECT_FALSE(exists(dailyFile));
}

TEST_F(DailyLogsTest, AppendSetsTheTimeAndReadsBack) {
    daily.dailyEventBuffer.lineCount = 4;
    daily.dailyEventBuffer.recipeCode = "R1";
    int16_t rec = 0;
    daily.accessDailyEventLog(2, rec);
    EXPECT_EQ(rec, 0);
    clock.advance(120);
    daily.dailyEventBuffer.recipeCode = "R2";
    daily.accessDailyEventLog(2, rec);

    const QByteArray b = bytesOf(dailyFile);
    ASSERT_EQ(b.size(), 112);
    EXPECT_EQ(b.left(2), test::le16(4));
    EXPECT_EQ(b.mid(2, 4), QByteArray("0830"));
    // The second record starts at byte 56. Its time is 08:30:15 plus 120 seconds, and the seconds
    // are dropped, which leaves 0832.
    EXPECT_EQ(b.mid(56 + 2, 4), QByteArray("0832"));

    int16_t n = 0;
    daily.accessDailyEventLog(0, n);
    EXPECT_EQ(n, 2);
    rec = 1;
    daily.accessDailyEventLog(1, rec);
    EXPECT_EQ(daily.dailyEventBuffer.recipeCode, test::text("R1", 30));
    // Two records exist, so 3 is one past the end. A bad number must clear the buffer, or the
    // caller would take the stale record for the one asked for.
    for (int16_t bad : {0, -1, 3}) {
        daily.dailyEventBuffer.recipeCode = "STALE";
        rec = bad;
        daily.accessDailyEventLog(1, rec);
        EXPECT_EQ(daily.dailyEventBuffer, DailyEventRecord()) << bad;
    }
}

TEST_F(DailyLogsTest, ANewDayStartsANewFile) {
    int16_t rec = 0;
    daily.accessDailyEventLog(2, rec);
    clock.set(QDateTime(QDate(2026, 3, 10), QTime(0, 0, 5)));
    daily.accessDailyEventLog(2, rec);
    EXPECT_EQ(bytesOf(dailyFile).size(), 56);
    EXPECT_EQ(bytesOf(QStringLiteral("C:\\qvdate\\NY202603.10")).size(), 56);
}

TEST_F(DailyLogsTest, MinuteMapOfANewDayIsBlankedBeforeTheFirstWrite) {
    minutes.minuteMapBuffer = 'R';
    int16_t rec = 8 * 60 + 30;
    minutes.accessMinuteMap(2, rec);
    // Blanking the new day must not go through the caller's buffer, because its character is still
    // to be written.
    EXPECT_EQ(minutes.minuteMapBuffer, 'R');
    QByteArray expected(1440, ' ');
    // Records count from 1, so record 8 * 60 + 30 = 510 lands at byte 509.
    expected[509] = 'R';
    EXPECT_EQ(bytesOf(mapFile), expected);

    minutes.minuteMapBuffer = 'G';
    rec = 8 * 60 + 31;
    minutes.accessMinuteMap(2, rec);
    expected[510] = 'G';
    EXPECT_EQ(bytesOf(mapFile), expected);

    rec = 510;
    minutes.accessMinuteMap(1, rec);
    EXPECT_EQ(minutes.minuteMapBuffer, 'R');
    rec = 0;
    minutes.accessMinuteMap(1, rec);
    EXPECT_EQ(minutes.minuteMapBuffer, ' ');
}

TEST_F(DailyLogsTest, MinuteMapCountAndReadOfAMissingDayLeaveNoFile) {
    int16_t rec = 5;
    minutes.minuteMapBuffer = 'X';
    minutes.accessMinuteMap(1, rec);
    EXPECT_EQ(minutes.minuteMapBuffer, ' ');
    minutes.accessMinuteMap(0, rec);
    EXPECT_EQ(rec, 0);
    EXPECT_FALSE(exists(mapFile));
}

TEST_F(DailyLogsTest, MinuteMapWriteOfRecordZeroStillPreparesTheDay) {
    // Record 0 names no minute, so no character is stored, but the blanking comes before that
    // check and still creates the full file.
    int16_t rec = 0;
    minutes.accessMinuteMap(2, rec);
    EXPECT_EQ(bytesOf(mapFile), QByteArray(1440, ' '));
}

}  // namespace
}  // namespace qv
