#include "tests/station/MainScreenRig.h"

#include "platform/forms/FormView.h"
#include "platform/forms/QtWindowManager.h"
#include "station/BottleSupervisor.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace qv {
namespace {

class MainScreenView : public test::MainScreenRig {
protected:
    // Every control of the screen with its twip and pixel rectangle.
    struct Cell {
        QString name;
        QRect twips, pixels;
    };
    static std::vector<Cell> cellsOf(QV09E& e, const FormView& view) {
        std::vector<Cell> out;
        for (ControlArrayBase* a : e.arrays())
            a->forEachControl([&](Control& c) {
                if (QWidget* w = view.widgetOf(c))
                    out.push_back({w->accessibleName(), QRect(c.left(), c.top(), c.width(), c.height()), w->geometry()});
            });
        return out;
    }
    // The centre of a control, in twips of the form.
    static QPoint centreOf(const Control& c) { return {c.left() + c.width() / 2, c.top() + c.height() / 2}; }
    // A click where the operator sees the control's centre: on whatever
    // widget lies on top there.
    static void clickAt(FormView& view, QPoint twips) {
        const QPoint px = twips / FormView::twipsPerPixel;
        QWidget* hit = view.childAt(px);
        ASSERT_NE(hit, nullptr) << "nothing at " << px.x() << ", " << px.y();
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&view, px));
    }
};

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

// The zero prompt lies over the station-2 line panel and the cup grid:
// raised, it is read whole, and a click at its centre acknowledges it
// instead of opening what lies beneath.
TEST_F(MainScreenView, AClickAtTheZeroPromptsCentreAcknowledgesIt) {
    message(2, supervisorText::kZeroPrompt, QStringLiteral("Heads clear, no bottles, balances to zero"));
    QV09E& e = start();
    FormView view(e);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    supervisorWorking(e);
    tick();
    view.flush();
    const Label& banner = e.Label1[46];
    ASSERT_EQ(e.state.zeroPromptState[0], 1);
    ASSERT_GT(banner.left(), 0);
    const QPoint centre = centreOf(banner);
    EXPECT_EQ(e.controlAt(centre.x(), centre.y()), &banner);
    for (const QPoint at : {centre, QPoint(banner.left() + 150, centre.y()), QPoint(banner.left() + banner.width() - 150, centre.y())})
        EXPECT_EQ(view.childAt(at / FormView::twipsPerPixel), view.widgetOf(banner)) << at.x() << ", " << at.y();
    clickAt(view, centre);
    EXPECT_EQ(e.state.zeroPromptState[0], 2);
}

// The link banner lies over the panel it is placed on, an anomaly banner
// over the buttons below the bottle list and over the link banner, the
// later banner on top: each is on top where it is shown, and a click at
// the anomaly banner's centre hides it.
TEST_F(MainScreenView, AnomalyAndLinkBannersLieOnTop) {
    message(2, 311, QStringLiteral("BALANCE DOES NOT SETTLE"));
    fake.link = false;
    QV09E& e = start();
    FormView view(e);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.flush();
    // On top at its centre and near both ends, wherever it is seen.
    auto onTop = [&](const Control& c) {
        const QPoint centre = centreOf(c);
        const QString name = view.widgetOf(c)->accessibleName();
        for (const QPoint at : {centre, QPoint(c.left() + 150, centre.y()), QPoint(c.left() + c.width() - 150, centre.y())}) {
            EXPECT_EQ(e.controlAt(at.x(), at.y()), &c) << name.toStdString() << " at " << at.x();
            EXPECT_EQ(view.childAt(at / FormView::twipsPerPixel), view.widgetOf(c)) << name.toStdString() << " at " << at.x();
        }
    };
    const Label& link = e.LinkBanner[0];
    ASSERT_GT(link.left(), 0);
    onTop(link);

    e.prererer(995, 1, 88);
    view.flush();
    const Label& anomaly = e.Label1[53];
    ASSERT_EQ(anomaly.left(), 1680);
    onTop(anomaly);
    clickAt(view, centreOf(anomaly));
    EXPECT_EQ(anomaly.left(), -20000);
    onTop(link);
}

