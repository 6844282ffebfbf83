/*
 * Runs the form against real Qt widgets: mouse, key and accessibility input goes into the widgets,
 * the view passes it to the form's handlers, and the results are read from the form, the widgets
 * and their pixels. The FormViewTest fixture puts a view on a form that has a recording window
 * manager; the later window manager and message box tests use the Qt one, with real timers and
 * event loops. Changes made outside an event reach the widgets on flush() or when the event loop
 * runs, so tests do one of these before reading them.
 */
#include "tests/platform/FormFixture.h"

#include "platform/forms/FormView.h"
#include "platform/forms/FormViewLayout.h"
#include "platform/forms/MessageBoxAlert.h"
#include "platform/forms/QtWindowManager.h"
#include "platform/forms/Screenshot.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qv {
namespace {

using test::SampleForm;

class FormViewTest : public ::testing::Test {
protected:
    FormViewTest() {
        form.load();
        view.show();
        view.activateWindow();
        // Qt gives keyboard focus only within an active window, so the tests of focus and typing
        // depend on this wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
    }
    QWidget* widget(const Control& c) const { return view.widgetOf(c); }
    // The cast relies on the view making a QLineEdit for each text box.
    QLineEdit* edit(int i) const { return static_cast<QLineEdit*>(widget(form.Text1[i])); }

