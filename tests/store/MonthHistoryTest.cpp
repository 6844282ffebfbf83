/*
 * Checks the byte layout of three fixed-size records and the accessor that keeps one of each per
 * record number, in three files picked by a four-digit month key. A test fills the buffers inside
 * `history`, passes a mode and a record number, then compares raw file bytes or reads the record
 * back. The number travels both ways: 0 makes a write append, and the call replaces it with the
 * number used, the count, or -999 on refusal or failure. Later tests hold a pass over a month
 * against single calls; both deliver into the same buffers, so each result is copied out before
 * the next read.
 */
#include "platform/Clock.h"
#include "platform/Values.h"
#include "store/HistorySideRecords.h"
#include "store/LineRecord.h"
#include "store/MachineTables.h"
#include "store/MonthHistory.h"
#include "tests/support/TempRoot.h"

#include <QDir>
#include <QDirIterator>
#include <cstring>

namespace qv {

// Googletest finds this by argument-dependent lookup, so it has to stay in `qv` beside
// `LineRecord` and not move into the unnamed namespace. Hex keeps the binary bottle numbers
// readable in a failure message.
void PrintTo(const LineRecord& r, std::ostream* os) { *os << '"' << r.encode().toHex(' ').toStdString() << '"'; }

namespace {

// Shifts the bits out lowest byte first, so the expected bytes do not depend on the byte order of
// the host: 0x3fc00000 becomes 00 00 c0 3f.
QByteArray le32(quint32 bits) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = char((bits >> (8 * i)) & 0xff);
    return b;
}

// ---- the records ----

TEST(LineRecordTest, EveryFieldSitsAtItsOffset) {
    QByteArray b(640, '.');
    // Replaces exactly as many bytes as it inserts, so the buffer stays 640 bytes long and the
    // later offsets do not shift.
    auto put = [&](int offset, QByteArrayView v) { b.replace(offset, v.size(), v.toByteArray()); };
    put(0, fitField("RECIPE-1", 30));
    put(30, fitField("WOOL", 30));
    // The codes are 20 bytes apart and the amounts 10, so code 7 starts at 60 + 140 = 200 and
    // amount 3 at 360 + 30 = 390. The index at the end of each value shows up a wrong stride.
    for (int i = 0; i < 15; ++i) {
        put(60 + 20 * i, fitField("DYE" + QByteArray::number(i), 20));
        put(360 + 10 * i, "0001.2345" + QByteArray::number(i % 10));
    }
    put(510, "%g%g%g%g%g%g%g%");
    // Bottle numbers are signed 16-bit values with the low byte first: 02 01 reads as 0x0102, and
    // fe ff reads as -2.
    for (int i = 0; i < 15; ++i) put(525 + 2 * i, QByteArray::fromHex(i == 14 ? "feff" : "0201"));
    put(555, "DADADADADADADAD");
    put(570, "012");
    put(573, "10.00");
    put(578, "0200.00");
    put(585, fitField("TECH", 20));
    put(605, "2024");
    put(609, "03");
    put(611, "05");
    put(613, "14");
    put(615, "07");
    put(617, "12.5           ");
    put(632, "12.5  ");
    put(638, "\r\n");

    const LineRecord r = LineRecord::decode(b);
    EXPECT_EQ(r.code, fitField("RECIPE-1", 30));
    EXPECT_EQ(r.material, fitField("WOOL", 30));
    EXPECT_EQ(r.ingredientCodes[7], fitField("DYE7", 20));
    EXPECT_EQ(r.amounts[3], "0001.23453");
    EXPECT_EQ(r.units, "%g%g%g%g%g%g%g%");
    EXPECT_EQ(r.bottles[0], 0x0102);
    EXPECT_EQ(r.bottles[14], -2);
    EXPECT_EQ(r.kinds, "DADADADADADADAD");
    EXPECT_EQ(r.liquorRatio, "012");
    EXPECT_EQ(r.fabricWeight, "10.00");
    EXPECT_EQ(r.totalBath, "0200.00");
    EXPECT_EQ(r.technician, fitField("TECH", 20));
    EXPECT_EQ(r.year + r.month + r.day + r.hour + r.minute, "202403051407");
    EXPECT_EQ(r.priceCopy, "12.5           ");
    EXPECT_EQ(r.price, "12.5  ");
    EXPECT_EQ(r.endOfRecord, "\r\n");
    EXPECT_EQ(r.encode(), b);

    // Decoding must not normalise anything, even in bytes that make no sense as text. Because 13
    // is odd, this pattern runs through all 256 byte values before it repeats.
    QByteArray any(640, '\0');
    for (int i = 0; i < 640; ++i) any[i] = char((i * 13 + 5) & 0xff);
    EXPECT_EQ(LineRecord::decode(any).encode(), any);
}

// Blank means spaces for text but binary zeros for the 15 bottle numbers, so a blank record is not
// one uniform fill: 525 spaces, 30 zero bytes, 83 spaces and the line end make 640.
TEST(LineRecordTest, ABlankRecordHasZeroBottlesAndCrLf) {
    const QByteArray b = LineRecord().encode();
    ASSERT_EQ(b.size(), 640);
    EXPECT_EQ(b.left(525), QByteArray(525, ' '));
    EXPECT_EQ(b.mid(525, 30), QByteArray(30, '\0'));
    EXPECT_EQ(b.mid(555, 83), QByteArray(83, ' '));
    EXPECT_EQ(b.right(2), "\r\n");
}

TEST(HistorySideRecordsTest, FloatsAreLittleEndianAtTheirOffsets) {
    QByteArray nominal;
    for (int i = 0; i < 15; ++i) nominal += le32(i == 0 ? 0x3fc00000u : i == 14 ? 0xc1200000u : 0u);  // 1.5, -10
    const NominalAmountsRecord n = NominalAmountsRecord::decode(nominal);
    EXPECT_EQ(n.amounts[0], 1.5f);
    EXPECT_EQ(n.amounts[14], -10.0f);
    EXPECT_EQ(n.encode(), nominal);

    QByteArray weigh;
    for (int i = 0; i < 15; ++i) weigh += le32(i == 2 ? 0x44fa0000u : 0u);       // 2000 (20 g)
    // The unused slots hold a NaN with a payload bit set. NaN never equals itself, so only the
    // comparison of encoded bytes below can show that the exact bits survive decoding and
    // encoding.
    for (int i = 0; i < 15; ++i) weigh += le32(i == 2 ? 0x44f96000u : 0x7fc00001u);  // 1995, NaN payloads
    const WeighResultsRecord w = WeighResultsRecord::decode(weigh);
    EXPECT_EQ(w.targetGramsX100[2], 2000.0f);
    EXPECT_EQ(w.dispensedGramsX100[2], 1995.0f);
    EXPECT_EQ(w.encode(), weigh);
    EXPECT_EQ(w.encode().size(), 120);
}

// ---- the accessor ----

class MonthHistoryTest : public test::TempRoot {
protected:
    // The fixed time gives the stamp that a write puts into the record: 2024, 03, 05, 14, 07. The
    // seconds have no field there. The month file comes from the key argument, not from this
    // clock.
    MonthHistoryTest() : history(root, clock, tables) { clock.set(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))); }

    // The buffers of a finished recipe.
    void fill(const QByteArray& code, float base) {
        // All three buffers are reset before a few fields are set, so nothing from an earlier read
        // or write leaks into the next one. This also blanks the date fields until a write stamps
        // them.
        history.lineBuffer = LineRecord();
        history.lineBuffer.code = fitField(code, 30);
        history.lineBuffer.material = fitField("COTTON", 30);
        history.lineBuffer.ingredientCodes[0] = fitField("RED", 20);
        history.lineBuffer.amounts[0] = formatPicture(base, "0000.00000");
        history.lineBuffer.units = fitField("%", 15);
        history.lineBuffer.bottles[0] = 17;
        history.lineBuffer.kinds = fitField("D", 15);
        history.lineBuffer.price = fitField("4.5", 6);
        history.nominalAmountsBuffer = {};
        history.nominalAmountsBuffer.amounts[0] = base;
        history.weighResultsBuffer = {};
        // Both weights follow from `base`, so a record can be recognised in each file: base 2
        // gives a target of 2000 and a dispensed value of 1980.
        history.weighResultsBuffer.targetGramsX100[0] = base * 1000;
        history.weighResultsBuffer.dispensedGramsX100[0] = base * 990;
    }
    // The accessor changes the number through its argument. Taking it by value here gives the
    // accessor a local variable to change, so tests can pass literals and compare the returned
    // value.
    int32_t call(int16_t mode, int32_t recNo, QByteArrayView key = "2403") {
        history.accessMonthHistory(mode, recNo, key);
        return recNo;
    }
    // These three fetch the bytes again at each use. A test that needs the state before a call has
    // to keep a copy first, as `sideB` and `sideC` do further down.
    QByteArray a(QByteArrayView key = "2403") const { return bytesOf(MonthHistory::historyPath(key)); }
    QByteArray b(QByteArrayView key = "2403") const { return bytesOf(MonthHistory::nominalSidePath(key)); }
    QByteArray c(QByteArrayView key = "2403") const { return bytesOf(MonthHistory::weighSidePath(key)); }
    QStringList filesUnderRoot() const {
        QStringList all;
        // Directories are listed as well as files, so a refused call that only created a folder
        // would still be noticed.
        QDirIterator it(dir.path(), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) all << it.next();
        all.sort();
        return all;
    }

    // Members are constructed in declaration order, and the constructor of `history` receives the
    // clock and the tables, so both have to be declared before it.
    FakeClock clock;
    MachineTables tables;
    MonthHistory history;
};

