/*
 * Runs the bottle checks through the real main screen, so that text boxes, timer, labels and click
 * handlers take part. Each test calls start() before using the controls, then reads the outcome
 * from the controls and from the screen's state.
 */
#include "tests/station/MainScreenRig.h"

#include "station/BottleChecks.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// The checks and banners on the main screen's own controls.
class BottleChecksScreen : public test::MainScreenRig {
protected:
    QV09E& e() { return *screen; }
};

TEST_F(BottleChecksScreen, ListingWritesTheBoxAndRunsItsLostFocusHandler) {
    start();
    calls.clear();
    // Preset to a value the call does not give, so the 0 below proves it was written.
    int16_t found = 7;
    e().k2727(2, 88, found);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(e().Text1[4].text(), QStringLiteral("88"));
    // The box's lost-focus rule took the entry and started the countdown.
    EXPECT_EQ(e().Timer2.interval(), 30);
    EXPECT_EQ(e().state.channelBlockedBottle[2], 88);
    int16_t result = 0;
    // Refused with -1 because the bottle is now in a box.
    e().j100ddd(88, result);
    EXPECT_EQ(result, -1);
}

TEST_F(BottleChecksScreen, AFullListIsShownUntilTheOperatorClicksTheNotice) {
    start();
    // Fills boxes 4 to 27, the whole list; banners are hidden by a negative left position.
    for (int i = 4; i <= 27; ++i) e().Text1[i].setText(QString::number(i));
    EXPECT_LT(e().ProblemListBanner[0].left(), 0);
    int16_t found = 0;
    e().k2727(1, 100, found);
    const Label& notice = e().ProblemListBanner[0];
    EXPECT_EQ(notice.left(), QV09E::kProblemListBannerLeft);
    EXPECT_TRUE(notice.caption().endsWith(QStringLiteral("100"))) << notice.caption().toStdString();
    EXPECT_EQ(e().state.channelBlockedBottle[1], 100);
    e().ProblemListBanner.click(0);
    EXPECT_LT(e().ProblemListBanner[0].left(), 0);
}

TEST_F(BottleChecksScreen, LowContentReadsTheShownReading) {
    start();
    tables.lowContentLimit = 40;
    e().state.supervisorState[10] = 300;
    // 335 shown less 300 for the empty bottle leaves 35, below the limit of 40. Label18 counts
    // from 0, so head 3 is index 2.
    e().Label18[2].setCaption(QStringLiteral("335.00"));
    e().k100d100(3, 77);
    EXPECT_EQ(e().Text1[4].text(), QStringLiteral("77"));
    EXPECT_EQ(e().state.channelBlockedBottle[3], 77);
}

TEST_F(BottleChecksScreen, AnAnomalyBannerMovesIntoView) {
    message(2, 312, QStringLiteral("TOO LITTLE LIQUID"));
    start();
    EXPECT_EQ(e().Label1[54].left(), -20000);
    // The last argument appears in the caption padded to three digits, 53 as 053.
    e().prererer(996, 2, 53);
    EXPECT_EQ(e().Label1[54].caption(), QStringLiteral("TOO LITTLE LIQUID   (2)   053"));
    EXPECT_EQ(e().Label1[54].left(), 1680);
    EXPECT_EQ(e().Label1[54].top(), 9960);
    EXPECT_EQ(e().Label1[53].left(), -20000);
}

}  // namespace
}  // namespace qv
