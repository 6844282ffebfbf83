// The shared editing pattern on a small screen: three boxes of settings
// file 15, a code box, END and a locked Save.
#include "platform/forms/FormView.h"
#include <QDir>
#include <QRegularExpression>
#include <QLineEdit>
#include <cstdio>
#include "platform/forms/KeyCodes.h"
#include "tests/setup/SetupRig.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Counts and logs what the shared pattern calls back, so the tests can read loads, cleanUps and
// checked instead of guessing from the boxes. Text1 and Command1 are declared below the
// constructor, but their initialisers run before its body, so the pointers given to usePattern are
// already good.
class ProbeScreen final : public SetupScreen {
public:
    static constexpr int16_t kFile = 15;
    static constexpr int kCodeBox = 3;

    ProbeScreen(WindowManager& wm, const SetupServices& s, LastEnter last)
        : SetupScreen(wm, QStringLiteral("PROBE"), s) {
        // keepsOldText is what restoreOldText in checkEntry relies on. codeUnlocks names
        // Command1[1], the Save button, and lastBoxes makes Enter in the code box follow the
        // variant passed in.
        usePattern({.boxes = &Text1,
                    .buttons = &Command1,
                    .codeBox = kCodeBox,
                    .lastBoxes = {kCodeBox},
                    .lastEnter = last,
                    .keepsOldText = true,
                    .codeUnlocks = {1}});
        // Runs once per load, not per show. Boxes 0, 1 and 2 take records 1, 2 and 3, the same
        // mapping the Save handler uses.
        onLoad([this] {
            ++loads;
            centre();
            fillBoxes(kFile, consecutive(0, 1, 3));
        });
        // Save tests enabled() itself, so a click sent to the locked button writes nothing. END
        // only unloads.
        Command1.onClick([this](int i) {
            if (i == 0) unload();
            if (i == 1 && Command1[1].enabled()) saveBoxes(kFile, consecutive(0, 1, 3));
        });
    }

    TextBoxArray Text1{*this, QStringLiteral("Text1")};
    ButtonArray Command1{*this, QStringLiteral("Command1")};
    int loads = 0;
    int cleanUps = 0;
    // Entries as "index:text", in the order the pattern handed them to checkEntry.
    QStringList checked;

protected:
    // Save is created disabled here, which is why a reopened screen is locked again without
    // further code.
    void design() override {
        setGeometry(0, 0, 6000, 3000);
        for (int i = 0; i < 3; ++i) Text1.create(i, ControlSpec::at(120 + i * 1500, 120, 1400, 345));
        Text1.create(kCodeBox, codeBox(ControlSpec::at(120, 600, 1400, 345)));
        Command1.create(1, ControlSpec::at(120, 1200, 1400, 480).disabled());
        Command1.create(0, ControlSpec::at(1620, 1200, 1400, 480));
    }
    // Logs first, so a refused entry is still recorded. Box 2 takes values up to 9: 12 is put back
    // to the old text, 7 stays.
    void checkEntry(int index, const QString& s) override {
        checked << QStringLiteral("%1:%2").arg(index).arg(s);
        if (index == 2 && valueOf(s) > 9) restoreOldText(index);
    }
    void Form_Unload() override { ++cleanUps; }
};

class EditPatternTest : public test::SetupRig {
protected:
    // Showing the screen loads it, so a test writes its records before calling this. A second call
    // destroys the earlier screen, and references to it or its boxes dangle from then on.
    ProbeScreen& make(LastEnter last = LastEnter::FirstBox) {
        screen = std::make_unique<ProbeScreen>(wm, services, last);
        screen->show();
        return *screen;
    }
    std::unique_ptr<ProbeScreen> screen;
};

// A typed character replaces the one at the caret and moves on: 77 typed at caret 1 turns 1234
// into 1734, then 1774, with the caret at 3. Backspace inside the text removes the character after
// the caret, which stays put; at the end it removes the last one.
TEST_F(EditPatternTest, TypingOverwritesAtTheCaretAndBackspaceDeletesThere) {
    write(ProbeScreen::kFile, 1, "1234");
    struct Case {
        const char* name;
        int caret;
        QString keys;
        const char* text;
        int caretAfter;
    };
    const QChar bs(key::Backspace);
    const Case cases[] = {
        {"a digit at the start", 0, QStringLiteral("9"), "9234", 1},
        {"two digits inside", 1, QStringLiteral("77"), "1774", 3},
        {"past the end appends", 4, QStringLiteral("56"), "123456", 6},
        {"backspace at the caret", 1, QString(bs), "134", 1},
        {"backspace at the end", 4, QString(bs), "123", 3},
        {"letters and signs pass", 0, QStringLiteral("-a"), "-a34", 2},
    };
    for (const Case& c : cases) {
        ProbeScreen& s = make();
        TextBox& b = s.Text1[0];
        b.setFocus();
        EXPECT_EQ(b.text(), QStringLiteral("1234")) << c.name;
        EXPECT_EQ(b.selStart(), 0) << c.name << ": the caret starts before the first character";
        // Set after the focus, because taking the focus puts the caret at 0.
        b.setSelStart(c.caret);
        s.Text1.type(0, c.keys);
        EXPECT_EQ(b.text(), QString::fromLatin1(c.text)) << c.name;
        EXPECT_EQ(b.selStart(), c.caretAfter) << c.name;
    }
}

