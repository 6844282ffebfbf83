/*
 * Pins the byte layout of the store's fixed-size records and the paths of its files. The record
 * tests build the expected bytes by hand and compare them with what a record writes or holds.
 * Where the same bytes are also read back through fromBytes, a field that moved in both the writer
 * and the reader would still fail, because the expected bytes don't come from either. The last
 * test compares systemPath results with literal names.
 */
#include "platform/Clock.h"
#include "store/AnomalyLog.h"
#include "store/BalanceLogs.h"
#include "store/BottleCalFile.h"
#include "store/BottleFile.h"
#include "store/DailyEventLog.h"
#include "store/HandshakeFile.h"
#include "store/IngredientDatabase.h"
#include "store/LabelLayoutFile.h"
#include "store/MessageFiles.h"
#include "store/MinuteMap.h"
#include "store/PrintJobFiles.h"
#include "store/TestPanelFile.h"
#include "tests/store/LayoutBytes.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::le16;
using test::le32;
using test::leFloat;
using test::place;
using test::text;

// Widths in order: code 12, bottle 2, kind, balance and valve 1 each, target 4, shots 2, two
// deviations of 4, stamp 12, then three floats. That puts the target at 12 + 2 + 3 = 17 and the
// stamp at 31. The floats sit at odd offsets, so a struct with natural alignment could not be
// copied out as it stands.
TEST(RecordLayout, AnomalyRecordIs59BytesAtTheFieldOffsets) {
    AnomalyRecord a;
    a.ingredientCode = "RED 3B";
    a.bottle = 17;
    a.kind = "D";
    a.balance = "2";
    a.valve = "5";
    a.target = 1.25f;
    a.shots = 14;
    a.deviationGrams = -0.05f;
    a.deviationPercent = -4.0f;
    a.stamp = "07  23:05:09";
    a.startReading = 100.5f;
    a.balanceReading = 101.7f;

    // Starting from blanks means that the bytes after the last float, 55 to 58, must come out as
    // spaces. The float at 43 is not set above and must be written as 0.
    QByteArray expected(59, ' ');
    place(expected, 0, text("RED 3B", 12));
    place(expected, 12, le16(17));
    place(expected, 14, "D25");
    place(expected, 17, leFloat(1.25f));
    place(expected, 21, le16(14));
    place(expected, 23, leFloat(-0.05f));
    place(expected, 27, leFloat(-4.0f));
    place(expected, 31, "07  23:05:09");
    place(expected, 43, leFloat(0.0f));
    place(expected, 47, leFloat(100.5f));
    place(expected, 51, leFloat(101.7f));

    EXPECT_EQ(a.toBytes(), expected);
    const AnomalyRecord back = AnomalyRecord::fromBytes(expected);
    EXPECT_EQ(back.toBytes(), expected);
    // Text read back keeps its padding to the full field width, so it does not equal the short
    // code that was stored.
    EXPECT_EQ(back.ingredientCode, text("RED 3B", 12));
    EXPECT_EQ(back.bottle, 17);
    EXPECT_EQ(back.shots, 14);
    EXPECT_EQ(back.deviationPercent, -4.0f);
    EXPECT_EQ(back.balanceReading, 101.7f);
}

TEST(RecordLayout, DailyEventRecordIs56Bytes) {
    DailyEventRecord d;
    d.lineCount = 7;
    d.time = "0830";
    d.recipeCode = "R-2026-0001";
    d.technician = "SMITH";
    QByteArray expected = le16(7) + "0830" + text("R-2026-0001", 30) + text("SMITH", 20);
    // 2 + 4 + 30 + 20. Checked first, so that a wrongly built expectation stops the test before
    // the record is blamed.
    ASSERT_EQ(expected.size(), 56);
    EXPECT_EQ(d.toBytes(), expected);
    const DailyEventRecord back = DailyEventRecord::fromBytes(expected);
    EXPECT_EQ(back.toBytes(), expected);
    EXPECT_EQ(back.lineCount, 7);
    EXPECT_EQ(back.technician, text("SMITH", 20));
}

// A 4-byte key, 15 numbers of 4 bytes, an 8-byte stamp and 2 blanks make 74. The value 70000 does
// not fit in 16 bits, so it proves the numbers use all four bytes. Line numbers count from 1; 0
// and 16 throw.
TEST(RecordLayout, PrintJobRecordIs74Bytes) {
    PrintJobRecord p;
    p.monthKey = "2603";
    p.lineRecordNumber(1) = 120;
    p.lineRecordNumber(15) = 70000;
    p.stamp = "14090000";
    QByteArray expected = QByteArray("2603") + le32(120);
    for (int i = 2; i <= 14; ++i) expected += le32(0);
    expected += le32(70000) + "14090000" + "  ";
    ASSERT_EQ(expected.size(), 74);
    EXPECT_EQ(p.toBytes(), expected);
    EXPECT_EQ(PrintJobRecord::fromBytes(expected), p);
    EXPECT_THROW(p.lineRecordNumber(0), std::out_of_range);
    EXPECT_THROW(p.lineRecordNumber(16), std::out_of_range);
}