    RecordingWindowManager wm;
    SampleForm form{wm};
    // Declared last so that it is destroyed before the form it refers to.
    FormView view{form};
};

TEST_F(FormViewTest, AClickGoesToItsArraysHandlerWithTheIndex) {
    struct Case {
        std::function<QWidget*()> target;
        // A null point means the centre of the widget. The form's own click needs a spot free of
        // controls, and (590, 390) is near the lower right corner of the 600 by 400 window.
        QPoint at;
        const char* expected;
    };
    const Case cases[] = {
        {[&] { return widget(form.Label1[46]); }, QPoint(), "Label1_Click 46"},
        {[&] { return widget(form.Label1[5]); }, QPoint(), "Label1_Click 5"},
        {[&] { return widget(form.Command1[2]); }, QPoint(), "Command1_Click 2"},
        {[&] { return widget(form.Picture1[0]); }, QPoint(), "Picture1_Click 0"},
        {[&] { return static_cast<QWidget*>(&view); }, QPoint(590, 390), "Form_Click"},
    };
    for (const Case& c : cases) {
        QWidget* w = c.target();
        ASSERT_NE(w, nullptr) << c.expected;
        QTest::mouseClick(w, Qt::LeftButton, {}, c.at.isNull() ? w->rect().center() : c.at);
        EXPECT_EQ(form.log.last(), c.expected);
    }
}

TEST_F(FormViewTest, WidgetsShowTheFormAfterEachEventAndAfterATick) {
    form.Label1.onClick([&](int i) {
        form.Label1[0].setCaption(QStringLiteral("clicked %1").arg(i));
        form.Label1[0].setBackColor(12);
        form.Command1[1].setEnabled(false);
    });
    // The view brings the widgets up to date before this call returns, so the checks below need
    // neither flush() nor the event loop.
    QTest::mouseClick(widget(form.Label1[46]), Qt::LeftButton);
    auto* label = static_cast<QLabel*>(widget(form.Label1[0]));
    EXPECT_EQ(label->text(), "clicked 46");  // at once, without waiting for the event loop
    EXPECT_EQ(label->palette().color(QPalette::Window), Colour(12).toQColor());
    EXPECT_FALSE(widget(form.Command1[1])->isEnabled());

    // Changes from outside an event (a timer tick) show when the loop runs.
    form.Label1[5].setCaption("tick");
    form.setCaption("new caption");
    QCoreApplication::processEvents();
    EXPECT_EQ(static_cast<QLabel*>(widget(form.Label1[5]))->text(), "tick");
    EXPECT_EQ(view.windowTitle(), "new caption");
    EXPECT_EQ(view.palette().color(QPalette::Window), QColor(Qt::black));
}

TEST_F(FormViewTest, ALabelAtLeftMinus20000LiesOutsideTheWindow) {
    EXPECT_TRUE(view.rect().intersects(widget(form.Label1[46])->geometry()));
    form.Label1[46].setLeft(-20000);
    view.flush();
    const QRect g = widget(form.Label1[46])->geometry();
    // -20000 / 15 is -1333.3, rounded to -1333. The banner is 200 pixels wide, so its right edge
    // is still far left of the window.
    EXPECT_EQ(g.x(), -1333);
    EXPECT_FALSE(view.rect().intersects(g));
    // Hiding by position leaves the widget's visible state alone, as in the model.
    EXPECT_TRUE(widget(form.Label1[46])->isVisibleTo(&view));
}

TEST_F(FormViewTest, KeyStrokesGoToTheBoxHandlersAndEditTheBox) {
    QTest::mouseClick(edit(0), Qt::LeftButton);
    EXPECT_TRUE(form.Text1[0].hasFocus());
    QTest::keyClicks(edit(0), "12");
    EXPECT_EQ(form.Text1[0].text(), "12");
    // 49 and 50 are the character codes of 1 and 2.
    EXPECT_TRUE(form.log.contains("Text1_KeyPress 0 49"));
    EXPECT_TRUE(form.log.contains("Text1_KeyPress 0 50"));

    QTest::keyClick(edit(0), Qt::Key_Return);  // the handler moves on to the next box
    EXPECT_TRUE(form.Text1[1].hasFocus());
    // The handler moves the focus in the model only; the view has to carry it over to the widget,
    // or the next key would go to the old box.
    EXPECT_TRUE(edit(1)->hasFocus());
    QTest::keyClick(edit(1), Qt::Key_Up);
    EXPECT_TRUE(form.Text1[0].hasFocus());
    EXPECT_TRUE(edit(0)->hasFocus());

    form.overwrite = true;  // the handler selects one character before each
    form.Text1[0].setText("456");
    // The text was set outside an event, so the widget must receive it before keys are sent to it.
    view.flush();
    QTest::keyClick(edit(0), Qt::Key_Home);
    // From the start of 456, 7 replaces 4 and 8 replaces 5. The caret ends between 8 and 6.
    QTest::keyClicks(edit(0), "78");
    EXPECT_EQ(form.Text1[0].text(), "786");
    EXPECT_EQ(edit(0)->text(), "786");

    form.overwrite = false;
    form.digitsOnly = true;
    // x is swallowed and 9 is inserted at the caret, because overwriting is off again: 786 becomes
    // 7896.
    QTest::keyClicks(edit(0), "x9");
    EXPECT_EQ(form.Text1[0].text(), "7896");
}

TEST_F(FormViewTest, AnEditOfTheWidgetItselfComesBackAsAChange) {
    QTest::mouseClick(edit(2), Qt::LeftButton);
    QGuiApplication::clipboard()->setText("55");
    // Pasting is done by the line edit and not as typed characters, so the view has to carry the
    // new text back to the form.
    QTest::keyClick(edit(2), Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(edit(2)->text(), "55") << "clipboard not available";
    EXPECT_EQ(form.Text1[2].text(), "55");
    EXPECT_EQ(form.log.filter("Change").last(), "Text1_Change 2");
}

// Text set from outside the form (an assistive tool through the accessible
// interface, code that sets the widget) reaches the box once, as typing
// does; the form's own texts are shown without coming back as a change.
TEST_F(FormViewTest, TextSetFromOutsideReachesTheFormOnce) {
    struct Case {
        const char* how;
        std::function<void(QLineEdit*)> set;
        const char* text;
    };
    const Case cases[] = {
        {"accessible value", [](QLineEdit* e) { QAccessible::queryAccessibleInterface(e)->setText(QAccessible::Value, "A1"); }, "A1"},
        {"accessible editable text",
         [](QLineEdit* e) {
             // Qt owns the interface it returns, so it must not be deleted here.
             QAccessibleInterface* a = QAccessible::queryAccessibleInterface(e);
             // A failed ASSERT leaves only this lambda; the checks in the loop below still run.
             ASSERT_NE(a->editableTextInterface(), nullptr);
             a->editableTextInterface()->replaceText(0, int(e->text().size()), "B22");
         },
         "B22"},
        {"the widget's setText", [](QLineEdit* e) { e->setText("C333"); }, "C333"},
    };
    for (const Case& c : cases) {
        form.log.clear();
        c.set(edit(1));
        EXPECT_EQ(edit(1)->text(), c.text) << c.how;
        EXPECT_EQ(form.Text1[1].text(), c.text) << c.how;
        EXPECT_EQ(form.log.filter("Text1_Change").size(), 1) << c.how;
        // The accessible description has to follow the text on this path too, not only after
        // typing.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(edit(1))->text(QAccessible::Description), c.text) << c.how;
    }
    form.log.clear();
    form.Text1[1].setText("own");
    view.flush();
    EXPECT_EQ(edit(1)->text(), "own");
    EXPECT_EQ(form.log.filter("Text1_Change").size(), 1);  // the form's own change, not echoed
    // A handler that rewrites the text: the widget shows the form's text, and no loop.
    form.Text1.onChange([&](int i) {
        form.log << QStringLiteral("Text1_Change %1").arg(i);
        // Trace for "raw": the widget passes it to the box, the handler sets "fixed" during the
        // change, and the view writes "fixed" back into the line edit.
        if (form.Text1[i].text() != "fixed") form.Text1[i].setText("fixed");
    });
    form.log.clear();
    edit(1)->setText("raw");
    EXPECT_EQ(form.Text1[1].text(), "fixed");
    EXPECT_EQ(edit(1)->text(), "fixed");
    EXPECT_EQ(form.log.filter("Text1_Change").size(), 1);  // the handler's own rewrite does not re-enter it
}

// A banner shown over controls of later arrays lies beneath them until it
// is raised; raised, it is on top in the form's model and in the view, and
// a click at its centre is its own, also over a control made afterwards.
TEST_F(FormViewTest, ARaisedBannerLiesOnTopAndTakesTheClick) {
    Label& banner = form.Label1[46];
    // The banner now covers 900 to 3900 across and 2300 to 2750 down, with its centre at (2400,
    // 2525). Command1(1) covers 1800 to 3300 and 2400 to 2850, so both controls contain that
    // point.
    banner.move(900, 2300);  // over Command1(1)
    view.flush();
    const QPoint centre(banner.left() + banner.width() / 2, banner.top() + banner.height() / 2);
    auto clickAtCentre = [&] {
        form.log.clear();
        // Asking the view for the topmost child sends the click where a user's would go, so widget
        // stacking is tested along with the model's controlAt().
        QWidget* hit = view.childAt(centre / FormView::twipsPerPixel);
        ASSERT_NE(hit, nullptr);
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&view, centre / FormView::twipsPerPixel));
    };
    EXPECT_EQ(form.controlAt(centre.x(), centre.y()), &form.Command1[1]);
    clickAtCentre();
    // The filter drops focus entries, and value(0) gives an empty string instead of failing when
    // no click was logged.
    EXPECT_EQ(form.log.filter("Click").value(0), "Command1_Click 1");

