#include "store/MonthHistory.h"
#include "tests/platform/PdfReadBack.h"
#include "tests/reports/LabelRig.h"

#include <QFile>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

constexpr double kPoint = 20;

class LabelBrowser : public LabelRig {
protected:
    static std::vector<QString> list(const PP88C& s, int first, int last) { return column(s.Label3, first, last); }
    static std::vector<QString> numbers(int from, int to) {
        std::vector<QString> out;
        for (int n = from; from >= to ? n >= to : n <= to; from >= to ? --n : ++n) out.push_back(n > 0 ? QString::number(n) : QString());
        return out;
    }
};

// The list pages 42 records at a time, newest first.
TEST_F(LabelBrowser, ListPagesNewestFirst) {
    addLines(5);
    PP88C& s = labels();
    EXPECT_EQ(s.Label1[109].caption(), QStringLiteral("5"));  // March
    EXPECT_EQ(list(s, 0, 5), numbers(5, 0));
    EXPECT_TRUE(s.Label3[41].caption().isEmpty());
    for (int button : {3, 2, 4}) {
        s.Command1_Click(button);
        EXPECT_EQ(list(s, 0, 4), numbers(5, 1)) << button;
    }
}

TEST_F(LabelBrowser, ListPagingOverAHundredRecords) {
    addLines(100);
    PP88C& s = labels();
    EXPECT_EQ(s.Label3[0].caption(), QStringLiteral("100"));
    s.Command1_Click(3);
    EXPECT_EQ(s.Label3[0].caption(), QStringLiteral("58"));
    EXPECT_EQ(s.Label3[41].caption(), QStringLiteral("17"));
    s.Command1_Click(3);
    EXPECT_EQ(s.Label3[15].caption(), QStringLiteral("1"));
    EXPECT_TRUE(s.Label3[16].caption().isEmpty());
    s.Command1_Click(3);
    EXPECT_EQ(s.Label3[0].caption(), QStringLiteral("42"));
    s.Command1_Click(2);
    EXPECT_EQ(s.Label3[0].caption(), QStringLiteral("84"));
    EXPECT_EQ(s.Label3[41].caption(), QStringLiteral("43"));
    // The pick of the first entry after paging shows it.
    EXPECT_EQ(s.Label2[4].caption(), QStringLiteral("L84"));
}

// Picks fill the range and the record view; another year shows its months.
TEST_F(LabelBrowser, PicksFillTheRangeAndTheRecordView) {
    ingredients({{.code = "RED1", .concentration = 1, .bottle = 12}});
    addLines(30);
    addLine({.code = "OLD", .lines = {{"RED1", 2.5}}}, "2403");
    PP88C& s = labels();
    s.Label3_Click(30 - 17);  // record 17
    EXPECT_EQ(s.Text1[38].text(), QStringLiteral("17"));
    EXPECT_EQ(s.Text1[39].text(), QStringLiteral("17"));
    EXPECT_EQ(s.rangeSide, 2);
    EXPECT_TRUE(s.Command1[5].enabled());
    EXPECT_EQ(s.Label2[4].caption(), QStringLiteral("L17"));
    EXPECT_EQ(s.Label1[31].caption(), QStringLiteral("RED1"));
    EXPECT_EQ(s.Label1[32].caption(), QStringLiteral("17.0"));
    EXPECT_EQ(s.Label1[33].caption(), QStringLiteral("%"));
    EXPECT_EQ(s.Label2[9].caption(), QStringLiteral("10.0"));
    EXPECT_EQ(s.Label1[123].caption(), QStringLiteral("2026/03/14  10:30"));
    s.Label3_Click(0);  // record 30
    EXPECT_EQ(s.Text1[38].text(), QStringLiteral("17"));
    EXPECT_EQ(s.Text1[39].text(), QStringLiteral("30"));
    s.Label1_Click(91);  // 2023
    s.Label1_Click(92);  // 2024
    EXPECT_EQ(s.browseMonthKey, QByteArray("2403"));
    EXPECT_EQ(s.Label1[109].caption(), QStringLiteral("1"));
    EXPECT_EQ(s.Label3[0].caption(), QStringLiteral("1"));
    s.Label3_Click(0);
    EXPECT_EQ(s.Label2[4].caption(), QStringLiteral("OLD"));
}

