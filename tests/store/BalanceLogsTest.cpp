/*
 * Checks the numbered balance logs, where each log number has its own file and a mode selects
 * count (0), read (1), write (2) or delete (3). The text passes through balanceLogBuffer and is
 * stored as a 30-character record, padded with blanks. The clock matters only to the logs that are
 * stamped on writing.
 */
#include "platform/Clock.h"
#include "platform/FileError.h"
#include "store/BalanceLogs.h"
#include "tests/support/TempRoot.h"

namespace qv {
namespace {

class BalanceLogsTest : public test::TempRoot {
protected:
    QString file(int n) const { return BalanceLogs::systemPath(n); }
    FakeClock clock{QDateTime(QDate(2026, 3, 9), QTime(7, 4, 30))};
    BalanceLogs logs{root, clock};
};

TEST_F(BalanceLogsTest, OnlyTheTimedLogsAreStamped) {
    // Calibrations 1..6, repeat tests 10 and automatic checks 12 carry the time of writing.
    struct Case {
        int16_t log;
        bool stamped;
    } cases[] = {{0, false}, {1, true},   {2, true},   {5, true},   {6, true},  {7, false},
                 {9, false}, {10, true},  {11, false}, {12, true},  {13, false}, {99, false}};
    for (auto c : cases) {
        // The first 12 characters are left blank for the stamp, which runs from year to minute and
        // drops the seconds: 07:04:30 gives 0704. With "0030" and 14 blanks of padding the record
        // reaches 30.
        logs.balanceLogBuffer = QByteArray(12, ' ') + "0030";
        int32_t rec = 0;
        logs.accessBalanceLog(2, rec, c.log);
        EXPECT_EQ(rec, 1) << c.log;
        const QByteArray stamp = c.stamped ? QByteArray("202603090704") : QByteArray(12, ' ');
        EXPECT_EQ(bytesOf(file(c.log)), stamp + "0030" + QByteArray(14, ' ')) << c.log;
    }
}

TEST_F(BalanceLogsTest, RecordZeroAppendsAndReturnsTheNumber) {
    int32_t rec = 0;
    logs.balanceLogBuffer = "A";
    logs.accessBalanceLog(2, rec, 10);
    logs.balanceLogBuffer = "B";
    rec = 0;
    logs.accessBalanceLog(2, rec, 11);
    logs.balanceLogBuffer = "C";
    rec = 0;
    logs.accessBalanceLog(2, rec, 11);
    EXPECT_EQ(rec, 2);
    rec = 1;
    logs.balanceLogBuffer = "D";
    // Record 1 is overwritten in place, so the count stays at 2.
    logs.accessBalanceLog(2, rec, 11);  // a record number writes there
    int32_t n = 0;
    logs.accessBalanceLog(0, n, 11);
    EXPECT_EQ(n, 2);
    rec = 1;
    logs.accessBalanceLog(1, rec, 11);
    EXPECT_EQ(logs.balanceLogBuffer, QByteArray("D") + QByteArray(29, ' '));
}

TEST_F(BalanceLogsTest, ReadsOutsideTheLogGiveBlanks) {
    int32_t rec = 0;
    logs.balanceLogBuffer = "X";
    logs.accessBalanceLog(2, rec, 0);
    for (int32_t n : {0, -1, 2}) {
        logs.balanceLogBuffer = "STALE";
        rec = n;
        logs.accessBalanceLog(1, rec, 0);
        EXPECT_EQ(logs.balanceLogBuffer, QByteArray(30, ' ')) << n;
    }
    EXPECT_TRUE(exists(file(0)));
}

// Unlike the anomaly log, which leaves an empty file after a count, a balance log without records
// leaves none behind.
TEST_F(BalanceLogsTest, AnEmptyLogIsRemovedAfterACountOrARead) {
    for (int16_t mode : {0, 1}) {
        int32_t rec = 1;
        logs.accessBalanceLog(mode, rec, 12);
        EXPECT_FALSE(exists(file(12))) << mode;
    }
}

TEST_F(BalanceLogsTest, DeleteRemovesTheLog) {
    int32_t rec = 0;
    logs.accessBalanceLog(2, rec, 3);
    logs.accessBalanceLog(3, rec, 3);
    EXPECT_FALSE(exists(file(3)));
}

// The numbers on either side of the range are refused; 0 and 99 are both written in the stamping
// test.
TEST_F(BalanceLogsTest, ALogNumberThatCannotNameAFileIsRefused) {
    for (int16_t log : {-1, 100}) {
        int32_t rec = 0;
        EXPECT_THROW(logs.accessBalanceLog(0, rec, log), FileError) << log;
    }
}

}  // namespace
}  // namespace qv