    banner.raise();
    view.flush();
    // The first control raised on this form gets 1, and a later raise to the top gets the next
    // number.
    EXPECT_EQ(banner.stackOrder(), 1u);
    EXPECT_EQ(form.controlAt(centre.x(), centre.y()), &banner);
    clickAtCentre();
    EXPECT_EQ(form.log.filter("Click").value(0), "Label1_Click 46");

    // Has the same rectangle as the moved banner, hence the same centre. A new control has not
    // been raised, so it goes beneath those that have been. The flush lets the view make its
    // widget.
    form.Command1.create(3, ControlSpec::at(900, 2300, 3000, 450).withCaption(QStringLiteral("late")));
    view.flush();
    EXPECT_EQ(form.controlAt(centre.x(), centre.y()), &banner);
    clickAtCentre();
    EXPECT_EQ(form.log.filter("Click").value(0), "Label1_Click 46");

    // Raising another puts it above; raising the top one again changes nothing.
    form.Command1[3].raise();
    form.Command1[3].raise();
    // The first raise gives 2, above the banner's 1. The second finds the control already on top
    // and leaves the number as it is.
    EXPECT_EQ(form.Command1[3].stackOrder(), 2u);
    view.flush();
    EXPECT_EQ(form.controlAt(centre.x(), centre.y()), &form.Command1[3]);
    clickAtCentre();
    EXPECT_EQ(form.log.filter("Click").value(0), "Command1_Click 3");
}