// The range boxes hold to the month and to the longest batch.
TEST_F(LabelBrowser, RangeBoxChecks) {
    addLines(60);
    PP88C& s = labels();
    struct Case {
        const char* no1;
        const char* no2;
        int left;
        bool emptied;
    };
    const Case cases[] = {{"10", "5", 39, true},  {"1", "48", 39, false}, {"1", "49", 39, true}, {"13", "60", 39, false},
                          {"1", "61", 39, true},  {"61", "", 38, true},   {"x7", "9", 38, false}, {"7", "b2", 39, false}, {"7", "2b", 39, true},
                          {"", "", 38, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.no1) + ".." + c.no2);
        s.Text1[38].setText(QString::fromLatin1(c.no1));
        s.Text1[39].setText(QString::fromLatin1(c.no2));
        const QString before = s.Text1[c.left].text();
        enter(s.Text1, c.left, before);
        EXPECT_EQ(s.Text1[c.left].text().isEmpty(), c.emptied || before.isEmpty());
    }
}

// The selection list takes picks at its cursor; a click on an entry removes
// it and makes it the next to fill; CLS empties it.
TEST_F(LabelBrowser, SelectionList) {
    addLines(20);
    PP88C& s = labels();
    s.Label7_Click(0);
    for (int rec : {12, 4, 9}) s.Label3_Click(20 - rec);
    EXPECT_EQ(s.Label8[0].caption(), QStringLiteral("12"));
    EXPECT_EQ(s.Label8[1].caption(), QStringLiteral("4"));
    EXPECT_EQ(s.Label8[2].caption(), QStringLiteral("9"));
    EXPECT_EQ(s.selectionCursor, 3);
    EXPECT_EQ(s.Label7[3].backColor(), Colour(11));
    s.Label8_Click(1);
    EXPECT_TRUE(s.Label8[1].caption().isEmpty());
    EXPECT_EQ(s.selectionCursor, 1);
    s.Label3_Click(20 - 7);
    EXPECT_EQ(s.Label8[1].caption(), QStringLiteral("7"));
    s.Label7_Click(14);
    s.Label3_Click(0);
    EXPECT_EQ(s.Label8[14].caption(), QStringLiteral("20"));
    EXPECT_EQ(s.selectionCursor, 0);
    s.Command1_Click(8);
    EXPECT_EQ(s.selectionMode, 0);
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(s.Label8[i].caption().isEmpty());
}

// Missing, short and garbage line files give an empty list or a record
// view of what is there, never a crash or the record read before.
TEST_F(LabelBrowser, BadLineFiles) {
    addLines(3);
    writeBytes(QStringLiteral("C:\\LINE5\\QV2602.dat"), QByteArray(1000, '\xff'));
    PP88C& s = labels();
    s.Label3_Click(0);  // record 3 of March
    EXPECT_EQ(s.Label2[4].caption(), QStringLiteral("L3"));
    s.Label1_Click(108);  // February: garbage, 1.6 records
    EXPECT_EQ(s.Label3[0].caption(), QStringLiteral("2"));
    s.Label3_Click(0);
    EXPECT_NE(s.Label2[4].caption(), QStringLiteral("L3"));
    EXPECT_EQ(s.preview.find("L3"), nullptr);
    s.Label1_Click(107);  // January: no file
    EXPECT_TRUE(s.Label3[0].caption().isEmpty());
    EXPECT_FALSE(exists(QStringLiteral("C:\\LINE5\\QV2601.dat")));
    s.print99(9, "2603");
    EXPECT_EQ(s.Label2[4].caption(), s.text(PP88C::kRecordUnreadable) + QStringLiteral(" (9)"));
}

// ---- batches -----------------------------------------------------------

