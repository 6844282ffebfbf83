// The operator panel on the main screen itself: keys typed into the bottle
// boxes as the keyboard gives them, the language button, the side screens
// through the registry, and clicks on every label of the screen.
#include "tests/station/MainScreenRig.h"

#include "platform/forms/KeyCodes.h"
#include "platform/forms/ScreenRegistry.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

class PanelScreen : public test::MainScreenRig {
protected:
    QV09E& e() { return *screen; }
    // A key stroke into the box with the focus, as the keyboard gives it.
    void press(int keyCode, QChar c = QChar()) {
        Control* f = e().focusedControl();
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(&f->array(), static_cast<ControlArrayBase*>(&e().Text1));
        e().Text1.keyStroke(f->index(), keyCode, 0, c);
    }
    int focusedBox() {
        Control* f = e().focusedControl();
        return f && &f->array() == static_cast<ControlArrayBase*>(&e().Text1) ? f->index() : -1;
    }
};

TEST_F(PanelScreen, KeySequencesInTheBottleBoxes) {
    start();
    e().Text1[0].setFocus();
    EXPECT_EQ(e().editedChannelBox, 1);
    e().Text1.type(0, QStringLiteral("12"));
    EXPECT_EQ(e().state.channelBottle[1], 0);  // taken only when the box is left
    press(key::Enter, QChar(key::Enter));
    EXPECT_EQ(focusedBox(), 1);
    EXPECT_EQ(e().state.channelBottle[1], 12);
    EXPECT_EQ(e().editedChannelBox, 2);

    // Typing overwrites from the caret: "45" becomes "75".
    e().Text1[1].setText(QStringLiteral("45"));
    e().Text1[0].setFocus();
    e().Text1[1].setFocus();
    e().Text1.type(1, QStringLiteral("7"));
    EXPECT_EQ(e().Text1[1].text(), QStringLiteral("75"));

    // Up goes back one box; Enter in the last boxes goes to the first.
    press(key::Up);
    EXPECT_EQ(focusedBox(), 0);
    EXPECT_EQ(e().state.channelBottle[2], 75);
    e().Text1[28].setFocus();
    press(key::Enter, QChar(key::Enter));
    EXPECT_EQ(focusedBox(), 0);

    // An overlong entry is removed without a message; the channel keeps its bottle.
    wm.recordedAlerts().clear();
    e().Text1.type(0, QStringLiteral("4444"));
    e().Text1[1].setFocus();
    EXPECT_EQ(e().Text1[0].text(), QString());
    EXPECT_EQ(e().state.channelBottle[1], 12);
    // 0 and a number beyond the highest bottle leave a problem-list box empty, without a message.
    for (const char* typed : {"0", "999"}) {
        e().Text1[5].setFocus();
        e().Text1[5].takeEditedText(QString::fromLatin1(typed), 1);
        e().Text1[6].setFocus();
        EXPECT_EQ(e().Text1[5].text(), QString()) << typed;
    }
    EXPECT_TRUE(wm.recordedAlerts().shown().empty()) << wm.recordedAlerts().lastText().toStdString();

    // A pasted problem-list entry starts the countdown.
    e().Text1[5].setFocus();
    e().Text1[5].takeEditedText(QStringLiteral("88"), 2);
    e().Text1[6].setFocus();
    EXPECT_EQ(e().Timer2.interval(), 30);
}

TEST_F(PanelScreen, TheLanguageButtonSwitchesTheCaptionsDuringARun) {
    for (int16_t lang = 1; lang <= 3; ++lang) message(lang, 80, QStringLiteral("END %1").arg(lang));
    storedLanguage(1);
    general(settings::general::kLanguage, "1");
    start();
    e().state.stationRunState[1] = 3;  // station 1 runs
    const QString first = e().Command1[0].caption();
    QStringList seen{first};
    for (int k = 0; k < 3; ++k) {
        e().Label1.click(48);
        seen << e().Command1[0].caption();
    }
    EXPECT_EQ(seen.size(), 4);
    EXPECT_EQ(seen[3], seen[0]);
    EXPECT_EQ(QSet<QString>(seen.begin(), seen.end()).size(), 3) << seen.join(',').toStdString();
}

TEST_F(PanelScreen, SideScreensOpenThroughTheRegistry) {
    ScreenRegistry screens(wm);
    screens.add(QStringLiteral("QV09A4"), [this] { return std::make_unique<test::OtherScreen>(wm); });
    start();
    e().useScreens(screens);
    e().Label18.click(4);
    EXPECT_NE(screens.existing(QStringLiteral("QV09A4")), nullptr);
    // One that is not there is reported, not crashed on.
    wm.recordedAlerts().clear();
    e().Label9.click(4);
    EXPECT_EQ(wm.recordedAlerts().shown().size(), 1u);
}

// Every label of the screen clicked in a few states: no exception reaches
// the caller and no motion is asked while a dose runs.
TEST_F(PanelScreen, ClicksOnEveryLabelInEveryState) {
    start();
    for (int state = 0; state < 3; ++state) {
        e().state.queuePanelSetting = state == 1 ? 40 : 0;
        e().state.deleteMode = int16_t(state == 2);
        tables.doseCell(2, dose::kFlag) = 1;
        tables.unitCell(unit::kY, unit::kMaxTravel) = 10000;
        for (LabelArray* a : {&e().Label1, &e().Label2, &e().Label6, &e().Label8, &e().Label9, &e().Label10,
                              &e().Label16, &e().Label18, &e().Label19, &e().Label20}) {
            for (int i : a->indexes()) {
                if (a == &e().Label9 && i == 247) continue;
                EXPECT_NO_THROW(a->click(i)) << a->name().toStdString() << " " << i;
            }
        }
        EXPECT_EQ(tables.unitCell(unit::kY, unit::kState), 0);
    }
    // The hidden end, with a dose posted: asked first, as END asks.
    wm.recordedAlerts().answerNext(AlertAnswer::No);
    e().Label9.click(247);
    EXPECT_EQ(wm.endRequests(), 0);
    EXPECT_EQ(tables.doseCell(2, dose::kFlag), 1);
    wm.recordedAlerts().answerNext(AlertAnswer::Yes);
    e().Label9.click(247);
    EXPECT_EQ(wm.endRequests(), 1);
    EXPECT_EQ(tables.doseCell(2, dose::kFlag), 0);
}

}  // namespace
}  // namespace qv
