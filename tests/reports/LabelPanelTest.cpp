#include "platform/forms/FormView.h"
#include "platform/forms/KeyCodes.h"
#include "store/SettingsRecordMap.h"
#include "tests/platform/OperatorInput.h"
#include "tests/platform/PdfReadBack.h"
#include "tests/reports/HistoryRig.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

constexpr double kPoint = 20;

// A text expected on a page at (x, y) twips; x 0 = anywhere on the line.
struct Placed {
    const char* text;
    int page;
    double x, y;
};
void expectPlaced(const PdfReadBack& pdf, std::initializer_list<Placed> texts) {
    for (const Placed& c : texts) {
        const auto* w = pdf.find(QString::fromLatin1(c.text), c.page);
        ASSERT_NE(w, nullptr) << c.text;
        if (c.x > 0) {
            EXPECT_NEAR(w->x, c.x, kPoint) << c.text;
        }
        EXPECT_NEAR(w->y, c.y, kPoint) << c.text;
    }
}

class LabelPanel : public HistoryRig {
protected:
    // Records R1..Rn, each with one dispensed line.
    void addLabels(int n) {
        for (int i = 1; i <= n; ++i) add({.code = "R" + QByteArray::number(i), .lines = {{.code = "RED1", .amount = 1.5 * i}}});
    }
    LabelLayoutRecord storedLayout(int n) {
        int16_t rec = int16_t(n);
        store.labelLayout.accessLabelLayoutFile(1, rec, LabelLayoutFile::kFileName);
        return store.labelLayout.labelLayout;
    }
    void storeLayout(int n, const LabelLayoutRecord& r) {
        int16_t rec = int16_t(n);
        store.labelLayout.labelLayout = r;
        store.labelLayout.accessLabelLayoutFile(2, rec, LabelLayoutFile::kFileName);
    }
    // Two labels a row, two rows a page: the code at (100, 100), the line's code and amount below.
    static LabelLayoutRecord gridLayout() {
        LabelLayoutRecord r;
        const std::pair<int, int16_t> e[] = {{1, 100}, {2, 100}, {15, 100}, {16, 500}, {17, 1500}, {20, 250},
                                             {21, 4000}, {22, 3000}, {23, 10}, {24, 2}, {25, 2}, {40, 100}, {41, 1000}};
        for (const auto& [k, v] : e) r.setElement(k, v);
        return r;
    }
    void stock(int length, int width) {
        store.settings.writeText(settings::kPrintLayoutFile, 63, QByteArray::number(length));
        store.settings.writeText(settings::kPrintLayoutFile, 64, QByteArray::number(width));
    }
    static void typeInto(pp88& s, int box, const QString& text) {
        s.Text2[box].setFocus();
        s.Text2.type(box, text);
    }
};

// Layouts through the boxes: a new file reads as zeros; Save writes the
// boxes and keeps the elements no box shows; a value beyond 16 bits is
// refused with its box marked; another layout discards the edits.
TEST_F(LabelPanel, LayoutsLoadSaveAndRefuse) {
    LabelLayoutRecord hidden;
    hidden.setElement(44, 123);
    hidden.setElement(60, -7);
    storeLayout(3, hidden);
    pp88& s = browser();
    EXPECT_EQ(s.Text2[0].text(), "0");
    EXPECT_EQ(s.Text2[48].text(), "0.0");
    EXPECT_TRUE(s.Command1[8].enabled());
    s.Label10_Click(2);
    EXPECT_EQ(s.layoutNumber, 3);
    EXPECT_EQ(s.Label10[2].backColor(), rgb(255, 0, 0));
    EXPECT_EQ(s.Label10[0].backColor(), Colour(0));
    s.Text2[0].setText("500");
    s.Text2[48].setText("12.5");
    s.Text2[53].setText("45000");
    s.Command1_Click(8);
    EXPECT_FALSE(s.Command1[8].enabled());
    LabelLayoutRecord back = storedLayout(3);
    EXPECT_EQ(back.element(1), 500);
    EXPECT_EQ(back.element(49), 12500);
    EXPECT_EQ(back.element(52), 30000);
    EXPECT_EQ(back.element(44), 123);
    EXPECT_EQ(back.element(60), -7);

    s.Label10_Click(2);
    s.Text2[3].setText("40000");
    s.Text2[46].setText("-33000");
    wm.recordedAlerts().clear();
    s.Command1_Click(8);
    EXPECT_TRUE(alerts().lastText().contains("Not saved")) << alerts().lastText().toStdString();
    EXPECT_EQ(s.Text2[3].backColor(), Colour(12));
    EXPECT_EQ(s.Text2[46].backColor(), Colour(12));
    EXPECT_EQ(s.Text2[2].backColor(), Colour());
    EXPECT_TRUE(s.Command1[8].enabled());
    EXPECT_EQ(storedLayout(3).element(4), 0);
    s.Label10_Click(4);
    s.Label10_Click(2);
    EXPECT_EQ(s.Text2[3].text(), "0");
    EXPECT_EQ(s.Text2[0].text(), "500");
    EXPECT_EQ(s.Text2[48].text(), "12.5");
    EXPECT_EQ(s.Text2[3].backColor(), Colour());
}

