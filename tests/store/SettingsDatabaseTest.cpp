/*
 * Exercises the numbered QV settings files, which hold 20-byte records counted from 1. One call,
 * accessSettingsFile, does the work by mode: 0 returns the record count, 1 reads, 2 writes and 3
 * deletes, with the record carried in settingsBuffer. The record argument is passed by reference
 * because mode 0 returns its count there. The tests run in a temporary root and often look at the
 * raw file bytes as well, so an error shared by the database's reading and writing still shows.
 */
#include "platform/FileError.h"
#include "platform/Values.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "store/RecordFile.h"
#include "store/SettingsDatabase.h"
#include "tests/support/TempRoot.h"

namespace qv {
namespace {

class SettingsDatabaseTest : public test::TempRoot {
protected:
    // Reads the bytes on disk without going through db, so that no default fill or padding can
    // hide what was stored.
    QByteArray file(int n) const { return bytesOf(QString::fromLatin1(SettingsDatabase::systemPath(n))); }
    void put(int n, const QByteArray& b) const { writeBytes(QString::fromLatin1(SettingsDatabase::systemPath(n)), b); }
    SettingsDatabase db{root};
};

TEST_F(SettingsDatabaseTest, FreshFilesTakeTheirDefaultSizeOfBlanks) {
    // Pairs of file number and default size in bytes. Files with size 0 are still created, but
    // empty; 66 gives 44000 / 20 = 2200 records.
    const std::pair<int, int> sizes[] = {{11, 3200}, {15, 200},  {22, 3200}, {23, 4000}, {24, 3200}, {33, 3200},
                                         {44, 2000}, {55, 3200}, {56, 4000}, {66, 44000}, {70, 18480}, {77, 3200},
                                         {80, 0},    {86, 16000}, {87, 3600}, {88, 2560}, {93, 440},  {95, 20},
                                         {96, 0},    {99, 3200},  {0, 0},     {5, 0}};
    for (auto [n, bytes] : sizes) {
        // Starts at a value no file can give, so a call that left the count alone would fail.
        int16_t count = -1;
        db.accessSettingsFile(0, count, int16_t(n));
        EXPECT_EQ(count, bytes / 20) << "QV" << n;
        const QByteArray b = file(n);
        EXPECT_EQ(b.size(), bytes) << "QV" << n;
        EXPECT_EQ(b, QByteArray(bytes, ' ')) << "QV" << n;
    }
    EXPECT_TRUE(exists("C:\\KVRSEXE\\QVDAT\\QV05.DAT"));
}

TEST_F(SettingsDatabaseTest, WriteThenReadAndParse) {
    // The file does not exist yet: this write first fills it to its 100 default records, which is
    // why the size below is 2000 and not 10 * 20.
    db.writeText(44, 10, "0.05");
    EXPECT_EQ(db.readText(44, 10), QByteArray("0.05                "));
    EXPECT_DOUBLE_EQ(db.readValue(44, 10, 5), 0.05);
    EXPECT_DOUBLE_EQ(db.readValue(44, 11, 5), 0.0);  // blank reads 0
    EXPECT_EQ(file(44).size(), 2000);
}

TEST_F(SettingsDatabaseTest, WriteIntoMissingFileKeepsTheCallersRecord) {
    // QV80 has no default records, so writing record 41 alone makes the file 820 bytes: 800
    // blanks, then the record.
    db.settingsBuffer = fitField("9", 20);
    int16_t rec = 41;
    db.accessSettingsFile(2, rec, 80);
    const QByteArray b = file(80);
    ASSERT_EQ(b.size(), 41 * 20);
    EXPECT_EQ(b.mid(40 * 20), fitField("9", 20));
    EXPECT_EQ(b.left(40 * 20), QByteArray(800, ' '));

    // The default fill of a new QV44 happens before the write and keeps the buffer.
    db.settingsBuffer = fitField("3", 20);
    rec = 2;
    db.accessSettingsFile(2, rec, 44);
    EXPECT_EQ(file(44).size(), 2000);
    EXPECT_EQ(db.readText(44, 2), fitField("3", 20));
}

TEST_F(SettingsDatabaseTest, WriteBeyondTheEndExtendsTheFile) {
    int16_t n = 0;
    db.accessSettingsFile(0, n, 55);
    ASSERT_EQ(n, 160);
    // The file ends at record 160, so record 161 is a gap that must be filled with blanks.
    db.writeText(55, 162, "004000");
    db.accessSettingsFile(0, n, 55);
    EXPECT_EQ(n, 162);
    EXPECT_EQ(db.readText(55, 161), QByteArray(20, ' '));
    EXPECT_DOUBLE_EQ(db.readValue(55, 162, 6), 4000);
}

TEST_F(SettingsDatabaseTest, RecordCountRoundsHalvesToEven) {
    // 30 / 20 = 1.5 and 50 / 20 = 2.5 both give 2, and 3.5 gives 4. Rounding halves up would give
    // 3 for 50 bytes.
    const std::pair<int, int> cases[] = {{30, 2}, {50, 2}, {70, 4}};
    for (auto [bytes, count] : cases) {
        put(44, QByteArray(bytes, 'x'));
        int16_t n = 0;
        db.accessSettingsFile(0, n, 44);
        EXPECT_EQ(n, count) << bytes << " bytes";
    }
}

TEST_F(SettingsDatabaseTest, BadReadsLeaveABlankBufferNotThePreviousRecord) {
    db.writeText(44, 5, "120");
    ASSERT_DOUBLE_EQ(db.readValue(44, 5, 3), 120);
    for (int16_t rec : {int16_t(0), int16_t(-3)}) {
        // Refilled on each pass, so that a read which left the buffer alone would show 777.
        db.settingsBuffer = fitField("777", 20);
        db.accessSettingsFile(1, rec, 44);
        EXPECT_EQ(db.settingsBuffer, QByteArray(20, ' ')) << rec;
    }
    // Beyond the end of a non-empty file.
    EXPECT_EQ(db.readText(44, 500), QByteArray(20, ' '));
    // A write of record 0 does nothing.
    db.settingsBuffer = fitField("1", 20);
    int16_t zero = 0;
    db.accessSettingsFile(2, zero, 44);
    EXPECT_EQ(file(44).size(), 2000);
}

TEST_F(SettingsDatabaseTest, FileNumbersOutsideTheRangeAreRefused) {
    // The accepted numbers run from 0 to 99; both ends are opened in the default size test.
    int16_t rec = 1;
    for (int16_t n : {int16_t(-1), int16_t(100), int16_t(32767)})
        EXPECT_THROW(db.accessSettingsFile(1, rec, n), FileError) << n;
}

TEST_F(SettingsDatabaseTest, DeleteRemovesTheFileAndOtherModesOnlyCreate) {
    int16_t rec = 0;
    // Mode 7 has no action of its own but still creates the file with its 440 default bytes, which
    // gives the delete something to remove.
    db.accessSettingsFile(7, rec, 93);
    EXPECT_EQ(file(93).size(), 440);
    db.accessSettingsFile(3, rec, 93);
    EXPECT_FALSE(exists("C:\\KVRSEXE\\QVDAT\\QV93.DAT"));
    db.accessSettingsFile(0, rec, 96);
    EXPECT_EQ(rec, 0);
    EXPECT_TRUE(exists("C:\\KVRSEXE\\QVDAT\\QV96.DAT"));
}

TEST_F(SettingsDatabaseTest, ExistingFileWithOtherCaseIsUsed) {
    QDir(dir.path()).mkpath("kvrsexe/qvdat");
    QFile f(dir.path() + "/kvrsexe/qvdat/qv44.dat");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(fitField("2", 20));
    // Closed before the database reads it, so that the record has left the write buffer.
    f.close();
    EXPECT_DOUBLE_EQ(db.readValue(44, 1, 1), 2);
    EXPECT_EQ(QFileInfo(f).size(), 20);  // one record: not refilled
}

TEST_F(SettingsDatabaseTest, MissingFolderIsAFileError) {
    // A file where the folder should be.
    QFile f(dir.path() + "/KVRSEXE");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    int16_t rec = 1;
    EXPECT_THROW(db.accessSettingsFile(1, rec, 44), FileError);
}

// readRecords must agree with reading record by record, even at a ragged end. Seven records plus
// 11 bytes are 151 bytes, which round to 8 records; plus 4 bytes they are 144, which round to 7.
// In both cases readRecords returns 8 entries, as (144 + 19) / 20 = 8, and the eighth must match
// what readText gives.
TEST_F(SettingsDatabaseTest, AWholeFileReadGivesWhatEachRecordReadGives) {
    QByteArray records;
    for (int r = 1; r <= 7; ++r) records += fitField("REC " + QByteArray::number(r) + " 12.5", 20);
    struct Case {
        const char* what;
        QByteArray bytes;  // null: no file
    } cases[] = {
        {"whole records", records},
        {"a short last record that counts", records + "0042.7     "},
        {"a short last record that does not count", records + "0042"},
        {"no file: filled with its default records", QByteArray()},
    };
    for (const Case& c : cases) {
        // Removes the file of the case before; otherwise the last case would find one and not get
        // the 200 default records.
        QFile::remove(root.map(QString::fromLatin1(SettingsDatabase::systemPath(56))));
        if (!c.bytes.isNull()) put(56, c.bytes);
        const std::vector<QByteArray> all = db.readRecords(56);
        EXPECT_EQ(all.size(), c.bytes.isNull() ? 200u : size_t((c.bytes.size() + 19) / 20)) << c.what;
        // Goes two records past the end, where a single read must give blanks.
        for (int16_t r = 1; r <= int16_t(all.size()) + 2; ++r) {
            const QByteArray one = db.readText(56, r);
            EXPECT_EQ(size_t(r) <= all.size() ? all[size_t(r - 1)] : QByteArray(20, ' '), one) << c.what << " " << r;
        }
    }
    EXPECT_THROW(db.readRecords(100), FileError);
}

}  // namespace
}  // namespace qv