class LabelBatch : public LabelBrowser {
protected:
    LabelBatch() {
        // The code at (500, 300) of each label, one label every 1000 twips, 10 to a page.
        layout({{1, "9"}, {2, "500"}, {3, "300"}, {42, "10"}, {45, "1000"}});
    }
    // Starts a batch of first..last and runs it to its end, one record a
    // tick, the clock 1.1 s on between ticks.
    void run(PP88C& s, int first, int last) {
        start(s, first, last);
        for (int guard = 0; s.batchRunning() && guard < 200; ++guard) tick(s);
    }
    void start(PP88C& s, int first, int last) {
        s.Text1[38].setText(QString::number(first));
        s.Text1[39].setText(QString::number(last));
        s.Command1[5].setEnabled(true);
        s.Command1_Click(5);
    }
    void tick(PP88C& s) {
        s.Timer1.fire();
        clock.advance(1.1);
    }
    PdfReadBack output(const PP88C& s) { return PdfReadBack(s.lastBatchOutput()); }
};

// 1 and 48 records print; 49 are refused with nothing printed.
TEST_F(LabelBatch, OneAndFortyEightRecordsPrintFortyNineAreRefused) {
    addLines(60);
    PP88C& s = labels();
    run(s, 7, 7);
    const auto one = output(s);
    EXPECT_EQ(one.pages, 1);
    ASSERT_NE(one.find("L7"), nullptr);
    EXPECT_NEAR(one.find("L7")->y, 300, kPoint);
    EXPECT_EQ(one.words.size(), 1u);

    run(s, 1, 48);
    const auto many = output(s);
    EXPECT_EQ(many.pages, 5);  // 10 a page: 4 full pages and 8 labels
    for (int r = 1; r <= 48; ++r) {
        const auto* w = many.find(QStringLiteral("L%1").arg(r));
        ASSERT_NE(w, nullptr) << r;
        EXPECT_EQ(w->page, (r - 1) / 10 + 1) << r;
        EXPECT_NEAR(w->y, 300 + ((r - 1) % 10) * 1000, kPoint) << r;
    }
    const QString printed = s.lastBatchOutput();

    start(s, 1, 49);
    EXPECT_FALSE(s.batchRunning());
    EXPECT_EQ(alerts().lastText(), s.text(PP88C::kRangeTooLong));
    EXPECT_EQ(s.lastBatchOutput(), printed);
    EXPECT_EQ(s.Text1[39].text(), QStringLiteral("49"));
}

// A batch that fills its last page exactly ends there; the page step moves
// each new page's labels once more.
TEST_F(LabelBatch, FullLastPageEndsWithoutABlankPage) {
    addLines(5);
    layout({{42, "2"}, {48, "100"}});
    PP88C& s = labels();
    run(s, 1, 4);
    const auto back = output(s);
    EXPECT_EQ(back.pages, 2);
    EXPECT_NEAR(back.find("L2")->y, 1300, kPoint);
    EXPECT_EQ(back.find("L3")->page, 2);
    EXPECT_NEAR(back.find("L3")->y, 400, kPoint);
    EXPECT_NEAR(back.find("L4")->y, 1400, kPoint);
    run(s, 3, 5);
    const auto odd = output(s);
    EXPECT_EQ(odd.pages, 2);
    EXPECT_NEAR(odd.find("L5")->y, 400, kPoint);
    // Labels per page 0: one page.
    layout({{42, ""}});
    s.Text1[42].setText(QStringLiteral("0"));
    run(s, 1, 5);
    EXPECT_EQ(output(s).pages, 1);
    EXPECT_NEAR(output(s).find("L5")->y, 4300, kPoint);
}