TEST_F(LabelPanel, BoxEditing) {
    addLabels(3);
    pp88& s = browser();
    s.Label10_Click(0);
    s.Text2[5].setText("800");
    s.Text2[5].setFocus();
    EXPECT_TRUE(s.Text2[5].text().isEmpty());  // emptied on entry
    s.Text2[6].setFocus();
    EXPECT_EQ(s.Text2[5].text(), "800");  // left blank: given back
    EXPECT_TRUE(s.Command1[7].enabled());
    typeInto(s, 7, "0");
    s.Text2[8].setFocus();
    EXPECT_TRUE(s.Text2[7].text().isEmpty());
    for (const char* size : {"30", "123456"}) {
        typeInto(s, 48, QString::fromLatin1(size));
        s.Text2[49].setFocus();
        EXPECT_TRUE(s.Text2[48].text().isEmpty()) << size;
    }
    struct Move {
        int box, keyCode;
        int to;
    };
    for (const Move& m : {Move{3, key::Enter, 4}, Move{42, key::Enter, 43}, Move{46, key::Enter, 47},
                          Move{47, key::Enter, 45}, Move{5, key::Up, 4}}) {
        s.Text2[m.box].setFocus();
        s.Text2.keyStroke(m.box, m.keyCode, 0, m.keyCode == key::Enter ? QChar(13) : QChar());
        EXPECT_TRUE(s.Text2[m.to].hasFocus()) << m.box;
    }
    s.Text2[50].setFocus();
    s.Text2.keyStroke(50, key::Enter, 0, QChar(13));
    EXPECT_TRUE(s.Text2[50].hasFocus());  // nothing
    s.Command1[6].setEnabled(false);
    s.Text2[44].setFocus();
    s.Text2.keyStroke(44, key::Enter, 0, QChar(13));
    EXPECT_TRUE(s.Command1[6].enabled());
    EXPECT_TRUE(s.Command1[6].hasFocus());
}

// A range printed over two pages on the label stock: labels in rows and
// columns where the layout puts them; the boxes emptied after the print.
TEST_F(LabelPanel, RangePrintedAcrossAPageBreakOnTheLabelStock) {
    addLabels(6);
    storeLayout(1, gridLayout());
    stock(1500, 1000);  // 150 mm long, 100 mm wide
    pp88& s = browser();
    s.Text2[43].setText("1");
    s.Text2[44].setText("5");
    s.Command1_Click(7);
    EXPECT_TRUE(s.Text2[43].text().isEmpty());
    EXPECT_EQ(s.previewShown, 0);
    ASSERT_EQ(pdfFiles().size(), 1u);
    const PdfReadBack pdf(pdfFiles()[0]);
    EXPECT_EQ(pdf.pages, 2);
    EXPECT_NEAR(pdf.widthTwips, 100 / 25.4 * 1440, kPoint);
    EXPECT_NEAR(pdf.heightTwips, 150 / 25.4 * 1440, kPoint);
    expectPlaced(pdf, {{"R1", 1, 400, 400}, {"R2", 1, 4400, 400}, {"R3", 1, 400, 3400}, {"R4", 1, 4400, 3400},
                       {"R5", 2, 400, 400}, {"No.", 2, 400, 1300}, {"RED1", 2, 400, 800}, {"26035", 2, 0, 1300}});
    // The amount stands on its decimal point: three blanks before 7.5 in its field.
    const auto* amount = pdf.find("7.5", 2);
    ASSERT_NE(amount, nullptr);
    EXPECT_GT(amount->x, 1800 + 100);
    EXPECT_LT(amount->x, 1800 + 400);
    EXPECT_EQ(pdf.find("R6"), nullptr);
}

