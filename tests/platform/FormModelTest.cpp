/*
 * Exercises the form model without real windows: tests trigger events through the arrays and
 * timers, a recording window manager takes the shows, alerts and end requests, and the log and the
 * controls are then checked. The fixture loads the form but does not show it, so Form_Load is
 * already in the log when a test begins; tests that compare the whole log of this form clear it
 * first. A handler set by a test takes the place of the one from the sample form.
 */
#include "tests/platform/FormFixture.h"

#include "platform/Yield.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qv {
namespace {

using test::SampleForm;
using ::testing::ElementsAre;

class FormModelTest : public ::testing::Test {
protected:
    FormModelTest() { form.load(); }
    // Declared before the form, which is built with it and must be destroyed first.
    RecordingWindowManager wm;
    SampleForm form{wm};
};

TEST(ColourTest, PaletteNumbersGiveTheStandardSixteenColours) {
    struct Case {
        int n;
        QRgb rgb;
    };
    for (const Case& c : {Case{0, qRgb(0, 0, 0)}, Case{1, qRgb(0, 0, 128)}, Case{4, qRgb(128, 0, 0)},
                          Case{6, qRgb(128, 128, 0)}, Case{7, qRgb(192, 192, 192)}, Case{8, qRgb(128, 128, 128)},
                          Case{11, qRgb(0, 255, 255)}, Case{12, qRgb(255, 0, 0)}, Case{14, qRgb(255, 255, 0)},
                          Case{15, qRgb(255, 255, 255)}})
        EXPECT_EQ(Colour(c.n).value(), c.rgb) << c.n;
    EXPECT_EQ(Colour(12), rgb(255, 0, 0));  // compared by what they show
    // Components outside 0 to 255 are clamped: 300 becomes 255 and -5 becomes 0.
    EXPECT_EQ(rgb(300, -5, 60).value(), qRgb(255, 0, 60));
    // A default-made colour differs from palette number 0, so black has to be asked for.
    EXPECT_FALSE(Colour() == Colour(0));
    EXPECT_THROW(Colour(16), std::out_of_range);
    EXPECT_THROW(Colour(-1), std::out_of_range);
}

TEST_F(FormModelTest, ArraysHoldExactlyTheIndexesTheFormCreates) {
    EXPECT_EQ(form.Label1.count(), 3);
    EXPECT_EQ(form.Label1.indexes(), (std::vector<int>{0, 5, 46}));
    EXPECT_TRUE(form.Label1.contains(46));
    EXPECT_FALSE(form.Label1.contains(1));
    EXPECT_FALSE(form.Label1.contains(-1));
    // A missing index gives null from get() but throws from operator[], both in a gap (1) and past
    // the highest index (47).
    EXPECT_EQ(form.Label1.get(1), nullptr);
    EXPECT_THROW(form.Label1[1], std::out_of_range);
    EXPECT_THROW(form.Label1[47], std::out_of_range);
    // Creating an index twice is refused, and the checks after it show that the first control
    // keeps its caption and colour.
    EXPECT_THROW(form.Label1.create(5), std::logic_error);
    EXPECT_EQ(form.Label1[5].caption(), "five");
    EXPECT_EQ(form.Label1[5].backColor(), Colour(3));
    EXPECT_EQ(form.Label1[46].index(), 46);
    EXPECT_EQ(&form.Label1[46].array(), &form.Label1);
}

TEST_F(FormModelTest, EachHandlerReceivesTheIndexOfItsControl) {
    form.log.clear();
    form.Label1.click(46);
    form.Label1.click(0);
    form.Command1.click(2);
    form.Picture1.click(0);
    form.Text1.gotFocus(1);
    EXPECT_THAT(form.log, ElementsAre("Label1_Click 46", "Label1_Click 0", "Command1_Click 2", "Picture1_Click 0",
                                      "Text1_GotFocus 1"));
}

TEST_F(FormModelTest, AnErrorInAnEventIsCaughtAtTheEventAndTheFormGoesOn) {
    form.Label1.onClick([&](int i) { form.Label1[i + 1].setCaption("x"); });  // no Label1(1)
    EXPECT_THROW(form.Label1.click(0), std::out_of_range);  // a direct call passes it to the caller
    // deliver() is the boundary for errors: it catches what the handler throws and reports false.
    // Here the handler looks for Label1(1), which was not created.
    EXPECT_FALSE(form.deliver([&] { form.Label1.click(0); }));
    // Label1(4) was not created either, but click() hands the index to the handler without needing
    // the control, and 4 + 1 = 5 exists.
    EXPECT_TRUE(form.deliver([&] { form.Label1.click(4); }));
    EXPECT_EQ(form.Label1[5].caption(), "x");
}

TEST_F(FormModelTest, AHiddenLabelIsOneMovedToLeftMinus20000) {
    Label& banner = form.Label1[46];
    banner.setLeft(-20000);
    EXPECT_EQ(banner.left(), -20000);
    EXPECT_EQ(banner.top(), 1050);
    EXPECT_TRUE(banner.visible());  // still visible as a control: only out of view
}

TEST_F(FormModelTest, FocusMovesWithLostFocusFirstAndSkipsLabelsAndDisabledControls) {
    form.log.clear();
    form.Text1[0].setFocus();
    form.Text1[2].setFocus();
    form.Text1[2].setFocus();  // already there: nothing
    form.Text1[1].setEnabled(false);
    // Focus asked for a disabled box is ignored as a whole: Text1(2) keeps it and gets no
    // LostFocus.
    form.Text1[1].setFocus();
    EXPECT_THAT(form.log, ElementsAre("Text1_GotFocus 0", "Text1_LostFocus 0", "Text1_GotFocus 2"));
    EXPECT_TRUE(form.Text1[2].hasFocus());
    form.Command1[0].setFocus();  // a button takes the focus too
    EXPECT_EQ(form.focusedControl(), &form.Command1[0]);
    // The button array has no focus handler here, so the box's LostFocus is the last entry.
    EXPECT_EQ(form.log.last(), "Text1_LostFocus 2");
}

struct TypingCase {
    // Serves as the test's name too, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    QString start;
    // Number of characters before the caret when typing starts.
    int caret;
    bool overwrite;
    bool digitsOnly;
    // One key stroke per character; \b and \r stand for Backspace and Enter.
    QString typed;
    QString expected;
};
// GoogleTest finds this by its name and prints the case name in its messages instead of the raw
// bytes of the struct.
void PrintTo(const TypingCase& c, std::ostream* os) { *os << c.name; }

class FormTypingTest : public FormModelTest, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(FormTypingTest, KeyStrokesEditTheBoxAsTheHandlersAsk) {
    const TypingCase& c = GetParam();
    TextBox& box = form.Text1[0];
    box.setText(c.start);
    // Must follow setText(), because a new text puts the caret back at the start.
    box.setSelStart(c.caret);
    form.overwrite = c.overwrite;
    form.digitsOnly = c.digitsOnly;
    form.Text1.type(0, c.typed);
    EXPECT_EQ(box.text(), c.expected);
}

// In "overwrite" the caret stands before 456: 7 replaces 4, 8 replaces 5, and 786 remains. In
// "overwritePastTheEnd" it stands after the 4 of 45: 7 replaces 5, then 8 and 9 find nothing to
// replace and are appended, giving 4789. In "swallowed" the handler sets the codes of a and the
// full stop to 0, which leaves 12.
INSTANTIATE_TEST_SUITE_P(Cases, FormTypingTest,
                         ::testing::Values(TypingCase{"insert", "", 0, false, false, "12", "12"},
                                           TypingCase{"insertInside", "15", 1, false, false, "34", "1345"},
                                           TypingCase{"overwrite", "456", 0, true, false, "78", "786"},
                                           TypingCase{"overwritePastTheEnd", "45", 1, true, false, "789", "4789"},
                                           TypingCase{"swallowed", "", 0, false, true, "1a2.", "12"},
                                           TypingCase{"backspace", "123", 3, false, false, "\b", "12"},
                                           TypingCase{"backspaceAtStart", "123", 0, false, false, "\b", "123"},
                                           TypingCase{"enterTypesNothing", "7", 1, false, false, "\r", "7"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormModelTest, EnterAndUpArrowMoveTheFocusThroughTheHandlers) {
    form.Text1[0].setFocus();
    form.Text1.type(0, "\r");
    EXPECT_TRUE(form.Text1[1].hasFocus());
    // Up makes no character, hence the empty QChar; the move back happens in the KeyDown handler.
    EXPECT_TRUE(form.Text1.keyStroke(1, key::Up, 0, QChar()));
    EXPECT_TRUE(form.Text1[0].hasFocus());
    // Only the tail is compared, since the log also holds the load, the first focus and the key
    // press.
    EXPECT_THAT(form.log.mid(form.log.size() - 3),
                ElementsAre("Text1_GotFocus 1", "Text1_LostFocus 1", "Text1_GotFocus 0"));
}

TEST_F(FormModelTest, ChangeRunsForEveryNewTextAndNotInsideItself) {
    form.log.clear();
    form.Text1[1].setText("88");
    form.Text1[1].setText("88");  // the same text: no change
    form.Text1.type(1, "9");
    EXPECT_THAT(form.log.filter("Change"), ElementsAre("Text1_Change 1", "Text1_Change 1"));
    EXPECT_EQ(form.Text1[1].text(), "988");  // a new text puts the caret at the start

    int runs = 0;
    form.Text1.onChange([&](int i) {
        ++runs;
        // Trimming " 5 " to "5" is itself a change of text, made while the handler runs. It takes
        // effect without a second run, so a handler may correct its own box without looping.
        form.Text1[i].setText(form.Text1[i].text().trimmed());
    });
    form.Text1[2].setText(" 5 ");
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(form.Text1[2].text(), "5");
}

TEST_F(FormModelTest, ShowLoadsOnceAndActivatesWhenAnotherFormWasActive) {
    SampleForm other(wm, QStringLiteral("QV09C"));
    form.log.clear();
    form.show();
    form.show();  // already the active window
    other.show();
    // The form gets Form_Activate but no second GotFocus, because its first box never lost the
    // focus within the form.
    other.unload();  // the form shown before it becomes active again
    // The first activation also gives the focus to the first box in tab order.
    EXPECT_THAT(form.log, ElementsAre("Form_Activate", "Text1_GotFocus 0", "Form_Activate"));
    EXPECT_THAT(other.log, ElementsAre("Form_Load", "Form_Activate", "Text1_GotFocus 0", "Form_Unload"));
    EXPECT_EQ(wm.activeForm(), &form);
}

TEST_F(FormModelTest, AModalOpenIsRecordedAndReturnsAtOnceInTests) {
    SampleForm dialog(wm, QStringLiteral("qv3KG1"));
    bool after = false;
    form.Command1.onClick([&](int) {
        // With the recording manager this call returns at once, so the line after it runs although
        // the dialog is still visible. Under the Qt manager it waits until the dialog is hidden.
        dialog.show(Modality::Modal);
        after = true;
    });
    form.show();
    form.Command1.click(1);
    EXPECT_TRUE(after);
    EXPECT_THAT(wm.showsOf("qv3KG1"), ElementsAre(Modality::Modal));
    EXPECT_THAT(wm.showsOf("QV09X"), ElementsAre(Modality::Modeless));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.modality(), Modality::Modal);
}

TEST_F(FormModelTest, UnloadDropsTheControlsAndReloadRestoresTheirDesign) {
    form.Label1[0].setCaption("changed");
    form.setCaption("changed");
    form.keptAcrossUnload = 7;
    form.unload();
    EXPECT_FALSE(form.isLoaded());
    EXPECT_EQ(form.Label1.count(), 0);
    EXPECT_EQ(form.log.last(), "Form_Unload");
    form.load();
    EXPECT_EQ(form.Label1[0].caption(), "zero");
    EXPECT_EQ(form.caption(), "sample");
    EXPECT_EQ(form.keptAcrossUnload, 7);
    // One entry from the fixture's load and one from the reload; the log is not cleared by
    // unloading.
    EXPECT_EQ(form.log.filter("Form_Load").size(), 2);
}

TEST_F(FormModelTest, AlertsAreRecordedAndAnsweredAsConfigured) {
    // Holds for one alert only. The next YesNo alert falls back to Yes, and one without a choice
    // of buttons answers Ok.
    wm.recordedAlerts().answerNext(AlertAnswer::No);
    EXPECT_EQ(form.alert("save?", AlertButtons::YesNo), AlertAnswer::No);
    EXPECT_EQ(form.alert("again?", AlertButtons::YesNo), AlertAnswer::Yes);
    EXPECT_EQ(form.alert("<<<<<    stop    >>>>>"), AlertAnswer::Ok);
    ASSERT_EQ(wm.recordedAlerts().shown().size(), 3u);
    EXPECT_EQ(wm.recordedAlerts().lastText(), "<<<<<    stop    >>>>>");
}

TEST_F(FormModelTest, TimersTickOnlyWhileArmed) {
    struct Step {
        const char* what;
        std::function<void()> act;
        bool fires;
    };
    // The steps build on each other and must stay in this order: "enabled" undoes "disabled", and
    // the reload brings back the 10 ms of the design after the unload has disarmed the timer.
    const Step steps[] = {
        {"design interval 10 ms", [] {}, true},
        {"interval 0 stops it", [&] { form.Timer1.setInterval(0); }, false},
        {"interval again", [&] { form.Timer1.setInterval(10); }, true},
        {"disabled", [&] { form.Timer1.setEnabled(false); }, false},
        {"enabled", [&] { form.Timer1.setEnabled(true); }, true},
        {"form unloaded", [&] { form.unload(); }, false},
        {"reloaded: design values", [&] { form.load(); }, true},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(form.Timer1.fire(), s.fires) << s.what;
        EXPECT_EQ(form.Timer1.armed(), s.fires) << s.what;
    }
    EXPECT_FALSE(form.Timer2.fire());  // no interval by design
}

TEST_F(FormModelTest, ATickIsNeverEnteredAgainWhileItRuns) {
    ScriptedYielder yielder;
    // Starts as true so that false afterwards proves that the inner fire() was really tried and
    // refused.
    bool innerRan = true;
    bool scheduled = false;
    form.duringTick = [&] {
        // Scheduled on the first tick only. yieldNow() then runs it in the middle of that tick;
        // the refused tick is dropped, not made up later, so ticks() stays at 1.
        if (!scheduled) yielder.schedule([&] { innerRan = form.Timer1.fire(); });
        scheduled = true;
        yielder.yieldNow();  // the timer comes due again during the yield
    };
    EXPECT_TRUE(form.Timer1.fire());
    EXPECT_FALSE(innerRan);
    EXPECT_EQ(form.Timer1.ticks(), 1);
    EXPECT_FALSE(form.Timer1.running());
    form.duringTick = nullptr;
    EXPECT_TRUE(form.Timer1.fire());  // and ticks again afterwards
}

TEST_F(FormModelTest, ATimerThatStopsItselfAndTheDriverIsTold) {
    int told = 0;
    form.Timer1.setWatcher([&] { ++told; });
    form.duringTick = [&] { form.Timer1.setInterval(0); };
    EXPECT_TRUE(form.Timer1.fire());
    EXPECT_FALSE(form.Timer1.fire());
    form.Timer1.setInterval(0);  // no change
    form.Timer1.setInterval(1);
    // The watcher runs on a change of interval: once when the tick sets 10 to 0 and once for 0 to
    // 1. Setting 0 again and the refused fire() do not count.
    EXPECT_EQ(told, 2);
}

// Stands in for a view and counts how often the form notifies it, without taking the changes by
// itself.
class CountingListener final : public FormListener {
public:
    void formChanged() override { ++changes; }
    void controlsDropped() override { ++drops; }
    int changes = 0;
    int drops = 0;
};

TEST_F(FormModelTest, AViewIsToldOncePerBatchAndGetsEachChangedControlOnce) {
    CountingListener view;
    form.setListener(&view);
    for (int i = 0; i < 100; ++i) form.Label1[5].setCaption(QString::number(i));
    form.Label1[0].setCaption("zero");  // unchanged
    form.Label1[46].setBackColor(9);
    form.Label1[46].setLeft(-20000);
    form.setBackColor(rgb(255, 0, 0));
    // The first change of a batch notifies the view, and later ones only add to what is waiting. A
    // hundred captions, two changes to the banner and the form's colour thus make one call.
    EXPECT_EQ(view.changes, 1);
    const std::vector<Control*> changed = form.takeChangedControls();
    EXPECT_THAT(changed, ElementsAre(&form.Label1[5], &form.Label1[46]));
    // Taking returns the kinds of change as bits and clears them. The form's own changes are kept
    // apart and taken by takeFormChanges().
    EXPECT_EQ(form.Label1[46].takeChanges(), unsigned(Control::Colours | Control::Geometry));
    EXPECT_EQ(form.Label1[5].takeChanges(), unsigned(Control::Content));
    EXPECT_EQ(form.takeFormChanges(), unsigned(Form::BackColour));
    // With the earlier changes taken, this one begins a new batch and so notifies again.
    form.Label1[5].setCaption("again");
    EXPECT_EQ(view.changes, 2);
    form.unload();
    EXPECT_EQ(view.drops, 1);
    // The listener is a local and is destroyed before the fixture's form, so the form must let go
    // of it here.
    form.setListener(nullptr);
}

TEST_F(FormModelTest, EndingTheProgramGoesThroughTheWindowManager) {
    form.Command1.onClick([&](int) { form.windows().endProgram(); });
    form.Command1.click(0);
    // The recording manager only counts the request, and the test process goes on.
    EXPECT_EQ(wm.endRequests(), 1);
    EXPECT_EQ(form.screenWidth(), 19200);
}

}  // namespace
}  // namespace qv
