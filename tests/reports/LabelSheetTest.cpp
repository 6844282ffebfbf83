/*
 * Lays labels out with labelSheet and ppkkkk and checks where their words end up. Printed labels
 * go to a PDF in a temporary directory, which is read back as words with positions. With a null
 * printer, each label's drawing goes to a callback instead. Each layout starts from gridLayout(),
 * and codeLabel() puts the record number into the label's text, so a word found on a page tells
 * which record stands there.
 */
#include "platform/printing/Printer.h"
#include "reports/LabelSheet.h"
#include "tests/platform/PdfReadBack.h"

#include <QTemporaryDir>
#include <map>
#include <gtest/gtest.h>

namespace qv {
namespace {

// Positions count 20 units to the point, so this tolerance is one point.
constexpr double kPoint = 20;

// Every entry not set here is zero from the initialiser. Four labels in each of three rows make 12
// to a page, the number the page checks below divide by.
LabelLayoutValues gridLayout() {
    LabelLayoutValues e{};
    e[1] = 100, e[2] = 100;    // code
    e[21] = 2800, e[22] = 3000; // pitches
    e[23] = 9;
    e[24] = 4, e[25] = 3;       // 4 per row, 3 rows
    return e;
}

LabelContent codeLabel(int32_t r) {
    LabelContent l;
    l.record = r;
    l.header[0] = QStringLiteral("R%1").arg(r);
    return l;
}

// Labels in rows and columns, a new page when the rows are full, none blank
// at the end; the multi-selection keeps its picking order.
TEST(LabelSheet, RowsColumnsAndPages) {
    struct Case {
        int labels;
        int pages;
    };
    // 12 labels fill one page exactly and must not open a second; 13 spill a single label onto
    // page 2; 25 make two full pages and one label.
    for (const Case& c : {Case{13, 2}, Case{12, 1}, Case{25, 3}}) {
        QTemporaryDir dir;
        Printer p({QString(), dir.path()}, PaperSetup{}, "labels");
        ASSERT_TRUE(p.begin());
        std::vector<int32_t> records;
        for (int r = 1; r <= c.labels; ++r) records.push_back(r);
        EXPECT_EQ(labelSheet(&p, gridLayout(), records, codeLabel, 0, true), c.labels);
        // Read without a call to endDoc() here, unlike the tests that call ppkkkk directly: the
        // document has to be complete when labelSheet returns.
        const test::PdfReadBack pdf(p.outputFile());
        EXPECT_EQ(pdf.pages, c.pages) << c.labels;
        for (int r = 1; r <= c.labels; ++r) {
            // Both are counted from zero. Label 7 has slot 6, so column 2 and row 1: x = 300 + 2 *
            // 2800 + 100 = 6000 and y = 300 + 3000 + 100 = 3400. Label 13 is back in slot 0, on
            // page 2.
            const int onPage = (r - 1) / 12, slot = (r - 1) % 12;
            const auto* w = pdf.find(QStringLiteral("R%1").arg(r), onPage + 1);
            ASSERT_NE(w, nullptr) << r;
            EXPECT_NEAR(w->x, 300 + (slot % 4) * 2800 + 100, kPoint) << r;
            EXPECT_NEAR(w->y, 300 + (slot / 4) * 3000 + 100, kPoint) << r;
        }
    }
}

TEST(LabelSheet, PreviewStopsAtTheFirstPageAndSelectionKeepsItsOrder) {
    std::vector<int32_t> records(13);
    for (int r = 0; r < 13; ++r) records[size_t(r)] = r + 1;
    std::vector<int32_t> shown;
    // The callback turns "R7" back into 7 by dropping the first letter. Of the 13 records only the
    // 12 of the first page may be drawn and counted.
    EXPECT_EQ(labelSheet(nullptr, gridLayout(), records, codeLabel, 0, false,
                         [&](const LabelDrawing& d) { shown.push_back(d.texts.empty() ? 0 : d.texts.front().text.mid(1).toInt()); }),
              12);
    shown.clear();
    // Deliberately out of order: sorting the records would give 12, 30, 45.
    labelSheet(nullptr, gridLayout(), {30, 12, 45}, codeLabel, 0, false,
               [&](const LabelDrawing& d) { shown.push_back(d.texts.empty() ? 0 : d.texts.front().text.mid(1).toInt()); });
    EXPECT_EQ(shown, (std::vector<int32_t>{30, 12, 45}));
}

// The amounts of a column stand on their decimal points on paper, in the
// label's proportional font: read back from the PDF, within 0.1 pt. Lines
// with the same decimals end where their points put them; lines with other
// decimals have their point one digit field in from the column's edge.
TEST(LabelSheet, AmountsStandOnTheirDecimalPointOnPaper) {
    constexpr double kTolerance = 2;  // 0.1 pt
    constexpr double kColumn = 2000, kSecond = 4500;
    LabelLayoutValues e = gridLayout();
    // The code's X, the first line's Y, the X of both amount columns, the line spacing and the
    // font size, which must match the setFontSize(7) used for measuring below.
    e[15] = 200, e[16] = 1000, e[17] = kColumn, e[42] = kSecond, e[20] = 250, e[23] = 7;
    LabelContent l = codeLabel(1);
    // Mixed numbers of decimals, so right-aligned text would not bring the points together. The
    // second column has one decimal throughout, so there equal points also mean equal right edges.
    const double firsts[] = {1.5, 12.25, 123.125, 1234.5, 12345.5};
    const double seconds[] = {1.5, 12.5, 123.5, 1234.5, 7.5};
    for (size_t i = 0; i < 5; ++i) {
        l.lines[i] = LabelContent::Line{};
        l.lines[i].code = QStringLiteral("C%1").arg(i + 1);
        l.lines[i].amount = firsts[i];
        l.lines[i].secondAmount = seconds[i];
    }
    QTemporaryDir dir;
    Printer p({QString(), dir.path()}, PaperSetup{}, "label");
    ASSERT_TRUE(p.begin());
    ppkkkk(p, e, l, 0, 0, 0);
    p.setFontSize(7);
    const double fourDigits = p.textWidth(QStringLiteral("0000"));
    // If four blanks were as wide as four digits, plain padding with blanks would line the amounts
    // up too, and the checks below would pass without any real alignment.
    ASSERT_GT(std::abs(p.textWidth(QStringLiteral("    ")) - fourDigits), 20) << "blanks as wide as digits prove nothing";
    std::map<QString, double> tails;  // the width of each amount's point and decimals
    for (const char* t : {".5", ".25", ".125"}) tails[QString::fromLatin1(t)] = p.textWidth(QString::fromLatin1(t));
    ASSERT_TRUE(p.endDoc());

    const test::PdfReadBack pdf(p.outputFile());
    // 1.5 and 1234.5 stand in both columns, so the text alone is ambiguous. The columns are 2500
    // apart, so a window of 1000 to either side cannot reach the other one.
    auto word = [&](const QString& text, double nearX) -> const test::PdfWord* {
        for (const auto& w : pdf.words)
            if (w.text == text && std::abs(w.x - nearX) < 1000) return &w;
        return nullptr;
    };
    for (const double v : {1.5, 12.25, 123.125, 1234.5}) {
        const QString text = amountText(v);
        const auto w = word(text, kColumn);
        ASSERT_NE(w, nullptr) << text.toStdString();
        // The read-back gives only a word's edges, so the point is found from the right: for 12.25
        // the right edge less the width of ".25".
        const double point = w->right - tails[text.mid(text.indexOf('.'))];
        EXPECT_NEAR(point, kColumn + fourDigits, kTolerance) << text.toStdString();
    }
    const auto last = word(QStringLiteral("1234.5"), kSecond);
    ASSERT_NE(last, nullptr);
    // 1234.5 fills the four-digit field and serves as the reference; the shorter amounts must
    // share its right edge and start further right.
    for (const char* text : {"1.5", "12.5", "123.5"}) {
        const auto w = word(QString::fromLatin1(text), kSecond);
        ASSERT_NE(w, nullptr) << text;
        EXPECT_NEAR(w->right, last->right, kTolerance) << text;
        EXPECT_GT(w->x, last->x + 20) << text;  // not merely left-aligned
    }
    // Five digits before the point: from the column's edge, no digit lost.
    const auto wide = word(QStringLiteral("12345.5"), kColumn);
    ASSERT_NE(wide, nullptr);
    EXPECT_NEAR(wide->x, kColumn, kTolerance);
}

TEST(LabelSheet, RangeSettledWithinTheMonth) {
    struct Case {
        int32_t first, last, count, wantFirst, wantLast;
    };
    // A range holds at most 100 labels: 10..500 becomes 10..109. A last before the first collapses
    // to the first, a first beyond the count of 120 moves to 120, and an empty month gives 0..0.
    for (const Case& c : {Case{5, 3, 200, 5, 5}, Case{10, 500, 200, 10, 109}, Case{10, 109, 200, 10, 109},
                          Case{150, 400, 120, 120, 120}, Case{1, 5, 0, 0, 0}}) {
        int32_t f = c.first, l = c.last;
        settleLabelRange(f, l, c.count);
        EXPECT_EQ(f, c.wantFirst) << c.first << ".." << c.last;
        EXPECT_EQ(l, c.wantLast) << c.first << ".." << c.last;
    }
}

TEST(LabelSheet, LinesInTwoColumnsPackedWithoutGaps) {
    LabelLayoutValues e = gridLayout();
    // The second column starts at the sixth line and stands 3000 to the right of the first.
    e[15] = 200, e[16] = 1000, e[20] = 250, e[47] = 3000, e[48] = 6, e[5] = 0, e[6] = 800;
    LabelContent l = codeLabel(1);
    for (int i : {0, 2, 4, 5, 6}) {
        LabelContent::Line& line = l.lines[size_t(i)];
        line = LabelContent::Line();
        line.code = QStringLiteral("C%1").arg(i + 1);
        line.amount = 1;
    }
    QTemporaryDir dir;
    Printer p({QString(), dir.path()}, PaperSetup{}, "label");
    ASSERT_TRUE(p.begin());
    // The last two arguments are the label's corner, added to every position: C1 stands at 300 +
    // 200 = 500 and 300 + 1000 = 1300.
    ppkkkk(p, e, l, 0, 300, 300);
    ASSERT_TRUE(p.endDoc());
    const test::PdfReadBack pdf(p.outputFile());
    struct Case {
        const char* text;
        double x, y;
    };
    // C6 goes to the second column by its line number, although only three lines were printed
    // before it. There the rows start again at 1300, and x is 300 + 200 + 3000 = 3500.
    for (const Case& c : {Case{"C1", 500, 1300}, Case{"C3", 500, 1550}, Case{"C5", 500, 1800}, Case{"C6", 3500, 1300},
                          Case{"C7", 3500, 1550}, Case{"Price:", 800, 1100}}) {
        const auto* w = pdf.find(c.text);
        ASSERT_NE(w, nullptr) << c.text;
        EXPECT_NEAR(w->x, c.x, kPoint) << c.text;
        EXPECT_NEAR(w->y, c.y, kPoint) << c.text;
    }
}

}  // namespace
}  // namespace qv
