/*
 * Drives forms through a real FormView window: records are stored first, the form is opened and
 * its window exposed, then controls are clicked on screen. Results are mostly read from the Qt
 * widgets instead of the form's controls, so a value that never reaches the screen fails the test.
 * Where a click starts a search or a count, finish comes before flush and both come before the
 * reading.
 */
#include "tests/platform/OperatorInput.h"
#include "tests/reports/HistoryRig.h"
#include "tests/reports/LabelRig.h"

#include "platform/forms/FormView.h"

#include <QAccessible>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace qv {
namespace {

using test::Line;

class HistoryView : public test::HistoryRig {
protected:
    static void click(FormView& view, Control& c) { test::clickOnScreen(view, c); }
    static QString shown(FormView& view, Control& c) {
        // The cast gives null for a missing widget as well as for one that is not a QLabel. The
        // marker text keeps both apart from an empty label, so an isEmpty check cannot pass on a
        // control without a label.
        auto* l = qobject_cast<QLabel*>(view.widgetOf(c));
        return l ? l->text() : QStringLiteral("<no label>");
    }
};

TEST_F(HistoryView, ARowClickedOnScreenFillsThePanel) {
    ingredients({{.code = "RED1", .concentration = 1, .bottle = 31}});
    add({.code = "FIRST", .lines = {{"RED1", 1.0, 1.0f, 10, 10, 31}}});
    add({.code = "SECOND", .lines = {{"RED1", 1.03, 1.0f, 10, 9.9f, 31}}});
    pp88& s = browser();
    FormView view(s);
    view.show();
    // Clicks go to screen positions, so the window has to be exposed before the first one.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.flush();
    // The list runs from the newest record down: SECOND, added last, is row 0, and the click on
    // row 1 below therefore picks FIRST.
    EXPECT_EQ(shown(view, s.Label8[0]), QStringLiteral("SECOND"));
    EXPECT_EQ(shown(view, s.Label8[1]), QStringLiteral("FIRST"));
    click(view, s.Label7[1]);
    EXPECT_EQ(shown(view, s.Label1[1]).trimmed(), QStringLiteral("FIRST"));
    EXPECT_EQ(shown(view, s.Label16[0]), QStringLiteral("31"));
    click(view, s.Label1[50]);
    EXPECT_EQ(shown(view, s.Label4[0]), QStringLiteral("10.00"));
    click(view, s.Label1[58]);
    finish(s);
    view.flush();
    // The 10.3 g is 10 g times 1.03; the sum of 20.3 is shown without decimals.
    EXPECT_EQ(shown(view, s.Label8[30]), QStringLiteral("2 - 20"));  // bottle 31: 10 g + 10.3 g
}

// A search key set through the accessible interface of the box (an
// assistive tool) is the key the search uses, as a typed one is.
TEST_F(HistoryView, ASearchKeySetThroughTheAccessibleInterfaceIsSearched) {
    for (const char* c : {"AB1", "XY2", "AB3"}) add({.code = c});
    pp88& s = browser();
    FormView view(s);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.flush();
    // Qt keeps ownership of the interface, so it is not deleted here.
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(view.widgetOf(s.Text3[0]));
    ASSERT_NE(box, nullptr);
    box->setText(QAccessible::Value, QStringLiteral("XY"));
    // Checked before the search starts, so a key that never reached the control is told apart from
    // a search that failed.
    EXPECT_EQ(s.Text3[0].text(), QStringLiteral("XY"));
    click(view, s.Command1[2]);
    finish(s);
    view.flush();
    // This is the number of the matching record, not a count of hits: XY2 was added second. The
    // empty next row shows that neither AB record matched.
    EXPECT_EQ(shown(view, s.Label15[0]), QStringLiteral("2"));
    EXPECT_TRUE(shown(view, s.Label15[1]).isEmpty());
}

TEST_F(HistoryView, ThePickerCountsTheDayClickedOnScreen) {
    add({.technician = "ANNA", .day = 2});
    add({.technician = "BERT", .day = 3});
    handBack.reportDateKey = "2603    ";
    namenn& p = show<namenn>(QStringLiteral("namenn"));
    finish(p);
    FormView view(p);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.flush();
    // BERT stands here before the click, so ANNA, stored for day 2, can only come from the new
    // count. The empty row after her shows that the list was replaced, not extended.
    EXPECT_EQ(shown(view, p.Label3[1]), QStringLiteral("BERT"));
    click(view, p.Label2[2]);
    finish(p);
    view.flush();
    EXPECT_EQ(shown(view, p.Label3[1]), QStringLiteral("ANNA"));
    EXPECT_TRUE(shown(view, p.Label3[2]).isEmpty());
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

class LabelScreenView : public test::LabelRig {};

// On screen: a month's record picked from the list fills the record view
// and draws its label into the preview; the help text before it.
TEST_F(LabelScreenView, APickOnScreenShowsTheRecordAndItsLabel) {
    addLine({.code = "FIRST", .lines = {{"RED1", 1.5}}});
    addLine({.code = "SECOND", .lines = {{"BLUE2", 2.0}}});
    // Entries 2 and 3 place the field at 300 twips each way, which is 20 pixels at 15 twips to the
    // pixel; entry 4 is the colour looked for in the preview.
    layout({{1, "20"}, {2, "300"}, {3, "300"}, {4, "12"}});
    PP88C& s = labels();
    FormView view(s);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.flush();
    QWidget* picture = view.widgetOf(s.Picture1[0]);
    ASSERT_NE(picture, nullptr);
    // Grabbed before the pick: the grey corner must turn white once the label is drawn.
    const QImage help = picture->grab().toImage();
    EXPECT_EQ(help.pixelColor(2, 2), QColor(220, 220, 220));
    test::clickOnScreen(view, s.Label3[1]);
    auto* code = qobject_cast<QLabel*>(view.widgetOf(s.Label2[4]));
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->text(), QStringLiteral("FIRST"));
    EXPECT_EQ(qobject_cast<QLabel*>(view.widgetOf(s.Label1[31]))->text(), QStringLiteral("RED1"));
    // The code field in light red at (300, 300) twips: 20 pixels in.
    const QImage label = picture->grab().toImage();
    EXPECT_EQ(label.pixelColor(2, 2), QColor(Qt::white));
    // Only exact matches count, so blended edge pixels of the text are left out; more than 20 are
    // enough, whatever the font.
    int red = 0;
    for (int y = 20; y < 60; ++y)
        for (int x = 20; x < 200; ++x) red += label.pixelColor(x, y) == Colour(12).toQColor();
    EXPECT_GT(red, 20);
    auto* no1 = qobject_cast<QLineEdit*>(view.widgetOf(s.Text1[38]));
    ASSERT_NE(no1, nullptr);
    EXPECT_EQ(no1->text(), QStringLiteral("1"));
    // The colour caption opens the lock: SAVE can be pressed on screen, and saves.
    QWidget* save = view.widgetOf(s.Command1[1]);
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(save->isEnabled());
    test::clickOnScreen(view, s.Label2[13]);
    EXPECT_TRUE(save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
    view.flush();
    EXPECT_FALSE(save->isEnabled());
    // Records are compared with their blank padding to 20 bytes. Record 2 keeps the 300 given to
    // layout above, while 42 is not in that list.
    EXPECT_EQ(record(settings::kPrintLayoutFile, 2), QByteArray("300").leftJustified(20, ' '));
    EXPECT_EQ(record(settings::kPrintLayoutFile, 42), QByteArray("10").leftJustified(20, ' '));
}

}  // namespace
}  // namespace qv
