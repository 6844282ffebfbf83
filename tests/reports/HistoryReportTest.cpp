#include "platform/TextCodec.h"
#include "platform/printing/Printer.h"
#include "reports/HistoryReport.h"
#include "tests/platform/PdfReadBack.h"
#include "tests/reports/HistoryRig.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

constexpr double kPoint = 20;
constexpr double kMargin = 360;

LineRecord recordWith(int lines, const QByteArray& code = "CODE") {
    LineRecord r;
    r.code = code;
    for (int j = 0; j < lines; ++j) {
        r.ingredientCodes[size_t(j)] = "I" + QByteArray::number(j + 1);
        r.amounts[size_t(j)] = formatPicture(0.5 * (j + 1), "0000.00000");
        r.kinds[j] = j % 2 ? 'A' : 'D';
    }
    r.year = "2026", r.month = "03", r.day = "14", r.hour = "10", r.minute = "30";
    return r;
}

// Every ingredient line in its own line of the block, none skipped; the date
// after the last one, on a line of its own also after the fifteenth; short
// blocks while both sides end by line 7.
TEST(HistoryReportBlock, LinesDateAndSize) {
    const LineRecord full = recordWith(15), six = recordWith(6, "SIX"), seven = recordWith(7), none = recordWith(0, "NONE");
    auto block = reportBlock(&full, &six);
    ASSERT_EQ(block.size(), 17u);
    for (int j = 1; j <= 15; ++j) EXPECT_EQ(block[size_t(j)].left(12).trimmed(), "I" + QByteArray::number(j)) << j;
    EXPECT_EQ(block[7].mid(12, 10).trimmed(), "3.5000");
    EXPECT_EQ(block[7].mid(22, 1), "D");
    EXPECT_EQ(block[16].left(17), "2026-03-14  10:30");
    EXPECT_EQ(block[0].mid(38, 3), "SIX");
    EXPECT_EQ(block[7].mid(38, 17), "2026-03-14  10:30");
    for (const QByteArray& l : block) EXPECT_EQ(l.size(), 78);

    EXPECT_EQ(reportBlock(&six, &six).size(), 8u);
    EXPECT_EQ(reportBlock(&seven, nullptr).size(), 16u);
    block = reportBlock(&none, nullptr);
    EXPECT_EQ(block.size(), 8u);
    EXPECT_EQ(block[1].left(10), "2026-03-14");

    // Garbage amounts are not dispensed lines; a huge one keeps its digits up to the kind.
    LineRecord garbage = recordWith(3);
    garbage.amounts[0] = "xx!?......";
    garbage.amounts[1] = "nan       ";
    garbage.amounts[2] = "9999999999";
    block = reportBlock(&garbage, nullptr);
    EXPECT_EQ(block[1].left(22), "I3          9999999999");
    EXPECT_EQ(block[2].left(10), "2026-03-14");

    LineRecord longCode = recordWith(1);
    longCode.ingredientCodes[0] = "ABCDEFGHIJKLMNOP";
    EXPECT_EQ(reportBlock(&longCode, nullptr)[1].left(22), "ABCDEFGHIJKL0.5000    ");
}

class HistoryReport : public HistoryRig {
protected:
    void addRecords(int n, int lines) {
        for (int i = 1; i <= n; ++i) {
            Recipe r{.code = "A" + QByteArray::number(i)};
            for (int j = 1; j <= lines; ++j)
                r.lines.push_back({.code = "L" + QByteArray::number(i) + "-" + QByteArray::number(j), .amount = j * 0.25});
            add(r);
        }
    }
    std::vector<ReportPair> pairs(int32_t& first, int32_t& last, std::vector<int32_t> batch = {0},
                                  std::vector<QByteArray> keys = {}) {
        return historyReportPairs(writer, first, last, 2026, 3, batch, keys);
    }
};