// Leaving a box by Enter or by Up runs the check on it, which gives the three entries in checked.
// Up in box 0 and Down leave nothing, so they add no entry.
TEST_F(EditPatternTest, UpAndEnterMoveTheFocusAndSaveNothing) {
    ProbeScreen& s = make();
    s.Text1[0].setFocus();
    s.Text1.keyStroke(0, key::Up, 0, QChar());
    EXPECT_TRUE(s.Text1[0].hasFocus()) << "Up in box 0 stays";
    s.Text1.keyStroke(0, key::Down, 0, QChar());
    EXPECT_TRUE(s.Text1[0].hasFocus()) << "Down does nothing";
    s.Text1.type(0, QStringLiteral("5\r"));
    EXPECT_TRUE(s.Text1[1].hasFocus());
    s.Text1.type(1, QStringLiteral("\r"));
    EXPECT_TRUE(s.Text1[2].hasFocus());
    s.Text1.keyStroke(2, key::Up, 0, QChar());
    EXPECT_TRUE(s.Text1[1].hasFocus());
    EXPECT_EQ(record(ProbeScreen::kFile, 1), QByteArray(20, ' ')) << "nothing was saved";
    EXPECT_EQ(s.checked, (QStringList{QStringLiteral("0:5"), QStringLiteral("1:"), QStringLiteral("2:")}));
}

// The code box stays empty, so Enter cannot open the lock itself and the Save state is the one the
// case sets. FirstBox goes to box 0 even with Save open.
TEST_F(EditPatternTest, EnterInTheLastBoxTakesTheScreensVariant) {
    struct Case {
        LastEnter variant;
        bool saveOpen;
        const char* focusAfter;  // "save", "end", "box0", "code"
    };
    const Case cases[] = {
        {LastEnter::SaveIfEnabled, true, "save"},    {LastEnter::SaveIfEnabled, false, "code"},
        {LastEnter::SaveElseFirstBox, true, "save"}, {LastEnter::SaveElseFirstBox, false, "box0"},
        {LastEnter::FirstBox, true, "box0"},         {LastEnter::FirstBox, false, "box0"},
        {LastEnter::EndButton, false, "end"},
    };
    for (const Case& c : cases) {
        ProbeScreen& s = make(c.variant);
        if (c.saveOpen) s.Command1[1].setEnabled(true);
        s.Text1[ProbeScreen::kCodeBox].setFocus();
        s.Text1.type(ProbeScreen::kCodeBox, QStringLiteral("\r"));
        // The words are compared as QByteArray because == on two char pointers compares addresses.
        // The casts give the branches a common type, which a button and a text box pointer lack.
        const Control* expected = QByteArray(c.focusAfter) == "save"  ? static_cast<Control*>(&s.Command1[1])
                                  : QByteArray(c.focusAfter) == "end" ? &s.Command1[0]
                                  : QByteArray(c.focusAfter) == "box0"
                                      ? static_cast<Control*>(&s.Text1[0])
                                      : &s.Text1[ProbeScreen::kCodeBox];
        EXPECT_EQ(s.focusedControl(), expected) << int(c.variant) << " save open " << c.saveOpen;
    }
}

TEST_F(EditPatternTest, SaveWritesTrimmedTwentyCharacterRecords) {
    // Starts with text, so that blanks afterwards prove the empty box was written and not skipped.
    write(ProbeScreen::kFile, 3, "old");
    ProbeScreen& s = make();
    s.Command1[1].setEnabled(true);
    // Trimming has to come before the cut to 20 characters. The other way round the two leading
    // blanks would use up places and only 18 digits would be saved.
    enter(s.Text1, 0, QStringLiteral("  1234567890123456789012345  "));
    s.Text1[1].setFocus();
    s.Text1[1].takeEditedText(QString(200, QLatin1Char('7')), 200);  // a paste of 200 characters
    enter(s.Text1, 2, QString());
    s.Command1.click(1);
    EXPECT_EQ(record(ProbeScreen::kFile, 1), QByteArray("12345678901234567890"));
    EXPECT_EQ(record(ProbeScreen::kFile, 2), QByteArray(20, '7'));
    EXPECT_EQ(record(ProbeScreen::kFile, 3), QByteArray(20, ' ')) << "an empty box saves 20 blanks";
    EXPECT_EQ(store.settings.readValue(ProbeScreen::kFile, 3, 20), 0.0);
}