TEST(RecordLayout, BottleCalDefaultRecordBytes) {
    // Written as raw hex, so this check does not depend on the byte order used by the le16 and
    // leFloat helpers.
    const QByteArray expected = QByteArray::fromHex("0A000000684220202020");
    EXPECT_EQ(BottleCalRecord::factoryDefault().toBytes(), expected);
    const BottleCalRecord r = BottleCalRecord::fromBytes(le16(35) + leFloat(80.5f) + "ab  ");
    EXPECT_EQ(r.calibrationSeconds, 35);
    EXPECT_EQ(r.calibrationGrams, 80.5f);
    EXPECT_EQ(r.spare, QByteArray("ab  "));
}

TEST(RecordLayout, MessageLineIs80TextBytesAndALanguageNumber) {
    MessageLine m;
    m.text = "Start";
    m.storedLanguage = 3;
    const QByteArray expected = text("Start", 80) + le16(3);
    EXPECT_EQ(m.toBytes(), expected);
    const MessageLine back = MessageLine::fromBytes(expected);
    EXPECT_EQ(back.text, text("Start", 80));
    EXPECT_EQ(back.storedLanguage, 3);
}

// Elements count from 1. Label element n is a 16-bit number at (n - 1) * 2, so element 60 is at
// 118. The panel has dispensed floats from 0, results from 180 and the test value at 360;
// dispensed value 45 is at 44 * 4 = 176.
TEST(RecordLayout, LabelLayoutAndTestPanelElements) {
    LabelLayoutRecord l;
    l.setElement(1, 1440);
    l.setElement(60, -5);
    QByteArray expected(120, '\0');
    place(expected, 0, le16(1440));
    place(expected, 118, le16(-5));
    EXPECT_EQ(l.bytes, expected);
    EXPECT_EQ(LabelLayoutRecord(expected).element(60), -5);
    EXPECT_THROW(l.element(61), std::out_of_range);

    TestPanelRecord t;
    t.setDispensedValue(1, 0.5f);
    t.setDispensedValue(45, 1.5f);
    t.setResultValue(1, 2.5f);
    t.setTestValue(0.02f);
    QByteArray panel(364, '\0');
    place(panel, 0, leFloat(0.5f));
    place(panel, 176, leFloat(1.5f));
    place(panel, 180, leFloat(2.5f));
    place(panel, 360, leFloat(0.02f));
    EXPECT_EQ(t.bytes, panel);
    EXPECT_THROW(t.resultValue(46), std::out_of_range);
}

// Balance numbers, print job numbers, months and days take two digits, but message file numbers
// are not padded. The dated files carry the day as their extension, so 9 March 2026 gives
// NY202603.09.
TEST(RecordLayout, FileNamesAreTheSystemsOwn) {
    // Sibling programs and the other screens find these files by these names.
    DateParts day;
    day.year = 2026;
    day.month = 3;
    day.day = 9;
    const struct {
        QString got;
        const char* want;
    } cases[] = {
        {AnomalyLog::systemPath(2026), "c:\\kvrsexe\\dat\\D2026.dat"},
        {DailyEventLog::systemPath(day), "C:\\qvdate\\NY202603.09"},
        {MinuteMap::systemPath(day), "C:\\qvdate\\YR202603.09"},
        {BalanceLogs::systemPath(0), "C:\\KVRSEXE\\PLC\\TWTW00.DAT"},
        {BalanceLogs::systemPath(12), "C:\\KVRSEXE\\PLC\\TWTW12.DAT"},
        {PrintJobFiles::systemPath(3), "c:\\qvdats\\no03.DAT"},
        {PrintJobFiles::systemPath(99), "c:\\qvdats\\no99.DAT"},
        {MessageFiles::systemPath(2), "c:\\kvrsexe\\lgpp\\txccm2.qv"},
        {MessageFiles::systemPath(12), "c:\\kvrsexe\\lgpp\\txccm12.qv"},
        {IngredientDatabase::systemPath(), "c:\\kvrsexe\\data\\kvrs50.80"},
        {BottleFile::systemPath(), "c:\\kvrsexe\\data\\TXD20.DAT"},
        {HandshakeFile::systemPath(), "C:\\KVRSEXE\\QVDAT\\W120.DAT"},
        {TestPanelFile::systemPath(), "C:\\KVRSEXE\\QVDAT\\W4545.DAT"},
        {BottleCalFile::systemPath(), "C:\\KVRSEXE\\QVDAT\\W190.DAT"},
    };
    // QString equality is case-sensitive, so the mixed upper and lower case of the paths is pinned
    // too.
    for (const auto& c : cases) EXPECT_EQ(c.got, QString::fromLatin1(c.want));
}

}  // namespace
}  // namespace qv