// The multi-selection goes before the range, in the order picked, and
// carries on to the next page.
TEST_F(LabelPanel, MultiSelectionInPickingOrderAcrossAPageBreak) {
    addLabels(6);
    storeLayout(1, gridLayout());
    pp88& s = browser();
    for (int row : {0, 4, 1, 5, 3}) s.Label8_Click(row);  // records 6, 2, 5, 1, 3
    s.Text2[43].setText("1");
    s.Text2[44].setText("1");
    s.Command1_Click(7);
    ASSERT_EQ(pdfFiles().size(), 1u);
    const PdfReadBack pdf(pdfFiles()[0]);
    EXPECT_EQ(pdf.pages, 2);
    EXPECT_NEAR(pdf.widthTwips, 210 / 25.4 * 1440, kPoint);  // no label stock set: the paper as it was
    expectPlaced(pdf, {{"R6", 1, 400, 400}, {"R2", 1, 4400, 400}, {"R5", 1, 400, 3400}, {"R1", 1, 4400, 3400},
                       {"R3", 2, 400, 400}});
    EXPECT_EQ(s.shownRecord, 3);  // the panel shows the last label drawn
}

// Nothing to print on, a label stock the printer set-up refuses, a range
// of nothing: the operator is told, the range is kept, nothing is printed;
// negative positions print, zero ones do not.
TEST_F(LabelPanel, RefusalsAndOddLayouts) {
    addLabels(3);
    LabelLayoutRecord odd = gridLayout();
    odd.setElement(1, -50);   // code left of the label's origin
    odd.setElement(40, 0);    // no record number line
    storeLayout(1, odd);
    pp88& s = browser();
    hooks.setTarget({QStringLiteral("no such printer"), QString()});
    s.Text2[43].setText("1");
    s.Text2[44].setText("3");
    s.Command1_Click(7);
    EXPECT_TRUE(alerts().lastText().contains("not available")) << alerts().lastText().toStdString();
    EXPECT_EQ(s.Text2[43].text(), "1");
    EXPECT_EQ(s.previewShown, 1);  // the sheet stays in the preview
    s.Command1_Click(4);           // END hides the preview only
    EXPECT_EQ(s.previewShown, 0);
    EXPECT_TRUE(s.isLoaded());

    hooks.setTarget({QString(), pdfDir.path()});
    stock(40000, 500);
    s.Command1[7].setEnabled(true);
    s.Command1_Click(7);
    EXPECT_TRUE(alerts().lastText().contains("refused")) << alerts().lastText().toStdString();
    EXPECT_TRUE(pdfFiles().empty());

    stock(0, 500);  // no stock: the paper is left as it was
    s.Command1[7].setEnabled(true);
    s.Command1_Click(7);
    ASSERT_EQ(pdfFiles().size(), 1u);
    const PdfReadBack pdf(pdfFiles()[0]);
    ASSERT_NE(pdf.find("R1"), nullptr);
    EXPECT_NEAR(pdf.find("R1")->x, 250, kPoint);
    EXPECT_EQ(pdf.find("No."), nullptr);

    s.Text2[43].setText("0");
    s.Text2[44].setText("");
    s.Command1[7].setEnabled(true);
    s.Command1_Click(7);
    EXPECT_EQ(pdfFiles().size(), 1u);
    EXPECT_EQ(s.Text2[43].text(), "0");
}

// On screen: a layout button fills the boxes; the preview covers the screen
// with the first page's labels and a click on it hides it again.
TEST_F(LabelPanel, PreviewOnScreen) {
    addLabels(6);
    storeLayout(2, gridLayout());
    pp88& s = browser();
    FormView view(s);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.flush();
    auto click = [&](Control& c) { test::clickOnScreen(view, c); };
    click(s.Label10[1]);
    EXPECT_EQ(s.Text2[20].text(), "4000");
    s.Text2[43].setText("1");
    s.Text2[44].setText("6");
    s.Command1[6].setEnabled(true);
    view.flush();
    click(s.Command1[6]);
    EXPECT_EQ(s.previewShown, 1);
    QWidget* picture = view.widgetOf(s.Picture1[0]);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width(), 11400 / 15);
    const QImage shot = picture->grab().toImage();
    // Dark pixels where the first and the fourth label stand.
    auto inked = [&](int x0, int y0, int w, int h) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                if (qGray(shot.pixel(x, y)) < 100) return true;
        return false;
    };
    EXPECT_TRUE(inked(400 / 15, 400 / 15, 40, 15));
    EXPECT_TRUE(inked(4400 / 15, 3400 / 15, 40, 15));
    EXPECT_FALSE(inked(8500 / 15, 400 / 15, 150, 100));  // no third column
    click(s.Picture1[0]);
    EXPECT_EQ(s.previewShown, 0);
    EXPECT_EQ(view.widgetOf(s.Picture1[0])->width(), 1);
}

}  // namespace
}  // namespace qv::test