TEST_F(EditPatternTest, AFailedWriteIsReportedWithWhatWasWritten) {
    write(ProbeScreen::kFile, 1, "a");
    // The file has 10 records (200 bytes); nothing may grow it.
    ProbeScreen& s = make();
    s.Command1[1].setEnabled(true);
    // Removed only after make(), since the load reads the file. The folder then makes the write
    // fail, and the file must go first because a folder cannot be created under a name in use.
    std::remove(qPrintable(root.map(QStringLiteral("C:\\KVRSEXE\\QVDAT\\QV15.DAT"))));
    QDir().mkpath(root.map(QStringLiteral("C:\\KVRSEXE\\QVDAT\\QV15.DAT")));  // a folder in its place
    s.Command1.click(1);
    ASSERT_EQ(alerts().shown().size(), 1u);
    EXPECT_TRUE(alerts().lastText().contains(QStringLiteral("QV15.DAT record 1 was not written"))) << alerts().lastText().toStdString();
    EXPECT_TRUE(alerts().lastText().contains(QStringLiteral("No record was written")));
}

// Blanks around the code are ignored, but one extra character keeps the lock shut. Each case gets
// a new screen, so an opened lock never carries over.
TEST_F(EditPatternTest, TheCodeOpensTheLockOnlyWhenItMatchesTrimmed) {
    struct Case {
        QString typed;
        bool opens;
    };
    const Case cases[] = {
        {kSettingsCode, true},
        {kSettingsCode + QStringLiteral(" "), true},
        {QStringLiteral("  ") + kSettingsCode, true},
        {QStringLiteral("1234567890"), false},
        {kSettingsCode + QStringLiteral("1"), false},
        {QStringLiteral("1234567891*"), false},
        {QString(), false},
        {QString(25, QLatin1Char('9')), false},
    };
    for (const Case& c : cases) {
        ProbeScreen& s = make();
        enter(s.Text1, ProbeScreen::kCodeBox, c.typed);
        EXPECT_EQ(s.Command1[1].enabled(), c.opens) << c.typed.toStdString();
        // A code that opens is not an entry: the screen's checks do not see it.
        EXPECT_EQ(s.checked.filter(QRegularExpression(QStringLiteral("^3:"))).isEmpty(), c.opens) << c.typed.toStdString();
    }
}

TEST_F(EditPatternTest, OldTextComesBackAfterARefusedEntry) {
    write(ProbeScreen::kFile, 3, "4");
    ProbeScreen& s = make();
    enter(s.Text1, 2, QStringLiteral("12"));
    EXPECT_EQ(s.Text1[2].text(), QStringLiteral("4"));
    enter(s.Text1, 2, QStringLiteral("7"));
    EXPECT_EQ(s.Text1[2].text(), QStringLiteral("7"));
}

TEST_F(EditPatternTest, ASecondShowKeepsTheBoxesAndAReopenLoadsAndLocksAgain) {
    write(ProbeScreen::kFile, 1, "1");
    ProbeScreen& s = make();
    // Never saved, so the "1" seen after the reopen shows both that the box was filled from the
    // file and that END wrote nothing.
    s.Text1[0].setText(QStringLiteral("edited"));
    s.Command1[1].setEnabled(true);
    s.show();
    EXPECT_EQ(s.loads, 1);
    EXPECT_EQ(s.Text1[0].text(), QStringLiteral("edited"));
    s.Command1.click(0);  // END: nothing saved
    EXPECT_FALSE(s.isLoaded());
    s.show();
    EXPECT_EQ(s.loads, 2);
    EXPECT_EQ(s.Text1[0].text(), QStringLiteral("1"));
    EXPECT_FALSE(s.Command1[1].enabled());
    // design() places the screen at 0, so this also shows that centre() ran in the load.
    EXPECT_EQ(s.left(), (wm.screenSize().width() - s.width()) / 2) << "centred";
}

TEST_F(EditPatternTest, TheCloseBoxCleansUpAsEndDoes) {
    ProbeScreen& s = make();
    s.Command1.click(0);
    EXPECT_EQ(s.cleanUps, 1);
    s.show();
    {
        // The view is gone before the last count, so 2 means that closing cleaned up once and
        // destroying the view added nothing.
        FormView view(s);
        view.show();
        view.close();  // the window's close box
        EXPECT_FALSE(s.isLoaded());
    }
    EXPECT_EQ(s.cleanUps, 2);
}

TEST_F(EditPatternTest, TheCodeBoxShowsAsterisks) {
    ProbeScreen& s = make();
    EXPECT_EQ(s.Text1[ProbeScreen::kCodeBox].passwordChar(), QLatin1Char('*'));
    EXPECT_TRUE(s.Text1[0].passwordChar().isNull());
    FormView view(s);
    view.flush();
    // The cast gives null for any other widget class, hence the ASSERT before echoMode() is read.
    auto* edit = qobject_cast<QLineEdit*>(view.widgetOf(s.Text1[ProbeScreen::kCodeBox]));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
}

}  // namespace
}  // namespace qv