TEST_F(FormViewTest, ClickingAButtonTakesTheFocusFromTheBoxFirst) {
    QTest::mouseClick(edit(0), Qt::LeftButton);
    form.log.clear();
    QTest::mouseClick(widget(form.Command1[1]), Qt::LeftButton);
    // The box loses the focus before the click handler runs, so work done in LostFocus is finished
    // by the time the button acts.
    EXPECT_THAT(form.log, ::testing::ElementsAre("Text1_LostFocus 0", "Command1_Click 1"));
    EXPECT_EQ(form.focusedControl(), &form.Command1[1]);
}

TEST_F(FormViewTest, APictureBoxPaintsInTwipsThroughItsHandler) {
    // Grabbing paints the view now, which runs the paint handler and sets paintScale. The pixels
    // are read below with widget coordinates, which fits a device pixel ratio of 1.
    const QImage shot = view.grab().toImage();
    EXPECT_DOUBLE_EQ(form.paintScale, 1.0 / 15);
    const QPoint origin = widget(form.Picture1[0])->geometry().topLeft();
    // The handler fills 1500 twips, or 100 pixels, of a box 400 pixels wide: x = 50 lies within
    // the yellow part and x = 200 beyond it.
    EXPECT_EQ(shot.pixelColor(origin + QPoint(50, 10)), QColor(Qt::yellow));  // inside the first 1500 twips
    EXPECT_EQ(shot.pixelColor(origin + QPoint(200, 10)), QColor(Qt::black));  // the box's back colour
}

TEST_F(FormViewTest, AScreenshotIsWrittenAsPng) {
    QTemporaryDir dir;
    // The shots folder does not exist in the new temporary directory, so saving has to create it.
    const QString path = dir.filePath("shots/QV09X.png");
    QString error;
    ASSERT_TRUE(saveScreenshot(view, path, &error)) << error.toStdString();
    const QImage png(path);
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.size(), view.size());
    EXPECT_EQ(png.pixelColor(widget(form.Label1[46])->geometry().center()), QColor(Qt::red));
}

TEST_F(FormViewTest, EveryControlIsNamedByArrayAndIndexForAssistiveTools) {
    struct Case {
        const Control* control;
        const char* name;
        const char* text;
    };
    // Set through the model, so the flush is needed before the accessible description can show it.
    form.Text1[1].setText(QStringLiteral("118"));
    view.flush();
    const Case cases[] = {{&form.Label1[5], "Label1(5)", "five"},
                          {&form.Command1[2], "Command1(2)", "B2"},
                          {&form.Text1[1], "Text1(1)", "118"},
                          {&form.Picture1[0], "Picture1(0)", ""}};
    for (const Case& c : cases) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget(*c.control));
        ASSERT_NE(a, nullptr) << c.name;
        // The name says which control it is and stays free of its content; the content goes into
        // the description, which is empty for a picture box.
        EXPECT_EQ(a->text(QAccessible::Name), QString::fromLatin1(c.name));
        EXPECT_EQ(a->text(QAccessible::Description), QString::fromLatin1(c.text)) << c.name;
    }
    // A caption set later, and a box the operator typed into, say so too.
    form.Label1[5].setCaption(QStringLiteral("changed"));
    view.flush();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(widget(form.Label1[5]))->text(QAccessible::Description), "changed");
    QTest::mouseClick(edit(0), Qt::LeftButton);
    QTest::keyClicks(edit(0), "42");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(edit(0))->text(QAccessible::Description), "42");
}

struct PixelCase {
    const char* what;
    // The two lists match by position: the first pixel rectangle belongs to the first twips
    // rectangle.
    std::vector<QRect> twips, pixels;
};

// Rows of a grid: tops at `top` + k * `pitch`.
std::vector<QRect> rows(int n, int left, int top, int pitch, int width, int height) {
    std::vector<QRect> out;
    // For the cup grid, the last of 16 rows begins at 5400 + 15 * 310 = 10050 twips.
    for (int k = 0; k < n; ++k) out.emplace_back(left, top + k * pitch, width, height);
    return out;
}

