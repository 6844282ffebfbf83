/*
 * Checks the accessors of five small binary files: print jobs, handshake, test panel, bottle
 * calibration and label layout. They share one calling pattern, a mode (0 count, 1 read, 2 write,
 * 3 delete where used) with a record number counted from 1, and move the record through a public
 * member. What differs is the answer to a missing or short file: print jobs need their folder and
 * return an error code, the handshake file keeps quiet, and the calibration and layout files are
 * filled with records first. Tests compare raw bytes, because the layouts are fixed.
 */
#include "platform/Clock.h"
#include "platform/FileError.h"
#include "store/BottleCalFile.h"
#include "store/HandshakeFile.h"
#include "store/LabelLayoutFile.h"
#include "store/LogRotation.h"
#include "store/PrintJobFiles.h"
#include "store/TestPanelFile.h"
#include "tests/store/LayoutBytes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempRoot.h"

#include <QDir>
#include <QFile>

namespace qv {
namespace {

using test::le16;
using test::le32;
using test::leFloat;

// --- print-job files ---

class PrintJobTest : public test::TempRoot {
protected:
    // The accessor does not create this folder, so a test that leaves it out gets error 1.
    void makeFolder() { QDir(root.root()).mkdir(QStringLiteral("QVDATS")); }
    int16_t call(int16_t mode, int16_t& rec, int16_t file) {
        // Starts at a value that is neither success (0) nor failure (1), so a call that forgets to
        // set it is noticed.
        int16_t err = -5;
        jobs.accessPrintJobFile(mode, rec, file, err);
        return err;
    }
    int16_t count(int16_t file) {
        int16_t n = -1;
        EXPECT_EQ(call(0, n, file), 0);
        return n;
    }
    FakeClock clock{QDateTime(QDate(2026, 3, 7), QTime(14, 5, 9))};
    PrintJobFiles jobs{root, clock};
};

TEST_F(PrintJobTest, WithoutTheJobFolderEveryCallFailsAndNothingIsCreated) {
    for (int16_t mode : {0, 1, 2, 3}) {
        int16_t rec = 1;
        EXPECT_EQ(call(mode, rec, 3), 1) << mode;
    }
    EXPECT_TRUE(QDir(root.root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(PrintJobTest, AMissingJobFolderIsLoggedOnceUntilItAppears) {
    const QString missing = QStringLiteral("the print-job folder c:\\qvdats does not exist");
    test::LogCapture log;
    int16_t rec = 1;
    // The file number 1 + i % 10 runs through files 1 to 10 twice. The message belongs to the
    // folder, not to a file, so 20 failures give one log line.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(call(0, rec, int16_t(1 + i % 10)), 1);
    EXPECT_EQ(log.count(missing), 1) << log.all();
    makeFolder();
    // A call that finds the folder ends the first outage. When the folder goes away again, it is
    // logged once more, which makes the total 2.
    EXPECT_EQ(count(3), 0);
    ASSERT_TRUE(QDir(root.root()).rmdir(QStringLiteral("QVDATS")));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(call(0, rec, 3), 1);
    EXPECT_EQ(log.count(missing), 2) << log.all();
}

TEST_F(PrintJobTest, CountingTheProbeLeavesNoFile) {
    makeFolder();
    EXPECT_EQ(count(PrintJobFiles::kProbe), 0);
    EXPECT_FALSE(exists(PrintJobFiles::systemPath(11)));
}

TEST_F(PrintJobTest, AJobSlotIsStampedAndReadBack) {
    makeFolder();
    jobs.printJobBuffer.monthKey = "2603";
    jobs.printJobBuffer.lineRecordNumber(1) = 41;
    int16_t rec = 1;
    EXPECT_EQ(call(2, rec, 3), 0);
    EXPECT_EQ(rec, 1);
    const QByteArray b = bytesOf(QStringLiteral("c:\\qvdats\\no03.DAT"));
    ASSERT_EQ(b.size(), 74);
    EXPECT_EQ(b.left(8), QByteArray("2603") + le32(41));
    // The stamp holds day, hour, minute and second of the clock: the 7th at 14:05:09.
    EXPECT_EQ(b.mid(64, 8), QByteArray("07140509"));

    jobs.printJobBuffer = PrintJobRecord();
    rec = 1;
    EXPECT_EQ(call(1, rec, 3), 0);
    EXPECT_EQ(jobs.printJobBuffer.lineRecordNumber(1), 41);
    EXPECT_EQ(jobs.printJobBuffer.stamp, QByteArray("07140509"));
    // One record exists, so 2 is past the end. A bad number is not an error here: the code stays 0
    // and the cleared buffer is the only sign.
    for (int16_t bad : {0, -2, 2}) {
        jobs.printJobBuffer.monthKey = "old!";
        rec = bad;
        EXPECT_EQ(call(1, rec, 3), 0);
        EXPECT_EQ(jobs.printJobBuffer, PrintJobRecord()) << bad;
    }
    EXPECT_EQ(call(3, rec, 3), 0);
    EXPECT_FALSE(exists(QStringLiteral("c:\\qvdats\\no03.DAT")));
}

TEST_F(PrintJobTest, ReadingAnEmptySlotRemovesItsFile) {
    makeFolder();
    // An existing file of zero length holds no job; the read takes it away instead of leaving it
    // in the slot.
    writeBytes(PrintJobFiles::systemPath(4), QByteArray());
    int16_t rec = 1;
    EXPECT_EQ(call(1, rec, 4), 0);
    EXPECT_FALSE(exists(PrintJobFiles::systemPath(4)));
}

TEST_F(PrintJobTest, TheJobLogIsAppendedWhateverNumberIsGiven) {
    makeFolder();
    for (int16_t want : {1, 2, 3}) {
        // Every call asks for record 1. For the job log that number is ignored and replaced by the
        // one the record was appended as, so earlier jobs are not overwritten.
        int16_t rec = 1;
        EXPECT_EQ(call(2, rec, PrintJobFiles::kJobLog), 0);
        EXPECT_EQ(rec, want);
    }
    EXPECT_EQ(count(PrintJobFiles::kJobLog), 3);
}

TEST_F(PrintJobTest, AFullJobLogIsKeptAsOldAndTheJobIsNotLost) {
    makeFolder();
    // Holds 10000 records of 74 bytes, the full size. A count still reports them all; the next
    // write moves the file to its rotated path and starts a new log, where the job becomes record
    // 1.
    writeBytes(PrintJobFiles::systemPath(99), QByteArray(10000 * 74, 'j'));
    EXPECT_EQ(count(99), 10000);
    jobs.printJobBuffer.monthKey = "2603";
    int16_t rec = 1;
    EXPECT_EQ(call(2, rec, 99), 0);
    EXPECT_EQ(rec, 1);
    EXPECT_EQ(count(99), 1);
    EXPECT_EQ(bytesOf(PrintJobFiles::systemPath(99)).left(4), QByteArray("2603"));
    EXPECT_EQ(QFile(rotatedLogPath(root.map(PrintJobFiles::systemPath(99)))).size(), 10000 * 74);
}

TEST_F(PrintJobTest, AnOverfullJobLogIsNotDeletedByACount) {
    makeFolder();
    // One record past the full size. The count must report what it finds and leave the file where
    // it is.
    writeBytes(PrintJobFiles::systemPath(99), QByteArray(10001 * 74, 'j'));
    EXPECT_EQ(count(99), 10001);
    EXPECT_TRUE(exists(PrintJobFiles::systemPath(99)));
}

TEST_F(PrintJobTest, AFileNumberThatNamesNoFileIsAnError) {
    makeFolder();
    for (int16_t file : {-1, 100}) {
        int16_t rec = 1;
        EXPECT_EQ(call(0, rec, file), 1) << file;
    }
}

// --- handshake file ---

class HandshakeTest : public test::TempRoot {
protected:
    HandshakeFile hs{root};
};

TEST_F(HandshakeTest, AMissingRecordLeavesTheValueAndAnEmptyFile) {
    // The value set beforehand must survive, since a read that finds no record returns no code.
    // Note that the read itself creates the file, with no bytes in it.
    hs.handshakeValue = 12.0f;
    hs.accessHandshakeFile(1, HandshakeFile::kDoneRecord);
    EXPECT_EQ(hs.handshakeValue, 12.0f);
    EXPECT_TRUE(exists(HandshakeFile::systemPath()));
    EXPECT_EQ(bytesOf(HandshakeFile::systemPath()).size(), 0);
}

TEST_F(HandshakeTest, RecordsAreFloats) {
    writeBytes(HandshakeFile::systemPath(), leFloat(0) + leFloat(999.0f) + leFloat(1203.0f));
    hs.accessHandshakeFile(1, 2);
    EXPECT_EQ(hs.handshakeValue, 999.0f);
    hs.accessHandshakeFile(1, 3);
    EXPECT_EQ(hs.handshakeValue, 1203.0f);
    // Records 0 and 4 lie outside the three stored ones, so both reads keep the 1203 of the read
    // before.
    hs.accessHandshakeFile(1, 0);
    hs.accessHandshakeFile(1, 4);
    EXPECT_EQ(hs.handshakeValue, 1203.0f);
    hs.handshakeValue = 0;
    hs.accessHandshakeFile(2, 2);
    EXPECT_EQ(bytesOf(HandshakeFile::systemPath()).mid(4, 4), leFloat(0));
    hs.accessHandshakeFile(3, 0);
    EXPECT_FALSE(exists(HandshakeFile::systemPath()));
}

TEST_F(HandshakeTest, FailingStepsAreSkippedQuietly) {
    QDir().mkpath(root.map(HandshakeFile::systemPath()));  // cannot be opened as a file
    hs.handshakeValue = 5;
    EXPECT_NO_THROW(hs.accessHandshakeFile(1, 2));
    EXPECT_NO_THROW(hs.accessHandshakeFile(2, 2));
    // Neither call reports its failure, so the caller sees just the old value and cannot tell it
    // from a fresh one.
    EXPECT_EQ(hs.handshakeValue, 5.0f);
}

// --- test panel file ---

class TestPanelTest : public test::TempRoot {
protected:
    TestPanelFile panel{root};
};

TEST_F(TestPanelTest, PagesAreMovedAsRawBytes) {
    QByteArray page(364, '\0');
    // The page is 91 floats of 4 bytes, 364 in all, and element i holds i / 4. The testValue of
    // 22.5 checked below is therefore the last one, 90 / 4.
    for (int i = 0; i < 91; ++i) page.replace(4 * i, 4, leFloat(float(i) / 4));
    panel.testPanelBuffer = TestPanelRecord(page);
    // Writing record 3 of a missing file fills records 1 and 2 with zero bytes, so a count gives 3
    // at once.
    int16_t rec = 3;
    panel.accessTestPanelBlock(2, rec);
    const QByteArray file = bytesOf(TestPanelFile::systemPath());
    ASSERT_EQ(file.size(), 3 * 364);
    EXPECT_EQ(file.mid(2 * 364), page);
    EXPECT_EQ(file.left(2 * 364), QByteArray(2 * 364, '\0'));
    int16_t n = 0;
    panel.accessTestPanelBlock(0, n);
    EXPECT_EQ(n, 3);
    panel.testPanelBuffer = TestPanelRecord();
    panel.accessTestPanelBlock(1, rec);
    EXPECT_EQ(panel.testPanelBuffer.bytes, page);
    EXPECT_EQ(panel.testPanelBuffer.testValue(), 22.5f);
    for (int16_t bad : {0, 4}) {
        panel.testPanelBuffer = TestPanelRecord(page);
        rec = bad;
        panel.accessTestPanelBlock(1, rec);
        EXPECT_EQ(panel.testPanelBuffer.bytes, QByteArray(364, '\0')) << bad;
    }
}

// --- per-bottle calibration file ---

class BottleCalTest : public test::TempRoot {
protected:
    BottleCalFile cal{root};
};

TEST_F(BottleCalTest, AMissingFileGetsTheDefaultsOfEveryBottle) {
    int16_t rec = 5;
    // Any record number would do: the read finds no file and first writes 190 default records of
    // 10 bytes, then reads record 5 from them.
    cal.accessBottleCalFile(1, rec);
    EXPECT_EQ(cal.bottleCalBuffer.calibrationSeconds, 10);
    EXPECT_EQ(cal.bottleCalBuffer.calibrationGrams, 58.0f);
    QByteArray expected;
    for (int i = 0; i < 190; ++i) expected += QByteArray::fromHex("0A000000684220202020");
    EXPECT_EQ(bytesOf(BottleCalFile::systemPath()), expected);
}

TEST_F(BottleCalTest, AWriteIntoAnEmptyFileKeepsTheCallersRecord) {
    cal.bottleCalBuffer = {25, 61.5f, "    "};
    int16_t rec = 7;
    cal.accessBottleCalFile(2, rec);
    const QByteArray b = bytesOf(BottleCalFile::systemPath());
    ASSERT_EQ(b.size(), 1900);
    // Record 7 starts at byte (7 - 1) * 10 = 60. The defaults at byte 50 show that the file was
    // filled first, and that the filling did not overwrite the values waiting in the caller's
    // buffer.
    EXPECT_EQ(b.mid(60, 10), le16(25) + leFloat(61.5f) + "    ");
    EXPECT_EQ(b.mid(50, 10), QByteArray::fromHex("0A000000684220202020"));
    int16_t n = 0;
    cal.accessBottleCalFile(0, n);
    EXPECT_EQ(n, 190);
    // Records skipped over read as 0 s and 0 g, which the loader replaces by its defaults.
    rec = 193;
    cal.accessBottleCalFile(2, rec);
    // Record 193 starts at byte 1920, so these 20 bytes are the skipped records 191 and 192.
    EXPECT_EQ(bytesOf(BottleCalFile::systemPath()).mid(1900, 20), QByteArray(20, '\0'));
}

TEST_F(BottleCalTest, ReadsOutsideTheFileGiveABlankRecord) {
    for (int16_t bad : {0, -1, 191}) {
        // The buffer starts with the defaults, because a read that left them there would look like
        // a valid calibration. Number 191 is one past the 190 records.
        cal.bottleCalBuffer = BottleCalRecord::factoryDefault();
        int16_t rec = bad;
        cal.accessBottleCalFile(1, rec);
        EXPECT_EQ(cal.bottleCalBuffer, BottleCalRecord()) << bad;
    }
}

// --- label layout file ---

class LabelLayoutTest : public test::TempRoot {
protected:
    const QString path = QStringLiteral("c:\\kvrsexe\\data\\pp88.dat");
    LabelLayoutFile layouts{root};
    // The record number is passed by value here and handed back, so for mode 0 the return value is
    // the count.
    int16_t access(int16_t mode, int16_t recNo, const QByteArray& name = "pp88.dat") {
        layouts.accessLabelLayoutFile(mode, recNo, name);
        return recNo;
    }
};

TEST_F(LabelLayoutTest, AShortFileIsFilledUpTo12FromTheBuffer) {
    const QByteArray three(3 * 120, '\x07');
    writeBytes(path, three);
    layouts.labelLayout.setElement(1, 300);
    const QByteArray buffer = layouts.labelLayout.bytes;
    // The order matters: the missing records 4 to 12 are written from the buffer as it stands
    // before the read, and only then is record 2 read into it.
    access(1, 2);
    const QByteArray b = bytesOf(path);
    ASSERT_EQ(b.size(), 12 * 120);
    EXPECT_EQ(b.left(360), three);
    for (int n = 3; n < 12; ++n) EXPECT_EQ(b.mid(n * 120, 120), buffer) << n + 1;
    EXPECT_EQ(layouts.labelLayout.bytes, QByteArray(120, '\x07'));
}

TEST_F(LabelLayoutTest, AFileOfSixRecordsIsNotFilled) {
    writeBytes(path, QByteArray(6 * 120, '\x01'));
    layouts.labelLayout.setElement(5, -20);
    // Writing record 8 extends the file from 6 to 8 records and no further. The upper-case name
    // reaches the same file.
    access(2, 8, "PP88.DAT");
    const QByteArray b = bytesOf(path);
    ASSERT_EQ(b.size(), 8 * 120);
    // Elements are two bytes wide, so element 5 is (5 - 1) * 2 = 8 bytes into record 8, which
    // starts at byte 7 * 120 = 840.
    EXPECT_EQ(b.mid(7 * 120 + 8, 2), le16(-20));
}

TEST_F(LabelLayoutTest, ACountGivesTheRecordsFoundBeforeTheFilling) {
    struct Case {
        int records;  // -1: no file
        int16_t count;
        qsizetype sizeAfter;
    } cases[] = {{-1, 0, 12}, {0, 0, 12}, {3, 3, 12}, {5, 5, 12}, {6, 6, 6}, {9, 9, 9}};
    // The border lies between 5 and 6 records: up to 5 the file is filled to 12, from 6 on it
    // stays as it is. The caller still gets the number from before the filling, such as 3 for a
    // file that now holds 12.
    for (auto c : cases) {
        QFile::remove(root.map(path));
        if (c.records >= 0) writeBytes(path, QByteArray(c.records * 120, '\x02'));
        EXPECT_EQ(access(0, 1), c.count) << c.records;
        EXPECT_EQ(bytesOf(path).size(), c.sizeAfter * 120) << c.records;
    }
}

TEST_F(LabelLayoutTest, NothingHappensForRecordZeroAndOtherNamesAreRefused) {
    // Record 0 ends the call before the filling, even for a count. The same count with record 1
    // would create a file of 12 records.
    EXPECT_EQ(access(0, 0), 0);
    access(1, 0);
    EXPECT_FALSE(exists(path));
    // An unknown name, an empty one and a known one with a path around it all throw, unlike record
    // 0, which is passed over quietly.
    for (const char* name : {"..\\qv44.dat", "other.dat", "pp88.dat\\x", ""})
        EXPECT_THROW(access(1, 1, name), FileError) << name;
}

}  // namespace
}  // namespace qv
