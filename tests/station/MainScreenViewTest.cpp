#include "tests/station/MainScreenRig.h"

#include "platform/forms/FormView.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace qv {
namespace {

class MainScreenView : public test::MainScreenRig {};

TEST_F(MainScreenView, AClickOnTheQueueOrderLabelSwitchesTheOrder) {
    message(2, 113, QStringLiteral("queue time"));
    message(2, 1566, QStringLiteral("slot order"));
    QV09E& e = start();
    FormView view(e);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.flush();
    auto* label = qobject_cast<QLabel*>(view.widgetOf(e.Label19[8]));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("slot order"));

    QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
    EXPECT_EQ(e.state.queueOrder[0], 1);
    EXPECT_EQ(label->text(), QStringLiteral("queue time"));

    QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
    EXPECT_EQ(e.state.queueOrder[0], 0);
    EXPECT_EQ(label->text(), QStringLiteral("slot order"));
}

}  // namespace
}  // namespace qv