TEST_F(MonthHistoryTest, TwoRecipesGoToTheMonthAndItsSideFiles) {
    fill("FIRST", 1.5f);
    // This copy is taken before the write, so its date fields are still blank and are filled in by
    // hand below to form the expected record.
    LineRecord first = history.lineBuffer;
    const NominalAmountsRecord firstNominal = history.nominalAmountsBuffer;
    const WeighResultsRecord firstWeigh = history.weighResultsBuffer;
    EXPECT_EQ(call(MonthHistory::kWrite, 0), 1);
    first.year = "2024";
    first.month = "03";
    first.day = "05";
    first.hour = "14";
    first.minute = "07";
    EXPECT_EQ(history.lineBuffer, first);  // stamped in the buffer too

    clock.set(QDateTime(QDate(2024, 3, 6), QTime(9, 30, 0)));
    fill("SECOND", 2.0f);
    // A wrong line end in the buffer must not reach the file: the write restores CR LF, in the
    // buffer as well.
    history.lineBuffer.endOfRecord = "  ";
    EXPECT_EQ(call(MonthHistory::kWrite, 0), 2);
    LineRecord second = history.lineBuffer;
    EXPECT_EQ(second.day + second.hour + second.minute, "060930");
    EXPECT_EQ(second.endOfRecord, "\r\n");

    EXPECT_EQ(a(), first.encode() + second.encode());
    // Record n starts at (n - 1) times the record size in each file, so two records take 2 * 60
    // bytes of nominals and 2 * 120 bytes of weighings.
    EXPECT_EQ(b().size(), 120);
    EXPECT_EQ(b().left(60), firstNominal.encode());
    EXPECT_EQ(c().size(), 240);
    EXPECT_EQ(c().left(120), firstWeigh.encode());
    EXPECT_EQ(call(MonthHistory::kCount, -1), 2);

    // Emptied first, so that the comparisons below can succeed only if the read fills all three
    // buffers.
    history.lineBuffer = LineRecord();
    history.nominalAmountsBuffer = {};
    history.weighResultsBuffer = {};
    EXPECT_EQ(call(MonthHistory::kRead, 1), 1);
    EXPECT_EQ(history.lineBuffer, first);
    EXPECT_EQ(history.nominalAmountsBuffer, firstNominal);
    EXPECT_EQ(history.weighResultsBuffer, firstWeigh);
    EXPECT_EQ(call(MonthHistory::kRead, 2), 2);
    EXPECT_EQ(history.lineBuffer, second);
    EXPECT_FLOAT_EQ(history.weighResultsBuffer.dispensedGramsX100[0], 1980.0f);
}