TEST(FormViewPixels, CellsKeepTheirGapsAndAGridItsPitch) {
    // Rack letters: the pitch 385 / 15 = 25.67 is cut to 25, and a gap in twips keeps each cell
    // one pixel short of it, at 24. The twips run from 4 to 80 pixels, 76 wide, but the pixel row
    // needs only 2 * 25 + 24 = 74. Half of the 2 left over moves the start from 4 to 5. The cup
    // grid works alike: 329.67 pixels high against 15 * 20 + 19 = 319, so its top moves from 360
    // to 365.
    const PixelCase cases[] = {
        {"one cell: both edges rounded", {QRect(60, 60, 1100, 360)}, {QRect(4, 4, 73, 24)}},
        {"two cells 15 twips apart stay a pixel apart",
         {QRect(0, 0, 370, 300), QRect(385, 0, 200, 300)},
         {QRect(0, 0, 25, 20), QRect(26, 0, 13, 20)}},
        {"rack letters: a pitch of 25.67 pixels becomes 25, each cell a pixel short of it",
         {QRect(60, 480, 370, 300), QRect(445, 480, 370, 300), QRect(830, 480, 370, 300)},
         {QRect(5, 32, 24, 20), QRect(30, 32, 24, 20), QRect(55, 32, 24, 20)}},
        {"cup grid: 16 rows of one height at one pitch, centred on the twips' rows",
         rows(16, 0, 5400, 310, 230, 295), rows(16, 0, 365, 20, 15, 19)},
        {"cells that touch in twips touch in pixels",
         {QRect(0, 0, 240, 240), QRect(240, 0, 240, 240), QRect(480, 0, 240, 240)},
         {QRect(0, 0, 16, 16), QRect(16, 0, 16, 16), QRect(32, 0, 16, 16)}},
        {"a cell that only begins a longer run keeps its own rounding",
         {QRect(0, 0, 90, 90), QRect(100, 0, 90, 90), QRect(340, 0, 90, 90), QRect(580, 0, 90, 90)},
         {QRect(0, 0, 6, 6), QRect(7, 0, 6, 6), QRect(23, 0, 6, 6), QRect(39, 0, 6, 6)}},
        {"far outside the window", {QRect(-20000, 9360, 4620, 1000)}, {QRect(-1333, 624, 308, 67)}},
    };
    // Outside a grid the edges are rounded, not the width. The cell far outside runs from -1333.3
    // to -1025.3, so it begins at -1333 and is 308 wide. In the "longer run" case the steps are
    // 100, 240 and 240 twips: the first cell does not share the pitch of the others, and 100 / 15
    // = 6.67 puts the second at 7.
    for (const PixelCase& c : cases) EXPECT_EQ(pixelRectsOf(c.twips, 15), c.pixels) << c.what;
}

TEST(FormViewPixels, ACaptionThatDoesNotFitIsDrawnSmaller) {
    QFont font = QApplication::font();
    font.setPointSizeF(6.5);
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    const QRect cell(0, 0, 15, 19);  // a cup-grid cell
    // A caption that fits gets the same font back, unchanged.
    EXPECT_EQ(fittedFont(font, cell, flags, QStringLiteral("7")), font);
    for (const char* text : {"180", "1234.5"}) {
        const QFont f = fittedFont(font, cell, flags, QString::fromLatin1(text));
        EXPECT_LT(f.pointSizeF(), font.pointSizeF()) << text;
        // Measured with the flags used for fitting, since word wrap affects the size. Neither text
        // has a space to break at, so a smaller font is what makes them fit.
        const QRect need = QFontMetrics(f).boundingRect(cell, flags, QString::fromLatin1(text));
        EXPECT_LE(need.width(), cell.width()) << text;
        EXPECT_LE(need.height(), cell.height()) << text;
    }
}

TEST(QtWindowManagerTest, QTimersDriveTheTimersOfLoadedFormsAndSurviveAFailingTick) {
    QtWindowManager wm;
    SampleForm form(wm);
    form.duringTick = [] { throw std::runtime_error("bad record"); };
    form.load();  // loaded, never shown: its timers tick all the same
    // A tick counts even when its handler throws. Reaching 3 shows that the error is caught at
    // each tick and does not stop the timer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.Timer1.ticks() >= 3; }));
    form.Timer1.setInterval(0);
    const int ticks = form.Timer1.ticks();
    // Five periods of the design's 10 ms, long enough for a timer still running to show itself.
    QTest::qWait(50);
    EXPECT_EQ(form.Timer1.ticks(), ticks);
    // A view is made when a form is shown, not when it is loaded.
    EXPECT_EQ(wm.viewOf(form), nullptr);
}