TEST_F(HistoryReport, RangeAndBatchPairs) {
    addRecords(120, 0);
    struct Case {
        int32_t first, last;
        size_t pairs;
        int32_t firstAfter, lastAfter;
    };
    for (const Case& c : {Case{1, 100, 24, 49, 48}, Case{5, 3, 1, 7, 5}, Case{119, 500, 1, 121, 119},
                          Case{121, 130, 0, -999, 130}, Case{0, 4, 0, -999, 4}, Case{-7, 4, 0, -999, 4},
                          Case{117, 119, 2, 121, 119}}) {
        int32_t f = c.first, l = c.last;
        const auto p = pairs(f, l);
        EXPECT_EQ(p.size(), c.pairs) << c.first << ".." << c.last;
        EXPECT_EQ(f, c.firstAfter) << c.first << ".." << c.last;
        EXPECT_EQ(l, c.lastAfter) << c.first << ".." << c.last;
        if (c.first == 117) {
            EXPECT_EQ(p[1][1].record, 0);  // the odd one alone
        }
    }
    int32_t f = 0, l = 0;
    const auto batch = pairs(f, l, {3, 7, 0, 9, 0, 0, 0, 4}, {"", "2603", "", "2602", "", "", "", "2603"});
    ASSERT_EQ(batch.size(), 2u);  // the pair of two empty entries ends it
    EXPECT_EQ(batch[0][0].record, 7);
    EXPECT_EQ(batch[0][1].record, 0);
    EXPECT_EQ(batch[1][0].monthKey, "2602");
    f = 1, l = 5;
    EXPECT_TRUE(historyReportPairs(writer, f, l, 2026, 13, {0}, {}).empty());
    EXPECT_EQ(f, -999);
}

// Records of 15 lines, two a block, over as many pages as they need: every
// line printed, each block whole on one page, the texts where the columns
// put them.
TEST_F(HistoryReport, FifteenLineRecordsOverSeveralPages) {
    addRecords(24, 15);
    int32_t first = 1, last = 24;
    const auto p = pairs(first, last);
    Printer printer({QString(), pdfDir.path()}, PaperSetup{}, "report");
    ASSERT_TRUE(printer.begin());
    printer.setFontName(QString::fromLatin1(kReportFont));
    printer.setFontSize(8);
    const double advance = printer.textWidth(QString(38, QLatin1Char('0'))) / 38, line = printer.textHeight();
    printer.setFontSize(4);
    const double separator = printer.textHeight();
    EXPECT_TRUE(printHistoryReport(printer, writer, p, 3, QStringLiteral("unreadable"), tables.recordText).empty());  // 3 points print at 8

    const PdfReadBack pdf(printer.outputFile());
    const double blockHeight = separator + 17 * line;
    const int perPage = int((pdf.heightTwips - 2 * kMargin) / blockHeight);
    ASSERT_GE(perPage, 1);
    EXPECT_EQ(pdf.pages, (12 + perPage - 1) / perPage);
    EXPECT_GE(pdf.pages, 2);
    EXPECT_NEAR(pdf.widthTwips, 210 / 25.4 * 1440, kPoint);
    for (int r = 1; r <= 24; ++r) {
        const int block = (r - 1) / 2, page = block / perPage + 1;
        const double top = kMargin + (block % perPage) * blockHeight + separator;
        const double x = kMargin + (r % 2 ? 0 : 38 * advance);
        struct Case {
            QString text;
            double x, y;
        };
        const Case cases[] = {{QStringLiteral("A%1").arg(r), x, top},
                              {QStringLiteral("L%1-1").arg(r), x, top + line},
                              {QStringLiteral("L%1-7").arg(r), x, top + 7 * line},
                              {QStringLiteral("L%1-15").arg(r), x, top + 15 * line},
                              {QStringLiteral("3.7500"), x + 12 * advance, top + 15 * line}};
        for (const Case& c : cases) {
            const PdfWord* w = nullptr;
            for (const auto& word : pdf.words)
                if (word.text == c.text && word.page == page && std::abs(word.y - c.y) < kPoint && std::abs(word.x - c.x) < kPoint)
                    w = &word;
            EXPECT_NE(w, nullptr) << c.text.toStdString() << " on page " << page << " at " << c.x << ", " << c.y;
        }
    }
    // The date of a fifteen-line record on the line below its last ingredient.
    int dates = 0;
    for (const auto& w : pdf.words)
        if (w.text == "2026-03-14") {
            ++dates;
            EXPECT_NEAR(std::fmod(w.y - kMargin - separator + 1e-6, blockHeight), 16 * line, kPoint);
        }
    EXPECT_EQ(dates, 24);
}

