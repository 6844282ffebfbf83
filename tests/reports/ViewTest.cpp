#include "tests/reports/HistoryRig.h"

#include "platform/forms/FormView.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace qv {
namespace {

using test::Line;

class HistoryView : public test::HistoryRig {
protected:
    static void click(FormView& view, Control& c) {
        auto* w = view.widgetOf(c);
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        view.flush();
    }
    static QString shown(FormView& view, Control& c) {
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
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.flush();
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
    EXPECT_EQ(shown(view, s.Label8[30]), QStringLiteral("2 - 20"));  // bottle 31: 10 g + 10.3 g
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
    EXPECT_EQ(shown(view, p.Label3[1]), QStringLiteral("BERT"));
    click(view, p.Label2[2]);
    finish(p);
    view.flush();
    EXPECT_EQ(shown(view, p.Label3[1]), QStringLiteral("ANNA"));
    EXPECT_TRUE(shown(view, p.Label3[2]).isEmpty());
}

}  // namespace
}  // namespace qv