TEST_F(MainScreenView, ControlsAreFoundByArrayAndIndex) {
    message(2, 1566, QStringLiteral("slot order"));
    QV09E& e = start();
    FormView view(e);
    view.flush();
    struct Case {
        const Control* control;
        const char* name;
        const char* text;
    };
    const Case cases[] = {{&e.Label11[5], "Label11(5)", "6"},
                          {&e.Label3[0], "Label3(0)", "A"},
                          {&e.Label19[8], "Label19(8)", "slot order"},
                          {&e.Command1[8], "Command1(8)", "TO 1"},
                          {&e.Text1[28], "Text1(28)", ""}};
    for (const Case& c : cases) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(view.widgetOf(*c.control));
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_EQ(a->text(QAccessible::Name), QString::fromLatin1(c.name));
        EXPECT_EQ(a->text(QAccessible::Description), QString::fromLatin1(c.text)) << c.name;
    }
}

TEST_F(MainScreenView, CellsPlacedApartStayApartAndGridsKeepTheirPitch) {
    QV09E& e = start();
    FormView view(e);
    view.flush();
    std::vector<Cell> cells = cellsOf(e, view);
    std::erase_if(cells, [](const Cell& c) { return c.twips.left() < 0; });  // banners out of view
    ASSERT_GT(cells.size(), 600u);
    // At least a pixel's worth of twips between two cells: at least a pixel between them.
    for (size_t i = 0; i < cells.size(); ++i)
        for (size_t j = i + 1; j < cells.size(); ++j) {
            const Cell &a = cells[i], &b = cells[j];
            if (a.twips.adjusted(-14, -14, 14, 14).intersects(b.twips)) continue;
            EXPECT_FALSE(a.pixels.adjusted(-1, -1, 1, 1).intersects(b.pixels))
                << a.name.toStdString() << " and " << b.name.toStdString() << " touch";
        }
    auto pitches = [&](auto at, int n) {
        std::set<int> out;
        for (int k = 1; k < n; ++k) out.insert(at(k) - at(k - 1));
        return out;
    };
    auto top = [&](const Control& c) { return view.widgetOf(c)->geometry().top(); };
    auto left = [&](const Control& c) { return view.widgetOf(c)->geometry().left(); };
    EXPECT_EQ(pitches([&](int k) { return top(e.Label9[k * 8]); }, 16).size(), 1u) << "cup grid rows";
    EXPECT_EQ(pitches([&](int k) { return left(e.Label9[k]); }, 8).size(), 1u) << "cup grid columns";
    EXPECT_EQ(pitches([&](int k) { return left(e.Label3[k]); }, 12).size(), 1u) << "rack letters";
    EXPECT_EQ(pitches([&](int k) { return top(e.Label6[k * 9]); }, 14).size(), 1u) << "bottle list rows";
}

TEST_F(MainScreenView, EveryActivationCentresTheWindowAgain) {
    general(13, "--350");
    QtWindowManager windows;
    QV09E e(windows, MainScreenServices{tables, store, rig.clock, rig.yielder, launcher, *controller});
    plug(e);
    e.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return e.activationDone == 1; }));
    FormView* view = windows.viewOf(e);
    ASSERT_NE(view, nullptr);
    // Where the centred window stands (a platform may keep a window larger
    // than its screen from leaving it).
    QTest::qWait(50);
    const QPoint centred = view->frameGeometry().topLeft();
    const int32_t left = e.left(), top = e.top();

    // The operator moves the window away, works in another window and comes back.
    view->move(centred + QPoint(40, 30));
    ASSERT_TRUE(QTest::qWaitFor([&] { return e.left() != left; }));
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.isActiveWindow(); }));
    view->activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->frameGeometry().topLeft() == centred; }));
    EXPECT_EQ(e.left(), left);
    EXPECT_EQ(e.top(), top);
    e.Timer1.setInterval(0);
}

}  // namespace
}  // namespace qv
