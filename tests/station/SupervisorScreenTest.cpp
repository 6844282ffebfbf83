/*
 * Drives the bottle supervisor through the main screen's own labels, boxes and timers. Each test
 * takes its screen from running(), and tick() or swap99() then lets the screen act before
 * captions, colours and intervals are checked.
 */
#include "tests/station/MainScreenRig.h"

#include "station/BottleSupervisor.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::MainScreenRig;

// The supervisor as the main screen runs it: its controls, the main loop's
// call and the head stop timer.
class SupervisorScreen : public MainScreenRig {
protected:
    QV09E& running() {
        QV09E& e = start();
        supervisorWorking(e);
        return e;
    }
};

TEST_F(SupervisorScreen, TheZeroPromptIsTheBannerNearTheBottomOfTheScreen) {
    message(2, supervisorText::kZeroPrompt, QStringLiteral("Heads empty, balances to zero"));
    QV09E& e = running();
    tick();
    const Label& b = e.Label1[46];
    EXPECT_EQ(b.caption(), QStringLiteral("Heads empty, balances to zero?"));
    // The banner is centred across the form and then moved 1700 to the left.
    EXPECT_EQ(b.left(), (e.width() - b.width()) / 2 - 1700);
    EXPECT_EQ(b.top(), e.height() - 3000);
    EXPECT_EQ(b.backColor(), Colour(9));
    EXPECT_EQ(e.backColor(), Colour(9));
    EXPECT_EQ(e.Label1[40].caption(), QStringLiteral("2"));
}

TEST_F(SupervisorScreen, AHeavyEmptyHeadHoldsTheMainLoopUntilTheHeadStopHasStoppedTheMachine) {
    QV09E& e = running();
    e.state.zeroPromptState[0] = 4;
    // Each head place gets its own X, so the pick's target tells which head was chosen: head 3 is
    // place 183, hence 183000 below.
    for (int p = 181; p <= 184; ++p) tables.positionX[p] = 1000 * p;
    tables.balanceCell(3, balance::kReading) = 650;
    tick();
    EXPECT_EQ(e.Timer1.interval(), 0);
    EXPECT_EQ(e.Timer5.interval(), 10);
    ASSERT_TRUE(e.Timer5.fire());
    EXPECT_EQ(tables.transferSequence[0], 2);
    // No simulated machine runs here, so the test clears each sequence cell itself; the head stop
    // goes on to its next step at the following Timer5 tick.
    tables.transferSequence[0] = 0;  // the machine did the transfer
    ASSERT_TRUE(e.Timer5.fire());
    EXPECT_EQ(tables.gantrySequence[11], 183000);
    tables.gantrySequence[1] = 0;  // and the pick
    ASSERT_TRUE(e.Timer5.fire());
    EXPECT_EQ(tables.machineStopped, 1);
    EXPECT_EQ(tables.stopReason, 1);
    // An interval of 0 means the timer is off: Timer5 hands control back to Timer1.
    EXPECT_EQ(e.Timer5.interval(), 0);
    EXPECT_EQ(e.Timer1.interval(), QV09E::kMainLoopMs);
    tick();
    EXPECT_EQ(e.backColor(), rgb(255, 0, 0));
    EXPECT_EQ(e.Label1[48].caption(), QStringLiteral("1"));
}

TEST_F(SupervisorScreen, TheBottleBoxesAreRecordedOnTheirChannelsAndColouredByNeed) {
    QV09E& e = running();
    e.Text1[1].setText(QStringLiteral("30"));
    e.swap99();
    EXPECT_EQ(e.Text1[1].backColor(), Colour(12)) << "no queued cup needs bottle 30";
    EXPECT_EQ(e.Text1[0].backColor(), Colour(0));
}

}  // namespace
}  // namespace qv