// One record at least 1 s after the one before; the operator can stop a batch.
TEST_F(LabelBatch, PacedAndCancellable) {
    addLines(5);
    PP88C& s = labels();
    start(s, 1, 5);
    EXPECT_FALSE(s.Command1[5].enabled());
    EXPECT_TRUE(s.Command1[6].enabled());
    s.Timer1.fire();
    s.Timer1.fire();
    clock.advance(0.5);
    s.Timer1.fire();
    EXPECT_EQ(s.batch().printed, 1);
    clock.advance(0.6);
    s.Timer1.fire();
    EXPECT_EQ(s.batch().printed, 2);
    s.Command1_Click(6);
    EXPECT_FALSE(s.batchRunning());
    EXPECT_FALSE(s.Command1[6].enabled());
    EXPECT_EQ(alerts().lastText(), s.text(PP88C::kBatchCancelled) + QStringLiteral(" 2"));
    const auto back = output(s);
    EXPECT_NE(back.find("L2"), nullptr);
    EXPECT_EQ(back.find("L3"), nullptr);
    // Closing the screen ends a running batch with what it printed.
    start(s, 1, 3);
    tick(s);
    s.Command1_Click(0);
    EXPECT_FALSE(s.batchRunning());
    EXPECT_NE(output(s).find("L1"), nullptr);
}

// A record that cannot be read is not printed, and the batch says so.
TEST_F(LabelBatch, UnreadableRecordsAreSkippedAndNamed) {
    addLines(3);
    PP88C& s = labels();
    start(s, 1, 3);
    tick(s);
    // The month file cut short behind the batch's back.
    QFile f(root.map(QStringLiteral("C:\\LINE5\\QV2603.dat")));
    ASSERT_TRUE(f.resize(640 + 100));
    tick(s);
    tick(s);
    EXPECT_FALSE(s.batchRunning());
    EXPECT_EQ(s.batch().skipped, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(alerts().lastText(), s.text(PP88C::kRecordSkipped) + QStringLiteral(" 2, 3"));
    const auto back = output(s);
    EXPECT_EQ(back.words.size(), 1u);
    EXPECT_NE(back.find("L1"), nullptr);
}

// A pick or a layout box left while a batch prints redraws the preview
// only: the printer gets the batch's labels and nothing else.
TEST_F(LabelBatch, RedrawsDuringABatchGoToThePreviewOnly) {
    addLines(6);
    PP88C& s = labels();
    start(s, 1, 2);
    tick(s);
    s.Label3_Click(0);  // record 6
    EXPECT_NE(s.preview.find("L6"), nullptr);
    EXPECT_FALSE(s.Command1[5].enabled());
    enter(s.Text1, 1, QStringLiteral("600"));
    EXPECT_NE(s.preview.find("L6"), nullptr);
    tick(s);
    EXPECT_FALSE(s.batchRunning());
    const auto back = output(s);
    EXPECT_EQ(back.pages, 1);
    EXPECT_EQ(back.words.size(), 2u);
    EXPECT_EQ(back.find("L6"), nullptr);
    EXPECT_NEAR(back.find("L2")->y, 1300, kPoint);
}

// A month picked while a batch prints is browsed; the batch keeps to its own month.
TEST_F(LabelBatch, ABatchKeepsItsMonth) {
    addLines(3);
    addLine({.code = "FEB1"}, "2602");
    addLine({.code = "FEB2"}, "2602");
    PP88C& s = labels();
    start(s, 1, 3);
    tick(s);
    s.Label1_Click(108);
    s.Label3_Click(0);
    EXPECT_NE(s.preview.find("FEB2"), nullptr);
    tick(s);
    tick(s);
    const auto back = output(s);
    EXPECT_NE(back.find("L2"), nullptr);
    EXPECT_NE(back.find("L3"), nullptr);
    EXPECT_EQ(back.find("FEB2"), nullptr);
}

// No printer to print on: the operator is told and the batch ends.
TEST_F(LabelBatch, NoPrinterEndsTheBatch) {
    addLines(2);
    LabelScreenServices nowhere = labelServices;
    nowhere.printer = {QStringLiteral("no such printer"), QString()};
    PP88C s(wm, nowhere);
    s.show();
    run(s, 1, 2);
    EXPECT_FALSE(s.batchRunning());
    EXPECT_TRUE(alerts().lastText().startsWith(s.text(PP88C::kBatchFailed)));
}

}  // namespace
}  // namespace qv::test
