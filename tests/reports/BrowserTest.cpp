/*
 * Drives the history browser form through its click handlers and checks captions, colours, files
 * and printed reports. The rig first writes records into the month files, then browser() opens the
 * form, which lists the month newest first in 60 rows; row r of the first page holds record count
 * - r. Clicks on rows pick or select records, and the numbered buttons page, print, delete or add.
 * The first tests check on its own the colour rule that the list applies to its codes. Questions
 * are answered by queueing the answer before the click that asks.
 */
#include "tests/reports/HistoryRig.h"

#include "reports/AccuracyColour.h"

#include <QFile>
#include <gtest/gtest.h>

namespace qv {
namespace {

using test::Line;
using test::Recipe;

// ---- the colour rule --------------------------------------------------------

TEST(AccuracyColour, BoundariesOfTheRule) {
    // In the rows, a and n are the actual and nominal amounts, t and d the target and dispensed
    // grams. Within 2 % of nominal the line gets 7; beyond that the grams decide, 14 when they
    // differ by at most 0.02 and 12 otherwise. A line with a zero amount on either side gets no
    // colour. In binary 1.02 - 1.00 comes out slightly above 0.02 and must still count as within.
    struct Case {
        double a, n, t, d;
        std::optional<int> colour;
    } cases[] = {
        {1.03, 1.00, 10.00, 9.95, 12},        // 3 % and 0.05 g off
        {1.03, 1.00, 10.00, 9.99, 14},        // 3 % off, 0.01 g
        {1.03, 1.00, 10.00, 9.98, 14},        // exactly 0.02 g is within
        {1.03, 1.00, 10.00, 9.979, 12},       // just beyond 0.02 g
        {1.02, 1.00, 10.00, 9.00, 7},         // exactly 2 % is within
        {0.98, 1.00, 10.00, 9.00, 7},         // 2 % below, within
        {1.0201, 1.00, 10.00, 9.00, 12},      // just beyond 2 %
        {1.03, 0.00, 10.00, 9.00, std::nullopt},  // no nominal amount: no part
        {0.00, 1.00, 10.00, 9.00, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lineAccuracyColour(c.a, c.n, c.t, c.d), c.colour) << c.a << " " << c.n << " " << c.t << " " << c.d;
}

TEST(AccuracyColour, ARecordTakesItsWorstLine) {
    LineRecord line;
    NominalAmountsRecord nominal;
    WeighResultsRecord weighed;
    EXPECT_EQ(recordAccuracyColour(line, nominal, weighed), 7);  // no line takes part
    // Fills line i in the form the records keep it: the amount as text, the weighings in
    // hundredths of a gram, so 5 g is stored as 500.
    auto set = [&](int i, double a, float n, float t, float d) {
        line.amounts[size_t(i)] = formatPicture(a, "0000.00000");
        nominal.amounts[size_t(i)] = n;
        weighed.targetGramsX100[size_t(i)] = t * 100;
        weighed.dispensedGramsX100[size_t(i)] = d * 100;
    };
    set(0, 1.0, 1.0f, 5, 5);
    set(1, 1.03, 1.0f, 5, 4.99f);
    EXPECT_EQ(recordAccuracyColour(line, nominal, weighed), 14);
    set(2, 1.05, 1.0f, 5, 4.5f);
    EXPECT_EQ(recordAccuracyColour(line, nominal, weighed), 12);
}

// ---- the list -----------------------------------------------------------------

class Browser : public test::HistoryRig {};

TEST_F(Browser, OpensOnThisMonthNewestFirst) {
    // The records must exist before the form opens, as it reads the month then.
    addCodes(25);
    pp88& s = browser();
    // The key is the year and month in two digits each: March 2026.
    EXPECT_EQ(s.browserMonthKey, "2603");
    EXPECT_EQ(s.Label1[46].caption(), QStringLiteral("2603"));
    EXPECT_EQ(s.Label1[25].caption(), QStringLiteral("25"));
    EXPECT_EQ(s.Label14[2].caption(), QStringLiteral("25"));
    EXPECT_EQ(s.Label7[0].caption(), QStringLiteral("25"));
    EXPECT_EQ(s.Label8[0].caption(), QStringLiteral("R25"));
    EXPECT_EQ(s.Label7[24].caption(), QStringLiteral("1"));
    // 25 records fill rows 0 to 24; the rows after them stay blank.
    EXPECT_TRUE(s.Label7[25].caption().isEmpty());
    EXPECT_TRUE(s.Label8[59].caption().isEmpty());
    // Row 0 is picked: its record in the panel.
    EXPECT_EQ(s.shownRecord, 25);
    EXPECT_EQ(s.layoutNumber, 1);
    EXPECT_EQ(s.Label10[0].backColor(), rgb(255, 0, 0));
    EXPECT_EQ(s.Timer1.interval(), 1);
    // Both paging buttons leave a month of fewer than 60 records as it is.
    for (int b : {0, 1}) {
        s.Command1_Click(b);
        EXPECT_EQ(s.Label7[0].caption(), QStringLiteral("25"));
        EXPECT_EQ(s.Label7[24].caption(), QStringLiteral("1"));
    }
}

TEST_F(Browser, PagesOfAMonthOf130Records) {
    addCodes(130);
    pp88& s = browser();
    auto page = [&] { return std::pair(s.Label7[0].caption(), s.Label7[59].caption()); };
    EXPECT_EQ(page(), std::pair(QStringLiteral("130"), QStringLiteral("71")));
    // A page step is 60 records. Going older the top moves from 130 to 70, and then to 60 instead
    // of 10, so that the last page is still full.
    s.Command1_Click(1);
    EXPECT_EQ(page(), std::pair(QStringLiteral("70"), QStringLiteral("11")));
    s.Command1_Click(1);
    EXPECT_EQ(page(), std::pair(QStringLiteral("60"), QStringLiteral("1")));
    s.Command1_Click(1);
    EXPECT_EQ(page(), std::pair(QStringLiteral("60"), QStringLiteral("1")));
    // Going newer the top moves from 60 to 120, and then stops at the newest record, 130.
    s.Command1_Click(0);
    EXPECT_EQ(page(), std::pair(QStringLiteral("120"), QStringLiteral("61")));
    s.Command1_Click(0);
    s.Command1_Click(0);
    EXPECT_EQ(page(), std::pair(QStringLiteral("130"), QStringLiteral("71")));
    // Next row: from row 59 it turns to the older page.
    s.Label7_Click(59);
    s.Command1_Click(11);
    EXPECT_EQ(page(), std::pair(QStringLiteral("70"), QStringLiteral("11")));
}

TEST_F(Browser, APageTopTypedBeyondTheMonthShowsOnlyItsRecords) {
    addCodes(5);
    pp88& s = browser();
    // The typed tops are one beyond the month, one too large for 32 bits, a negative one and no
    // number at all.
    for (const char* typed : {"999", "99999999999999", "-3", "abc"}) {
        s.Text1[0].setText(QString::fromLatin1(typed));
        s.PRINTSS(1);
        const int32_t top = s.Label7[0].caption().toInt();
        // A blank first row reads as 0 and passes; the limit is only that no record beyond the
        // fifth is listed.
        EXPECT_LE(top, 5) << typed;
        for (int r = 0; r < 60; ++r) {
            if (s.Label7[r].caption().isEmpty()) continue;
            // Number and code must belong to the same record, so a row cannot keep the code of an
            // earlier page.
            EXPECT_EQ(s.Label8[r].caption(), QStringLiteral("R") + s.Label7[r].caption()) << typed;
        }
    }
}

TEST_F(Browser, CodesAreColouredByAccuracy) {
    add({.code = "GOOD", .lines = {{"D1", 1.00, 1.00f, 10, 10}}});
    add({.code = "YELLOW", .lines = {{"D1", 1.03, 1.00f, 10, 9.99f}}});
    add({.code = "RED", .lines = {{"D1", 1.03, 1.00f, 10, 9.95f}}});
    // With a nominal amount of 0 the line takes no part, so the code keeps colour 7 although the
    // weighing is far off.
    add({.code = "NONOMINAL", .lines = {{"D1", 1.50, 0.00f, 10, 5}}});
    pp88& s = browser();
    EXPECT_EQ(column(s.Label8, 0, 3), (std::vector<QString>{"NONOMINAL", "RED", "YELLOW", "GOOD"}));
    EXPECT_EQ(s.Label8[0].foreColor(), Colour(7));
    EXPECT_EQ(s.Label8[1].foreColor(), Colour(12));
    EXPECT_EQ(s.Label8[2].foreColor(), Colour(14));
    EXPECT_EQ(s.Label8[3].foreColor(), Colour(7));
}

TEST_F(Browser, ARowWhoseReadFailsShowsAsUnreadable) {
    add({.code = "FIRST"});
    add({.code = "SECOND"});
    // The weighings side file cannot be opened: every read of the month fails.
    const QString c = root.map(MonthHistory::weighSidePath("2603"));
    ASSERT_TRUE(QFile::remove(c));
    // A directory under the file's own name makes opening it as a file fail.
    ASSERT_TRUE(QDir().mkpath(c));
    pp88& s = browser();
    // The record number stays in its row, so a failed read does not look like an empty one.
    EXPECT_EQ(s.Label7[0].caption(), QStringLiteral("2"));
    EXPECT_EQ(s.Label8[0].caption(), QStringLiteral("unreadable"));
    EXPECT_EQ(s.Label8[1].caption(), QStringLiteral("unreadable"));
    EXPECT_EQ(s.Label1[1].caption(), QStringLiteral("unreadable"));
    EXPECT_TRUE(s.Label3[0].caption().isEmpty());
}

TEST_F(Browser, BadMonthsShowWhatTheyHoldWithoutEndingTheProgram) {
    // A month without files.
    {
        pp88& s = browser();
        EXPECT_EQ(s.Label1[25].caption(), QStringLiteral("0"));
        EXPECT_TRUE(s.Label7[0].caption().isEmpty());
        EXPECT_TRUE(s.Label1[1].caption().isEmpty());
        // Closed here so that browser() below opens the form afresh on the damaged files.
        s.unload();
    }
    // A truncated last record, side files shorter than the history, garbage numbers.
    add({.code = "ONE", .lines = {{"D1", 1.0, 1.0f, 5, 5, 3}}});
    add({.code = "TWO", .lines = {{"D1", 1.0, 1.0f, 5, 5, 3}}});
    add({.code = "THREE", .lines = {{"D1", 1.0, 1.0f, 5, 5, 3}}});
    const QString a = MonthHistory::historyPath("2603"), b = MonthHistory::nominalSidePath("2603"),
                  c = MonthHistory::weighSidePath("2603");
    QByteArray bytes = bytesOf(a);
    // The replacements are as long as what they replace, which keeps the later fields and records
    // in place.
    bytes.replace(360, 10, "xx.yy*1e99");     // record 1, amount of line 1
    bytes.replace(573, 5, "abcde");           // fabric weight
    // A record is 640 bytes. The 1680 left are 2.625 records, and the list must still show three.
    bytes.truncate(2 * 640 + 400);            // record 3 cut short
    writeBytes(a, bytes);
    writeBytes(b, bytesOf(b).left(60));       // only record 1's nominal amounts
    QByteArray weigh = bytesOf(c).left(120);
    // The length is given because the bytes start with zeros, which would otherwise end the string
    // at once.
    weigh.replace(0, 4, QByteArray("\x00\x00\xc0\x7f", 4));  // NaN target
    writeBytes(c, weigh);
    pp88& s = browser();
    EXPECT_EQ(column(s.Label8, 0, 2), (std::vector<QString>{"THREE", "TWO", "ONE"}));
    // Picks each damaged record in turn, so that each goes through the panel and not just the
    // list.
    for (int r = 0; r < 3; ++r) {
        s.Label7_Click(r);
        s.Label1_Click(50);
        s.Label1_Click(50);
    }
    s.Label1_Click(58);
    finish(s);
    s.Label1_Click(59);
    finish(s);
    // There is nothing more to compare: the test passes by getting here without a crash or an
    // uncaught exception.
    SUCCEED();
}

// ---- selection tools --------------------------------------------------------

TEST_F(Browser, RangePresetFromThePickedRow) {
    addCodes(30);
    pp88& s = browser();
    // A preset of 48 ends at the picked record 30 and would start at -17; the start is held at 1.
    s.Label11_Click(0);  // 48
    EXPECT_EQ(s.Text2[43].text(), QStringLiteral("1"));
    EXPECT_EQ(s.Text2[44].text(), QStringLiteral("30"));
    s.Label7_Click(10);  // record 20
    // Four records ending at 20 are 17 to 20.
    s.Label11_Click(7);  // 4
    EXPECT_EQ(s.Text2[43].text(), QStringLiteral("17"));
    EXPECT_EQ(s.Text2[44].text(), QStringLiteral("20"));
    EXPECT_TRUE(s.Command1[6].enabled());
    // No record in the row: nothing set.
    s.Label7_Click(45);
    // Emptied first, so that a preset that did write would be noticed.
    s.Text2[43].setText(QString());
    s.Label11_Click(0);
    EXPECT_TRUE(s.Text2[43].text().isEmpty());
}

TEST_F(Browser, MultiSelectionTogglesAndHoldsAtMost100) {
    addCodes(130);
    pp88& s = browser();
    s.Label8_Click(3);
    s.Label8_Click(5);
    EXPECT_EQ(s.Label1[51].caption(), QStringLiteral("2"));
    EXPECT_EQ(s.Label8[3].backColor(), Colour(9));
    s.Label8_Click(3);
    EXPECT_EQ(s.Label1[51].caption(), QStringLiteral("1"));
    EXPECT_EQ(s.Label8[3].backColor(), Colour(0));
    // Slots count from 1. Row 3 was record 127 and row 5 record 125; taking out 127 moves 125 up
    // into its slot.
    EXPECT_EQ(s.multiSelection[1], 125);
    s.Label8_Click(5);
    // Offers 120 records, 130 down to 11. The first page gives 60 and the second the 40 from 70 to
    // 31, after which further clicks add nothing.
    for (int page = 0; page < 2; ++page) {
        for (int r = 0; r < 60; ++r) s.Label8_Click(r);
        s.Command1_Click(1);
    }
    EXPECT_EQ(s.Label1[51].caption(), QStringLiteral("100"));
    EXPECT_EQ(s.multiSelection[100], 31);
    // This takes the count to 99, which makes room for record 1 below.
    s.Label8_Click(0);  // page 60..1: record 60 already in, toggled off
    s.Label8_Click(59);  // record 1
    EXPECT_EQ(s.Label1[51].caption(), QStringLiteral("100"));
    // A month click empties the selection.
    s.Label13_Click(2);
    EXPECT_EQ(s.Label1[51].caption(), QStringLiteral("0"));
}

TEST_F(Browser, ReportBatchHolds24AndIsPrinted) {
    addCodes(40);
    pp88& s = browser();
    // One try more than the batch can hold; the 25th must change nothing.
    for (int i = 0; i < 25; ++i) {
        if (s.Label1[56].caption().isEmpty()) s.Label7_Click(i);
        s.Command1_Click(10);
    }
    EXPECT_EQ(s.reportBatchCount, 24);
    EXPECT_EQ(s.Label1[57].caption(), QStringLiteral("24"));
    s.Text2[48].setText(QStringLiteral("99"));
    s.Text2[43].setText(QStringLiteral("-5"));
    s.Text2[44].setText(QStringLiteral("99999"));
    s.Command1_Click(9);
    ASSERT_EQ(hooks.reports.size(), 1u);
    EXPECT_EQ(hooks.reports[0].first, -5);  // the report settles the range
    EXPECT_EQ(hooks.reports[0].last, 99999);
    // Slot 0 holds the count and the records follow from slot 1, the first one added being record
    // 40.
    EXPECT_EQ(hooks.reports[0].batchRecords[0], 24);
    EXPECT_EQ(hooks.reports[0].batchRecords[1], 40);
    EXPECT_EQ(hooks.reports[0].batchMonthKeys[1], "2603");
    EXPECT_EQ(hooks.reports[0].fontSize, 99.0);
    EXPECT_EQ(pdfFiles().size(), 1);  // the batch, whatever the range holds
    EXPECT_EQ(s.reportBatchCount, 0);
    EXPECT_FALSE(s.Command1[10].enabled());
    s.Label7_Click(0);
    // The handler is called directly, past the disabled button, so it has to refuse by itself.
    s.Command1_Click(10);
    EXPECT_EQ(s.reportBatchCount, 0);
}

// ---- writing ----------------------------------------------------------------

TEST_F(Browser, KillAsksFirst) {
    addCodes(3);
    pp88& s = browser();
    // The alert is answered while the click is being handled, so the answer must be waiting
    // beforehand.
    wm.recordedAlerts().answerNext(AlertAnswer::No);
    s.Command1_Click(5);
    // The question names the month that would be emptied.
    EXPECT_TRUE(alerts().lastText().contains(QStringLiteral("2603")));
    EXPECT_EQ(s.Label1[25].caption(), QStringLiteral("3"));
    // From the statistics: the emptied month's list, no longer read as bottles.
    s.Label1_Click(58);
    finish(s);
    wm.recordedAlerts().answerNext(AlertAnswer::Yes);
    s.Command1_Click(5);
    EXPECT_EQ(s.listMode, 0);
    EXPECT_EQ(s.Label1[25].caption(), QStringLiteral("0"));
    // The side file is emptied along with the history; left full, its old weighings would line up
    // with new records.
    EXPECT_TRUE(bytesOf(MonthHistory::historyPath("2603")).isEmpty());
    EXPECT_TRUE(bytesOf(MonthHistory::weighSidePath("2603")).isEmpty());
    EXPECT_TRUE(s.Label7[0].caption().isEmpty());
}

TEST_F(Browser, TestRecordOnlyWhenConfirmedMarkedAndWithZeroWeighings) {
    // The weighings are not zero on purpose: left over in a buffer, they would show up in the test
    // record.
    add({.code = "REAL", .lines = {{"D1", 1.0, 1.0f, 5, 4.9f, 17}}});
    pp88& s = browser();  // the real record is read into the browser's buffers
    wm.recordedAlerts().answerNext(AlertAnswer::No);
    s.Command1_Click(3);
    EXPECT_EQ(s.Label1[25].caption(), QStringLiteral("1"));
    wm.recordedAlerts().answerNext(AlertAnswer::Yes);
    // Set just before the click, so that the hour and minute read back below can only come from
    // this clock.
    clock.set(QDateTime(QDate(2026, 3, 14), QTime(11, 42)));
    s.Command1_Click(3);
    EXPECT_EQ(s.Label1[25].caption(), QStringLiteral("2"));
    EXPECT_EQ(s.Label8[0].caption(), QStringLiteral("TEST NAME-1"));
    // A record is addressed by its number in the month, counted from 1; the read fills the
    // writer's three buffers, which are checked below.
    int32_t rec = 2;
    writer.accessMonthHistory(MonthHistory::kRead, rec, "2603");
    const LineRecord& l = writer.lineBuffer;
    EXPECT_EQ(l.material.trimmed(), "KIND-1");
    EXPECT_EQ(l.ingredientCodes[0].trimmed(), "K- 101");
    EXPECT_EQ(l.amounts[0], "0001.00100");
    EXPECT_EQ(l.amounts[14], "0001.01500");
    // One character for each of the 15 lines: nine in per cent, then six in grams; the kinds below
    // change at the same line.
    EXPECT_EQ(l.units, "%%%%%%%%%gggggg");
    EXPECT_EQ(l.kinds, "DDDDDDDDDAAAAAA");
    EXPECT_EQ(l.bottles[0], 0);
    EXPECT_EQ(l.price.trimmed(), "0.00");
    EXPECT_EQ(l.technician, "98765432100123456789");
    EXPECT_EQ(l.hour, "11");
    EXPECT_EQ(l.minute, "42");
    EXPECT_FLOAT_EQ(writer.nominalAmountsBuffer.amounts[0], 1.00111f);
    // Compared with a fresh record, so any figure carried over from the real one fails.
    EXPECT_EQ(writer.weighResultsBuffer, WeighResultsRecord());
}

TEST_F(Browser, EndHidesAShownPreviewFirst) {
    pp88& s = browser();
    // Stands in for an open preview. The first click only puts it away; the second closes the
    // form.
    s.previewShown = 1;
    s.Command1_Click(4);
    EXPECT_TRUE(s.isLoaded());
    s.Command1_Click(4);
    EXPECT_FALSE(s.isLoaded());
}

}  // namespace
}  // namespace qv
