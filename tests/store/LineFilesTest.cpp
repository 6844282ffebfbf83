/*
 * Checks the call that writes, reads and counts line records across three files: the month's line
 * file, its side file of nominal amounts and a cumulative file chosen by a path in the machine
 * tables. A test fills the history's shared buffers, makes the call and compares the raw bytes on
 * disk with the encoded buffers. A cumulative file holding more than 10000 records is moved to a
 * ".old" copy on a write, and several tests cover that limit and its failures.
 */
#include "platform/Clock.h"
#include "platform/Values.h"
#include "store/LineFiles.h"
#include "store/MachineTables.h"
#include "store/MonthHistory.h"
#include "tests/support/TempRoot.h"

#include <QDir>
#include <QFile>

namespace qv {
namespace {

const QString kLine = QStringLiteral("C:\\LINE5\\QVLINE.dat");
const QString kLine3 = QStringLiteral("C:\\LINE5\\QVLINE3.dat");

// Builds n equal records of 640 bytes whose code field starts with the mark, so that files filled
// with different marks can be told apart.
QByteArray records(int n, char mark) {
    LineRecord r;
    r.code = fitField(QByteArray(1, mark), 30);
    const QByteArray one = r.encode();
    QByteArray all;
    all.reserve(qsizetype(n) * 640);
    for (int i = 0; i < n; ++i) all += one;
    return all;
}

class LineFilesTest : public test::TempRoot {
protected:
    // The path is set after the history is built and changed again by some tests, so the history
    // has to look it up in the tables at each call.
    LineFilesTest() : history(root, clock, tables) { tables.cumulativeLinePath = "C:\\LINE5\\QVLINE.dat"; }

    // The price copy is filled with junk on purpose: a write must replace it with the price,
    // padded to 15 characters.
    void fill(const QByteArray& code) {
        history.lineBuffer = LineRecord();
        history.lineBuffer.code = fitField(code, 30);
        history.lineBuffer.price = fitField("12.5", 6);
        history.lineBuffer.priceCopy = fitField("junk", 15);
        history.nominalAmountsBuffer = {};
        history.nominalAmountsBuffer.amounts[0] = 1.25f;
    }
    // Both numbers are passed by reference because the call answers through them: a count puts the
    // month's number of records in recNo and that of the cumulative file in count.
    bool call(int16_t mode, int32_t& recNo, int32_t& count, QByteArrayView key = "2403") {
        return history.accessLineFiles(mode, recNo, key, count);
    }
    // Takes the record number by value, so a change made by the call is lost here. The count
    // starts at -1 so that an expected 0 shows it was really set.
    bool append(int32_t recNo, int32_t* count = nullptr, QByteArrayView key = "2403") {
        int32_t c = -1;
        const bool ok = call(MonthHistory::kWrite, recNo, c, key);
        if (count) *count = c;
        return ok;
    }
    QByteArray monthly(QByteArrayView key = "2403") const { return bytesOf(MonthHistory::monthlyLinePath(key)); }
    QByteArray side(QByteArrayView key = "2403") const { return bytesOf(MonthHistory::lineSidePath(key)); }