// Counting is not free of side effects: it creates the history file of a month that has none. That
// empty file must still count as zero, so the first append gets number 1.
TEST_F(MonthHistoryTest, AMissingMonthCountsZeroAndStartsAtRecordOne) {
    EXPECT_EQ(call(MonthHistory::kCount, 7, "2512"), 0);
    EXPECT_TRUE(exists(MonthHistory::historyPath("2512")));
    fill("X", 1);
    EXPECT_EQ(call(MonthHistory::kWrite, 0, "2512"), 1);
    EXPECT_EQ(a("2512").size(), 640);
}

// A positive number addresses a record directly, whether it lies past the end or already exists.
// Writing 3 into a month of one record makes the file 3 * 640 = 1920 bytes long and the count 3.
TEST_F(MonthHistoryTest, AGivenRecordNumberIsWrittenThere) {
    fill("ONE", 1);
    ASSERT_EQ(call(MonthHistory::kWrite, 0), 1);
    fill("THREE", 3);
    EXPECT_EQ(call(MonthHistory::kWrite, 3), 3);
    const LineRecord three = history.lineBuffer;
    EXPECT_EQ(a().size(), 3 * 640);
    EXPECT_EQ(a().mid(640, 640), LineRecord().encode());  // the record skipped over is blank
    EXPECT_EQ(a().mid(1280), three.encode());
    // The side files use the same number: record 3 begins at 2 * 60 = 120 in the nominals and at 2
    // * 120 = 240 in the weighings.
    EXPECT_EQ(NominalAmountsRecord::decode(b().mid(120)).amounts[0], 3.0f);
    EXPECT_EQ(WeighResultsRecord::decode(c().mid(240)).targetGramsX100[0], 3000.0f);

    // Overwriting record 1 leaves the count and the later records alone. A negative number is
    // refused before the history file changes length.
    fill("ONE AGAIN", 4);
    EXPECT_EQ(call(MonthHistory::kWrite, 1), 1);
    EXPECT_EQ(call(MonthHistory::kCount, 0), 3);
    EXPECT_EQ(LineRecord::decode(a().left(640)).code, fitField("ONE AGAIN", 30));
    EXPECT_EQ(a().mid(1280), three.encode());
    EXPECT_EQ(call(MonthHistory::kWrite, -2), -999);
    EXPECT_EQ(a().size(), 3 * 640);
}

