/*
 * Checks the yearly anomaly log through its single entry point, whose mode picks the work: 0
 * counts, 1 reads, 2 appends and 3 deletes. Records pass through anomalyBuffer, which an append
 * stamps from the clock and a read overwrites. The clock also chooses the file, so moving it into
 * another year changes logs. File sizes are checked in steps of 59 bytes, the length of one
 * record.
 */
#include "platform/Clock.h"
#include "platform/FileError.h"
#include "store/AnomalyLog.h"
#include "store/LogRotation.h"
#include "tests/support/TempRoot.h"

#include <QDir>
#include <QFile>

namespace qv {
namespace {

class AnomalyLogTest : public test::TempRoot {
protected:
    QString file() const { return QStringLiteral("c:\\kvrsexe\\dat\\D2026.dat"); }
    // Starts at -1 so that a count of 0 can only come from the call.
    int32_t count() {
        int32_t n = -1;
        log.accessAnomalyLog(0, n);
        return n;
    }
    FakeClock clock{QDateTime(QDate(2026, 5, 7), QTime(23, 5, 9))};
    AnomalyLog log{root, clock};
};

TEST_F(AnomalyLogTest, AppendStampsDayAndTimeAndKeepsRecNo) {
    log.anomalyBuffer.ingredientCode = "BLUE";
    log.anomalyBuffer.target = 2.5f;
    int32_t rec = 77;
    log.accessAnomalyLog(2, rec);
    EXPECT_EQ(rec, 77);
    EXPECT_EQ(log.anomalyBuffer.stamp, QByteArray("07  23:05:09"));
    const QByteArray bytes = bytesOf(file());
    ASSERT_EQ(bytes.size(), 59);
    // The stamp takes 12 bytes from offset 31: a two-digit day, two blanks and the time. Month and
    // year are not in it.
    EXPECT_EQ(bytes.mid(31, 12), QByteArray("07  23:05:09"));

    clock.advance(60);
    log.anomalyBuffer.ingredientCode = "RED";
    log.accessAnomalyLog(2, rec);
    EXPECT_EQ(count(), 2);
    rec = 1;
    log.accessAnomalyLog(1, rec);
    // Text comes back padded with blanks to its field width of 12, so "BLUE" gains eight.
    EXPECT_EQ(log.anomalyBuffer.ingredientCode, QByteArray("BLUE        "));
    EXPECT_EQ(log.anomalyBuffer.target, 2.5f);
    rec = 2;
    log.accessAnomalyLog(1, rec);
    EXPECT_EQ(log.anomalyBuffer.stamp, QByteArray("07  23:06:09"));
}

TEST_F(AnomalyLogTest, ReadsOutsideTheLogGiveABlankRecord) {
    int32_t rec = 0;
    log.anomalyBuffer.ingredientCode = "KEEP";
    log.accessAnomalyLog(2, rec);
    // The log holds one record, so 2 is the first number past its end. Stale values are set before
    // each read to prove that the buffer is cleared and not just left alone.
    for (int32_t n : {0, -3, 2, 1000}) {
        log.anomalyBuffer.ingredientCode = "STALE";
        log.anomalyBuffer.target = 9;
        int32_t r = n;
        log.accessAnomalyLog(1, r);
        EXPECT_EQ(log.anomalyBuffer, AnomalyRecord()) << n;
    }
}

TEST_F(AnomalyLogTest, ACountOfAMissingLogLeavesAnEmptyFile) {
    EXPECT_EQ(count(), 0);
    EXPECT_TRUE(exists(file()));
    EXPECT_EQ(bytesOf(file()).size(), 0);
}

TEST_F(AnomalyLogTest, EachYearHasItsOwnLogAndDeleteRemovesIt) {
    int32_t rec = 0;
    log.accessAnomalyLog(2, rec);
    clock.set(QDateTime(QDate(2027, 1, 1), QTime(0, 0, 1)));
    EXPECT_EQ(count(), 0);
    log.accessAnomalyLog(2, rec);
    log.accessAnomalyLog(3, rec);
    EXPECT_FALSE(exists(QStringLiteral("c:\\kvrsexe\\dat\\D2027.dat")));
    EXPECT_EQ(bytesOf(file()).size(), 59);
}

// The size is tested before the new record goes in. With 30000 records the append makes 30001 and
// nothing moves; with 30001 the old file is moved aside and the new record becomes number 1.
TEST_F(AnomalyLogTest, ALogIsRotatedOnlyOnceItHoldsMoreThan30000Records) {
    const QString old = rotatedLogPath(root.map(file()));
    struct Case {
        int records;
        bool rotates;
    } cases[] = {{29999, false}, {30000, false}, {30001, true}, {30500, true}};
    for (auto c : cases) {
        // Clears the previous case's rotated file, so its presence below speaks for this case
        // alone.
        QFile::remove(old);
        writeBytes(file(), QByteArray(c.records * 59, 'a'));
        EXPECT_EQ(count(), c.records);  // a count rotates nothing
        int32_t rec = 0;
        log.anomalyBuffer.ingredientCode = "NEW";
        log.accessAnomalyLog(2, rec);
        const int32_t newRecord = c.rotates ? 1 : c.records + 1;
        EXPECT_EQ(count(), newRecord) << c.records;
        rec = newRecord;
        log.accessAnomalyLog(1, rec);
        EXPECT_EQ(log.anomalyBuffer.ingredientCode, QByteArray("NEW         ")) << c.records;
        EXPECT_EQ(QFile::exists(old), c.rotates) << c.records;
        if (c.rotates) {
            EXPECT_EQ(QFile(old).size(), c.records * 59);
        }
    }
}

TEST_F(AnomalyLogTest, AnAppendIsKeptEvenWhenTheFullLogCannotBeMovedAside) {
    writeBytes(file(), QByteArray((AnomalyLog::kMaxRecords + 1) * 59, 'a'));
    // A directory with something in it stands where the rotated file should go, which makes the
    // move fail. The record must then be added to the full log, as number 30002.
    QDir().mkpath(rotatedLogPath(root.map(file())) + "/busy");
    int32_t rec = 0;
    log.anomalyBuffer.ingredientCode = "KEPT";
    log.accessAnomalyLog(2, rec);
    EXPECT_EQ(count(), 30002);
    rec = 30002;
    log.accessAnomalyLog(1, rec);
    EXPECT_EQ(log.anomalyBuffer.ingredientCode, QByteArray("KEPT        "));
}

TEST_F(AnomalyLogTest, AnOverfullLogIsNeverDeletedByAReadOrACount) {
    writeBytes(file(), QByteArray(30001 * 59, 'a'));
    EXPECT_EQ(count(), 30001);
    int32_t rec = 30001;
    log.accessAnomalyLog(1, rec);
    EXPECT_EQ(bytesOf(file()).size(), 30001 * 59);
}

// The file name carries a four-digit year, and 10000 needs five.
TEST_F(AnomalyLogTest, AYearThatCannotNameAFileIsRefused) {
    clock.set(QDateTime(QDate(10000, 1, 1), QTime(0, 0)));
    int32_t rec = 0;
    EXPECT_THROW(log.accessAnomalyLog(2, rec), FileError);
}

}  // namespace
}  // namespace qv
