/*
 * Checks that the main screen's view selectors highlight the chosen view and refill the bottle
 * list from stored settings, and that the anomaly viewer opens without blocking the screen.
 */
#include "tests/station/MainScreenRig.h"

#include "station/QV09H.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

class MainScreenPanels : public test::MainScreenRig {};

TEST_F(MainScreenPanels, TheViewSelectorsFillTheBottleList) {
    QV09E& e = start();
    // Start-up shows the weigh-back ranking; nothing was used yet.
    EXPECT_EQ(e.Label18[8].backColor(), Colour(9));
    EXPECT_EQ(e.Label6[0].caption(), QStringLiteral("-"));
    // Bottle 7 holds 480.0 and was last used on day 13 at 36000 seconds, which is 10 o'clock,
    // hence "13 -10" below. The clock stands at the 14th, so that was yesterday.
    setting(56, 7, "0480.00      1336000");
    e.Label9[20].setCaption(QStringLiteral("7"));
    e.Label18.click(9);
    EXPECT_EQ(e.Label18[8].backColor(), Colour(0));
    EXPECT_EQ(e.Label18[9].backColor(), Colour(9));
    EXPECT_EQ(e.Label6[0].caption(), QStringLiteral("7"));
    EXPECT_EQ(e.Label6[43].caption(), QStringLiteral("480.0"));
    EXPECT_EQ(e.Label6[86].caption(), QStringLiteral("0.0"));
    e.Label18.click(8);
    EXPECT_EQ(e.Label6[0].caption(), QStringLiteral("7")) << "used yesterday";
    EXPECT_EQ(e.Label6[86].caption(), QStringLiteral("13 -10"));
}

TEST_F(MainScreenPanels, TheAnomalyViewerOpensModeless) {
    QV09E& e = start();
    e.showAnomalyViewer();
    EXPECT_EQ(wm.showsOf(QStringLiteral("QV09H")), std::vector<Modality>{Modality::Modeless});
    EXPECT_TRUE(e.anomalyViewer().isVisible());
}

}  // namespace
}  // namespace qv