// Reading past the end is no error: the number comes back unchanged and the buffers keep their old
// contents. A caller therefore has to compare with the count to know whether it got a record.
TEST_F(MonthHistoryTest, AReadAboveTheCountLeavesTheBuffers) {
    fill("ONE", 1);
    ASSERT_EQ(call(MonthHistory::kWrite, 0), 1);
    fill("KEEP", 3);
    const LineRecord kept = history.lineBuffer;
    EXPECT_EQ(call(MonthHistory::kRead, 2), 2);
    EXPECT_EQ(history.lineBuffer, kept);
    EXPECT_EQ(history.nominalAmountsBuffer.amounts[0], 3.0f);
    EXPECT_EQ(call(MonthHistory::kRead, 5, "2404"), 5);  // an empty month
    EXPECT_EQ(history.lineBuffer, kept);
}

// Numbers below 1 behave differently from numbers past the end: the call returns -999 and blanks
// the buffers, so stale data cannot pass for the record asked for.
TEST_F(MonthHistoryTest, ARefusedReadGivesTheErrorValueAndBlankBuffers) {
    fill("ONE", 1);
    ASSERT_EQ(call(MonthHistory::kWrite, 0), 1);
    for (int32_t rec : {0, -4}) {
        fill("STALE", 3);
        EXPECT_EQ(call(MonthHistory::kRead, rec), -999) << rec;
        EXPECT_EQ(history.lineBuffer, LineRecord()) << rec;
        EXPECT_EQ(history.nominalAmountsBuffer, NominalAmountsRecord()) << rec;
    }
}