// Record text in the code page of the records, on paper as on screen: a
// Windows-1252 code with the euro sign and S with caron, a GBK code (longer
// than the amount's column, printed whole on its own line) and ingredient
// code with GBK configured; the amount after a GBK code stays in its column.
TEST_F(HistoryReport, CodesPrintInTheRecordsCodePage) {
    struct Case {
        const char* codePage;
        QByteArray code, ingredient;
        const char *codeText, *ingredientText;
    };
    const Case cases[] = {
        {"windows-1252", "\x80" "5-\x8A\x9A", "\x8A" "1", "€5-Šš", "Š1"},
        {"GBK", "\xBA\xEC\xC9\xAB\xC5\xE4\xB7\xBD\xBA\xEC\xC9\xAB\xC5\xE4", "\xBA\xEC" "1", "红色配方红色配", "红1"},
    };
    for (const Case& c : cases) {
        tables.recordText = TextCodec(c.codePage);
        add({.code = c.code, .lines = {{.code = c.ingredient, .amount = 2.5}}});
        int32_t first = monthRecordCount(writer, kMonth), last = first;
        const auto p = pairs(first, last);
        Printer printer({QString(), pdfDir.path()}, PaperSetup{}, QStringLiteral("report %1").arg(c.codePage));
        ASSERT_TRUE(printer.begin());
        printer.setFontName(QString::fromLatin1(kReportFont));
        printer.setFontSize(8);
        const double advance = printer.textWidth(QString(38, QLatin1Char('0'))) / 38;
        EXPECT_TRUE(printHistoryReport(printer, writer, p, 8, QStringLiteral("unreadable"), tables.recordText).empty());
        const PdfReadBack pdf(printer.outputFile());
        const PdfWord* code = pdf.find(QString::fromUtf8(c.codeText));
        const PdfWord* ingredient = pdf.find(QString::fromUtf8(c.ingredientText));
        const PdfWord* amount = pdf.find(QStringLiteral("2.5000"));
        ASSERT_NE(code, nullptr) << c.codePage;
        ASSERT_NE(ingredient, nullptr) << c.codePage;
        ASSERT_NE(amount, nullptr) << c.codePage;
        EXPECT_NEAR(code->x, kMargin, kPoint) << c.codePage;
        EXPECT_NEAR(ingredient->x, kMargin, kPoint) << c.codePage;
        EXPECT_NEAR(amount->x, kMargin + 12 * advance, kPoint / 4) << c.codePage;
        EXPECT_NEAR(amount->y, ingredient->y, kPoint) << c.codePage;
    }
}

// From the browser: the range shown or the batch; an empty range and
// records that cannot be read are told, not printed from stale buffers.
TEST_F(HistoryReport, FromTheBrowser) {
    addRecords(3, 2);
    pp88& s = browser();
    s.Text2[43].setText("7");
    s.Text2[44].setText("9");
    wm.recordedAlerts().clear();
    s.Command1_Click(9);
    EXPECT_TRUE(pdfFiles().empty());
    EXPECT_TRUE(alerts().lastText().contains("not printed")) << alerts().lastText().toStdString();

    // A batch of record 3 and of a record the month does not hold.
    s.reportBatchCount = 2;
    s.reportBatchRecords[1] = 3;
    s.reportBatchMonthKeys[1] = "2603";
    s.reportBatchRecords[2] = 99;
    s.reportBatchMonthKeys[2] = "2603";
    s.Command1[9].setEnabled(true);
    s.Command1_Click(9);
    ASSERT_EQ(pdfFiles().size(), 1u);
    const PdfReadBack pdf(pdfFiles()[0]);
    EXPECT_NE(pdf.find("A3"), nullptr);
    EXPECT_NE(pdf.find("L3-2"), nullptr);
    EXPECT_NE(pdf.find("99"), nullptr);
    EXPECT_NE(pdf.find("unreadable"), nullptr);
    EXPECT_TRUE(alerts().lastText().contains("99/2603")) << alerts().lastText().toStdString();
}

}  // namespace
}  // namespace qv::test