    // Members are built in the order they are declared, and the history takes the clock and the
    // tables, so both must stay above it.
    FakeClock clock;
    MachineTables tables;
    MonthHistory history;
};

TEST_F(LineFilesTest, AWriteGoesToTheMonthlyFileItsSideFileAndTheCumulativeFile) {
    fill("FIRST");
    int32_t count = -1;
    EXPECT_TRUE(append(3, &count));
    // The count is the number of cumulative records before the append: 0 for the first write, 1
    // for the second.
    EXPECT_EQ(count, 0);
    // Copied after the write, because the write also corrects the price copy in the buffer itself.
    LineRecord expected = history.lineBuffer;
    EXPECT_EQ(expected.priceCopy, "12.5           ");
    // Record 3 of an empty month makes 3 * 640 = 1920 bytes with two blank records in front. The
    // side file follows the same numbering at 60 bytes a record, so its third starts at byte 120.
    // The cumulative file ignores the number and just grows by one.
    EXPECT_EQ(monthly().size(), 3 * 640);
    EXPECT_EQ(monthly().mid(2 * 640), expected.encode());
    EXPECT_EQ(monthly().left(640), LineRecord().encode());  // records skipped over are blank
    EXPECT_EQ(side().size(), 3 * 60);
    EXPECT_EQ(side().mid(120), history.nominalAmountsBuffer.encode());
    EXPECT_EQ(bytesOf(kLine), expected.encode());

    fill("SECOND");
    EXPECT_TRUE(append(4, &count));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(bytesOf(kLine).size(), 2 * 640);

    int32_t rec = -1;
    EXPECT_TRUE(call(MonthHistory::kCount, rec, count));
    EXPECT_EQ(rec, 4);
    EXPECT_EQ(count, 2);
    rec = 3;
    // Other contents go into the line buffer first, so the match below can only come from the
    // read.
    fill("STALE");
    EXPECT_TRUE(call(MonthHistory::kRead, rec, count));
    EXPECT_EQ(history.lineBuffer, expected);
    EXPECT_EQ(history.nominalAmountsBuffer.amounts[0], 1.25f);
}

TEST_F(LineFilesTest, AReadBeyondTheEndLeavesTheBuffers) {
    fill("ONE");
    ASSERT_TRUE(append(1));
    fill("KEEP");
    const LineRecord kept = history.lineBuffer;
    int32_t rec = 2, count = 0;
    // Reading past the end counts as success; only the unchanged buffer tells the caller that no
    // record was there.
    EXPECT_TRUE(call(MonthHistory::kRead, rec, count));
    EXPECT_EQ(rec, 2);
    EXPECT_EQ(history.lineBuffer, kept);
}

TEST_F(LineFilesTest, ACountOfAMissingMonthLeavesNoMonthlyFile) {
    int32_t rec = -1, count = -1;
    // Counting has a side effect: the side file and the cumulative file exist afterwards, but the
    // monthly file does not.
    EXPECT_TRUE(call(MonthHistory::kCount, rec, count, "2411"));
    EXPECT_EQ(rec, 0);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(exists(MonthHistory::monthlyLinePath("2411")));
    EXPECT_TRUE(exists(MonthHistory::lineSidePath("2411")));
    EXPECT_TRUE(exists(kLine));
}

TEST_F(LineFilesTest, TheCumulativeFileIsSetAsideOnlyOnceItHoldsMoreThan10000) {
    // The limit is tested on the count before the append. With 10000 records the new one still
    // goes in, making 10001; the next write finds 10001, moves them all aside and leaves a file of
    // one record.
    struct Case {
        int before;
        int afterAppend;
        bool rotated;
    } const cases[] = {{9999, 10000, false}, {10000, 10001, false}, {10001, 1, true}, {12000, 1, true}};
    for (const Case& c : cases) {
        const QByteArray full = records(c.before, 'F');
        writeBytes(kLine, full);
        // Written afresh for each case: a rotation must replace this older copy, and a plain
        // append must leave its two records alone.
        writeBytes(kLine + ".old", records(2, 'O'));
        // Counting and reading never touch it.
        int32_t rec = 1, count = 0;
        EXPECT_TRUE(call(MonthHistory::kCount, rec, count));
        rec = 1;
        EXPECT_TRUE(call(MonthHistory::kRead, rec, count));
        EXPECT_EQ(count, c.before);
        ASSERT_EQ(bytesOf(kLine).size(), full.size());

        fill("NEW");
        EXPECT_TRUE(append(1, &count)) << c.before;
        // Even when the file is rotated, the count reported is that of the full file before the
        // write.
        EXPECT_EQ(count, c.before);
        const QByteArray now = bytesOf(kLine);
        EXPECT_EQ(now.size(), c.afterAppend * 640) << c.before;
        EXPECT_EQ(now.right(640), history.lineBuffer.encode()) << c.before;
        if (c.rotated) {
            EXPECT_EQ(bytesOf(kLine + ".old"), full) << c.before;
        } else {
            EXPECT_EQ(now.left(full.size()), full) << c.before;
            EXPECT_EQ(bytesOf(kLine + ".old"), records(2, 'O')) << c.before;
        }
    }
}

TEST_F(LineFilesTest, TheLimitAppliesToTheSelectedLineFile) {
    tables.cumulativeLinePath = "C:\\LINE5\\QVLINE3.dat";
    // Both files are over the limit, so a rotation of the wrong one would show.
    writeBytes(kLine, records(10001, 'A'));
    writeBytes(kLine3, records(10001, 'B'));
    fill("NEW");
    int32_t count = 0;
    EXPECT_TRUE(append(1, &count));
    EXPECT_EQ(count, 10001);
    EXPECT_EQ(bytesOf(kLine3), history.lineBuffer.encode());
    EXPECT_EQ(bytesOf(kLine3 + ".old").size(), 10001 * 640);
    EXPECT_EQ(bytesOf(kLine), records(10001, 'A'));
    EXPECT_FALSE(exists(kLine + ".old"));
}

TEST_F(LineFilesTest, AFailedRotationKeepsTheRecordAndIsReported) {
    writeBytes(kLine, records(10001, 'F'));
    // A folder with content where the old copy goes cannot be replaced.
    ASSERT_TRUE(QDir().mkpath(root.map(kLine + ".old") + "/x"));
    fill("NEW");
    EXPECT_FALSE(append(1));
    // The new record is added to the full file, 10001 + 1, instead of being lost, and the false
    // result is the only sign that the rotation failed.
    EXPECT_EQ(bytesOf(kLine).size(), 10002 * 640);
    EXPECT_EQ(bytesOf(kLine).right(640), history.lineBuffer.encode());
    EXPECT_EQ(monthly(), history.lineBuffer.encode());
}

TEST_F(LineFilesTest, AnUnknownCumulativePathIsRefusedAndTheMonthStillWritten) {
    // Besides foreign names, this covers a number above 12, a leading zero and a path that goes
    // through "..". Each round writes record 1 again, so the monthly file stays one record long.
    for (const char* path : {"", "C:\\LINE5\\OTHER.dat", "C:\\KVRSEXE\\QVDAT\\QV44.DAT", "C:\\LINE5\\QVLINE13.dat",
                             "C:\\LINE5\\QVLINE03.dat", "C:\\LINE5\\..\\QVLINE.dat"}) {
        tables.cumulativeLinePath = path;
        fill("M");
        int32_t count = -1;
        EXPECT_FALSE(append(1, &count)) << path;
        EXPECT_EQ(count, 0);
        EXPECT_EQ(monthly(), history.lineBuffer.encode()) << path;
        EXPECT_EQ(side(), history.nominalAmountsBuffer.encode()) << path;
    }
    EXPECT_FALSE(exists(QStringLiteral("C:\\KVRSEXE\\QVDAT\\QV44.DAT")));
    EXPECT_FALSE(exists(QStringLiteral("C:\\LINE5\\OTHER.dat")));
    EXPECT_FALSE(exists(kLine));
}

TEST_F(LineFilesTest, CumulativePathsOfTheLineFileNumbers) {
    // The name without digits is number 0, and writing the 0 out is refused. Case and the kind of
    // slash do not matter.
    EXPECT_EQ(cumulativeLineFileNumber("C:\\LINE5\\QVLINE.dat"), 0);
    EXPECT_EQ(cumulativeLineFileNumber("c:\\line5\\qvline12.DAT"), 12);
    EXPECT_EQ(cumulativeLineFileNumber("C:/LINE5/QVLINE7.dat"), 7);
    EXPECT_EQ(cumulativeLineFileNumber("C:\\LINE5\\QVLINE0.dat"), std::nullopt);
    EXPECT_EQ(cumulativeLineFileNumber("C:\\LINE5\\QVLINEx.dat"), std::nullopt);
    for (int n = 0; n <= 12; ++n)
        EXPECT_EQ(cumulativeLineFileNumber(cumulativeLineFilePath(n).toLatin1()), n) << n;
}

TEST_F(LineFilesTest, RefusedCallsReportFailureAndWriteNothing) {
    fill("X");
    // Refused are a write to record 0, a read of record -1, a key with a character that is no
    // digit and a key of three characters. The checks must come before any write, since a partly
    // done call would leave a month or a cumulative record behind.
    int32_t rec = 0, count = 0;
    EXPECT_FALSE(call(MonthHistory::kWrite, rec, count));
    rec = -1;
    EXPECT_FALSE(call(MonthHistory::kRead, rec, count));
    rec = 1;
    EXPECT_FALSE(call(MonthHistory::kWrite, rec, count, "24-3"));
    EXPECT_FALSE(call(MonthHistory::kWrite, rec, count, "240"));
    EXPECT_EQ(bytesOf(kLine), QByteArray());
    EXPECT_FALSE(exists(MonthHistory::monthlyLinePath("2403")));
}

TEST_F(LineFilesTest, TheHistoryStampAndNumberCarryIntoTheLineFiles) {
    clock.set(QDateTime(QDate(2024, 3, 5), QTime(8, 4, 0)));
    fill("R");
    int32_t n = 0;
    // The number goes in as 0 and comes back as that of the new history record, 1, which is then
    // used for the line files.
    history.accessMonthHistory(MonthHistory::kWrite, n, "2403");
    ASSERT_EQ(n, 1);
    EXPECT_TRUE(append(n));
    const LineRecord inLine = LineRecord::decode(monthly());
    EXPECT_EQ(inLine.year + inLine.month + inLine.day + inLine.hour + inLine.minute, "202403050804");
    EXPECT_EQ(inLine.endOfRecord, "\r\n");
    EXPECT_EQ(inLine.priceCopy, "12.5           ");
}

}  // namespace
}  // namespace qv