// The history record alone decides whether a read succeeds. A side record that its file is too
// short to hold becomes zeros instead of leaving the previous recipe's weights in the buffer.
TEST_F(MonthHistoryTest, ASideRecordMissingFromItsFileReadsAsZeros) {
    fill("ONE", 1);
    ASSERT_EQ(call(MonthHistory::kWrite, 0), 1);
    writeBytes(MonthHistory::weighSidePath("2403"), QByteArray());
    fill("STALE", 3);
    EXPECT_EQ(call(MonthHistory::kRead, 1), 1);
    EXPECT_EQ(history.lineBuffer.code, fitField("ONE", 30));
    EXPECT_EQ(history.weighResultsBuffer, WeighResultsRecord());
}

// The nominals outlive a delete: three records of 60 bytes leave 180 bytes behind.
TEST_F(MonthHistoryTest, DeleteRemovesTheHistoryAndItsWeighingsButNotTheNominals) {
    for (float v : {1.0f, 2.0f, 3.0f}) {
        fill("R", v);
        ASSERT_GT(call(MonthHistory::kWrite, 0), 0);
    }
    EXPECT_EQ(call(MonthHistory::kDelete, 0), 0);
    EXPECT_FALSE(exists(MonthHistory::historyPath("2403")));
    EXPECT_FALSE(exists(MonthHistory::weighSidePath("2403")));
    EXPECT_EQ(b().size(), 180);

    // Numbering restarts from the history file, so this append is record 1 and replaces only the
    // first nominal. The second still holds 2 from before the delete, and the file keeps its
    // length.
    fill("AGAIN", 9);
    EXPECT_EQ(call(MonthHistory::kWrite, 0), 1);
    EXPECT_EQ(b().size(), 180);
    EXPECT_EQ(NominalAmountsRecord::decode(b().left(60)).amounts[0], 9.0f);
    EXPECT_EQ(NominalAmountsRecord::decode(b().mid(60, 60)).amounts[0], 2.0f);
}

// An append takes its number from the history file, so when that file cannot be opened the side
// files must stay untouched. The count reports -999 here too, which keeps a failure distinct from
// an empty month.
TEST_F(MonthHistoryTest, AnAppendWithoutAHistoryFileWritesNothing) {
    fill("ONE", 1);
    ASSERT_EQ(call(MonthHistory::kWrite, 0), 1);
    const QByteArray sideB = b(), sideC = c();
    // The history file cannot be opened: a folder stands in its place.
    QFile::remove(root.map(MonthHistory::historyPath("2403")));
    ASSERT_TRUE(QDir().mkpath(root.map(MonthHistory::historyPath("2403"))));
    fill("TWO", 2);
    EXPECT_EQ(call(MonthHistory::kWrite, 0), -999);
    EXPECT_EQ(b(), sideB);
    EXPECT_EQ(c(), sideC);
    EXPECT_EQ(call(MonthHistory::kCount, 0), -999);
}

// A -999 from a write does not mean that nothing was stored. With only the weighings failing, the
// history record and its nominals are both in place.
TEST_F(MonthHistoryTest, AFailingSideFileStillKeepsTheHistoryRecord) {
    ASSERT_TRUE(QDir().mkpath(root.map(MonthHistory::weighSidePath("2403"))));
    fill("ONE", 1);
    EXPECT_EQ(call(MonthHistory::kWrite, 0), -999);
    EXPECT_EQ(a().size(), 640);
    EXPECT_EQ(b().size(), 60);
    EXPECT_EQ(LineRecord::decode(a()).code, fitField("ONE", 30));
}