TEST(QtWindowManagerTest, AModalShowWaitsUntilTheFormIsHiddenWhileOtherTimersRun) {
    QtWindowManager wm;
    SampleForm main(wm, QStringLiteral("QV09E"));
    SampleForm dialog(wm, QStringLiteral("qv3KG1"));
    main.load();
    dialog.onLoad([&] {
        // The hide has to be set up before show() blocks. It is started from the load, which
        // show() triggers, and fires inside the event loop that show() runs while waiting.
        QTimer::singleShot(100, [&] { dialog.hide(); });
    });
    const int before = main.Timer1.ticks();
    dialog.show(Modality::Modal);
    EXPECT_FALSE(dialog.isVisible());
    // The other form is loaded but not shown; its ticks prove that the modal wait keeps serving
    // timers.
    EXPECT_GT(main.Timer1.ticks(), before);
    // Hiding keeps the view, whereas unloading removes it.
    ASSERT_NE(wm.viewOf(dialog), nullptr);
    EXPECT_FALSE(wm.viewOf(dialog)->isVisible());
}

TEST(QtWindowManagerTest, EveryActivationReachesTheForm) {
    QtWindowManager wm;
    SampleForm form(wm);
    auto activations = [&] { return form.log.count("Form_Activate"); };
    form.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return activations() == 1; }));
    // Another window (another program's, a message box) takes the activation and gives it back.
    QWidget other;
    other.show();
    other.activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return other.isActiveWindow(); }));
    // Losing the activation to a foreign window is not reported as an activation; the count rises
    // only when the form gets it back.
    EXPECT_EQ(activations(), 1);
    wm.viewOf(form)->activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return activations() == 2; }));
}

TEST(QtWindowManagerTest, ShowingActivatesAndTheCloseBoxUnloads) {
    QtWindowManager wm;
    SampleForm form(wm);
    form.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.log.count("Form_Activate") == 1; }));
    FormView* view = wm.viewOf(form);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->windowTitle(), "sample");
    // Closing the window unloads the form, which runs Form_Unload and drops the view. The old
    // pointer must not be used after this.
    view->close();
    EXPECT_FALSE(form.isLoaded());
    EXPECT_EQ(form.log.last(), "Form_Unload");
    EXPECT_EQ(wm.viewOf(form), nullptr);
    form.show();  // loads afresh with a new view
    // The log belongs to the form object and survives the unload, so it holds both loads.
    EXPECT_EQ(form.log.count("Form_Load"), 2);
    ASSERT_NE(wm.viewOf(form), nullptr);
    EXPECT_EQ(static_cast<QLabel*>(wm.viewOf(form)->widgetOf(form.Label1[46]))->text(), "banner");
}

// A message box open over a window that goes away meanwhile (a quit request
// closes it, its screen unloads): the box must end with it, never be freed
// by the window's view while its caller still holds it.
TEST(MessageBoxAlertTest, TheWindowUnderAnOpenBoxMayGoAway) {
    QtWindowManager wm;
    SampleForm form(wm);
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return wm.viewOf(form) && wm.viewOf(form)->isActiveWindow(); }));
    // While the box is open: the form unloads, and its view is deleted.
    QTimer::singleShot(100, [&] { form.unload(); });
    // A guard against a box that stays: closed as with its close box.
    QTimer::singleShot(2000, [&] {
        // This timer can still be pending when the test has ended, so its body must not touch the
        // test's locals.
        if (QWidget* box = QApplication::activeModalWidget()) box->close();
    });
    MessageBoxAlert alert;
    // Blocks in an event loop of its own, in which the timers above fire. The unload therefore
    // happens while this call still has its box open.
    const AlertAnswer answer = alert.alert(QStringLiteral("Stop the machine and end?"), AlertButtons::YesNo);
    // A box that ends without a button pressed counts as No, so the machine is not stopped by a
    // window going away.
    EXPECT_EQ(answer, AlertAnswer::No);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(wm.viewOf(form), nullptr);
}

}  // namespace
}  // namespace qv