TEST_F(MonthHistoryTest, OnlyFourDigitMonthKeysNameFiles) {
    // Length alone is not enough: "24a3", "../1", " 243" and "24/3" all have four characters. The
    // key becomes part of a file name, so separators and dots have to be refused before a path is
    // used.
    for (const char* key : {"", "243", "24031", "24a3", "../1", " 243", "24/3", "2403 "}) {
        fill("X", 1);
        EXPECT_EQ(call(MonthHistory::kWrite, 0, key), -999) << key;
        EXPECT_EQ(call(MonthHistory::kCount, 0, key), -999) << key;
        EXPECT_EQ(call(MonthHistory::kDelete, 0, key), -999) << key;
    }
    EXPECT_TRUE(filesUnderRoot().isEmpty()) << filesUnderRoot().join(' ').toStdString();
    EXPECT_TRUE(MonthHistory::isMonthKey("0001"));
    // The key is the last two digits of the year followed by the month, each padded to two digits.
    EXPECT_EQ(MonthHistory::monthKeyOf(2012, 3), "1203");
    EXPECT_EQ(MonthHistory::monthKeyOf(2009, 11), "0911");
}

TEST_F(MonthHistoryTest, AnAppendAfterAHalfDoneOneReusesItsSideRecords) {
    // A stop after the side records but before the history record leaves
    // longer side files; the next append takes the history's number and
    // overwrites them.
    fill("ONE", 1);
    ASSERT_EQ(call(MonthHistory::kWrite, 0), 1);
    // The history now has one record and the nominals two, the second starting with 7. The append
    // must take number 2 and turn that 7 into 2, leaving 120 bytes and not 180.
    writeBytes(MonthHistory::nominalSidePath("2403"), b() + NominalAmountsRecord{{7}}.encode());
    fill("TWO", 2);
    EXPECT_EQ(call(MonthHistory::kWrite, 0), 2);
    EXPECT_EQ(b().size(), 120);
    EXPECT_EQ(NominalAmountsRecord::decode(b().mid(60)).amounts[0], 2.0f);
}

// ---- the walk over a month ----

// What one read leaves: the number and the three buffers.
struct ReadResult {
    int32_t rec;
    LineRecord line;
    NominalAmountsRecord nominal;
    WeighResultsRecord weigh;
    // Comparing all members at once also catches a read that changes the wrong buffer or the
    // returned number.
    bool operator==(const ReadResult&) const = default;
};

void PrintTo(const ReadResult& r, std::ostream* os) {
    *os << "rec " << r.rec << " code \"" << r.line.code.toStdString() << "\" nominal " << r.nominal.amounts[0]
        << " target " << r.weigh.targetGramsX100[0];
}

class MonthPassTest : public MonthHistoryTest {
protected:
    static constexpr int kRecords = 150;  // a few read-ahead blocks

    // A month as a stop may leave it, written as the files' bytes.
    void writeMonth(qsizetype tornBytes, int nominalRecords, qsizetype weighBytes) {
        // The bytes are built from the encoders and written directly, because the accessor itself
        // would not leave half a record or side files of unequal length. The date fields stay
        // blank, as no write stamps them.
        QByteArray a, b, c;
        for (int n = 1; n <= kRecords; ++n) {
            fill("R" + QByteArray::number(n), float(n));
            a += history.lineBuffer.encode();
            b += history.nominalAmountsBuffer.encode();
            c += history.weighResultsBuffer.encode();
        }
        fill("TORN", 999);
        a += history.lineBuffer.encode().left(tornBytes);
        writeBytes(MonthHistory::historyPath("2403"), a);
        // A negative size means that the file is not created at all, while 0 would create an empty
        // one.
        if (nominalRecords >= 0) writeBytes(MonthHistory::nominalSidePath("2403"), b.left(nominalRecords * 60));
        if (weighBytes >= 0) writeBytes(MonthHistory::weighSidePath("2403"), c.left(weighBytes));
    }
    ReadResult resultOf(int32_t rec) const {
        return {rec, history.lineBuffer, history.nominalAmountsBuffer, history.weighResultsBuffer};
    }
    ReadResult single(int32_t r, QByteArrayView key) {
        // Both readers start from the same stale contents. Where a read is meant to leave the
        // buffers alone, the stale values must then appear in both results, and a buffer wrongly
        // cleared or filled shows as a difference.
        fill("STALE", 7);
        history.accessMonthHistory(MonthHistory::kRead, r, key);
        return resultOf(r);
    }
    ReadResult walked(MonthHistoryPass& pass, int32_t r) {
        fill("STALE", 7);
        // The pass takes no buffers of its own from the caller; its result is picked up from
        // `history`, just like that of a single call.
        pass.read(r);
        return resultOf(r);
    }
};

TEST_F(MonthPassTest, ReadsWhatTheSingleCallsReadByteForByte) {
    // The torn sizes lie on either side of half a record, 320 bytes. The weighing size 149 * 120 +
    // 50 ends 50 bytes into record 150, so the last side record is cut in the middle.
    struct Case {
        const char* what;
        qsizetype tornBytes;  // of a record after the last whole one
        int nominalRecords;   // -1: no file
        qsizetype weighBytes; // -1: no file
        bool weighIsFolder;
        const char* key;
    } cases[] = {
        {"a torn last record that counts, short and missing side files", 400, 100, -1, false, "2403"},
        {"a torn last record that does not count", 200, -1, 149 * 120 + 50, false, "2403"},
        {"whole records, side files complete", 0, kRecords, kRecords * 120, false, "2403"},
        {"a side file that cannot be opened", 400, kRecords, -1, true, "2403"},
        {"a bad month key", 0, kRecords, kRecords * 120, false, "24a3"},
    };
    for (const Case& c : cases) {
        // Each case needs an empty root, or side files and folders from the previous case would
        // hide the missing ones.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        writeMonth(c.tornBytes, c.nominalRecords, c.weighBytes);
        if (c.weighIsFolder) {
            ASSERT_TRUE(QDir().mkpath(root.map(MonthHistory::weighSidePath("2403"))));
        }

        // Opened first, so that it meets the side files missing.
        MonthHistoryPass pass = history.openPass(c.key);
        // The start value -5 is neither a possible count nor the error value, so a count that
        // leaves its argument alone cannot be mistaken for a result.
        int32_t walkedCount = -5, singleCount = -5;
        pass.count(walkedCount);
        history.accessMonthHistory(MonthHistory::kCount, singleCount, c.key);
        EXPECT_EQ(walkedCount, singleCount) << c.what;

        // Backwards and forwards across the blocks, beyond both ends, and jumps.
        std::vector<int32_t> order;
        // Starts at 153 and ends at -1, so it covers numbers past the end as well as the refused
        // numbers 0 and -1.
        for (int32_t r = kRecords + 3; r >= -1; --r) order.push_back(r);
        for (int32_t r = 1; r <= kRecords + 3; ++r) order.push_back(r);
        // The jumps include both neighbours at 64 and 128, and come back after going past the end
        // and to 0, so a refused or empty read must not disturb the ones that follow.
        for (int32_t r : {77, 3, 140, 64, 65, 1, 151, 128, 129, 0, 150}) order.push_back(r);
        for (int32_t r : order) {
            const ReadResult expected = single(r, c.key);
            EXPECT_EQ(walked(pass, r), expected) << c.what << ", record " << r;
        }
    }
}

// By the time the count returns, all three files exist, side files included. Record 1 is then past
// the end, and the pass follows the rule for single reads: number and buffers stay as they were.
TEST_F(MonthPassTest, APassOverAMissingMonthMakesItsFilesAsACallWould) {
    MonthHistoryPass pass = history.openPass("2512");
    int32_t n = -5;
    pass.count(n);
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(exists(MonthHistory::historyPath("2512")));
    EXPECT_TRUE(exists(MonthHistory::nominalSidePath("2512")));
    EXPECT_TRUE(exists(MonthHistory::weighSidePath("2512")));
    fill("KEEP", 3);
    const LineRecord kept = history.lineBuffer;
    int32_t r = 1;
    pass.read(r);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(history.lineBuffer, kept);
}

}  // namespace
}  // namespace qv
