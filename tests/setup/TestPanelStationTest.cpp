#include "platform/forms/ScreenRegistry.h"
#include "setup/QV09A7.h"
#include "station/DosingDialog.h"
#include "setup/SetupScreens.h"
#include "tests/station/MainScreenRig.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// The panel opened from the main screen, with the station's dialogs, viewer and runs.
class TestPanelFromTheMainScreen : public MainScreenRig {
protected:
    TestPanelFromTheMainScreen() {
        registerSetupScreens(registry, wm, services);
        QV09E& e = start();
        registerTestPanel(registry, wm, services, testPanelStationOf(e));
        e.useScreens(registry);
        for (int b = 1; b <= 4; ++b) tables.balanceCell(b, balance::kStatus) = balance::kStable;
        tables.outputCount = 13;
    }
    QV09A7& panel() { return dynamic_cast<QV09A7&>(*registry.existing(QStringLiteral("QV09A7"))); }

    AccessCodes codes{config};
    ScreenRegistry registry{wm};
    SetupServices services{tables, store, rig.clock, codes, registry};
};

TEST_F(TestPanelFromTheMainScreen, SeesTheStationsRunsAndShowsTheirWindows) {
    QV09E& e = *screen;
    e.Label9_Click(4);
    ASSERT_EQ(wm.showsOf(QStringLiteral("QV09A7")), std::vector<Modality>{Modality::Modeless});
    QV09A7& p = panel();
    // Station 1 runs: its channels are refused, station 2's start.
    e.state.stationRunState[1] = 1;
    p.Command1.click(7);
    EXPECT_EQ(p.channelTest[1].active, 0);
    EXPECT_EQ(p.channelTest[2].active, 0);
    EXPECT_EQ(p.channelTest[3].active, 1);
    EXPECT_TRUE(p.Notice[QV09A7::kRefusal].caption().contains(QStringLiteral("Station 1 is running")));
    p.Command1.click(6);
    e.state.stationRunState[1] = 0;
    // A station with its start button disabled runs too.
    e.Command1[4].setEnabled(false);
    p.Label1.click(3);
    EXPECT_EQ(p.channelTest[4].active, 0);
    e.Command1[4].setEnabled(true);
    // The weight test's dose shows the station's dialog of the channel.
    p.Label1.click(QV09A7::kWeightTest);
    p.Label1.click(1);
    p.Timer1.fire();
    rig.clock.advance(2.5);
    p.Timer1.fire();
    ASSERT_EQ(tables.doseCell(2, dose::kFlag), 1.0f);
    EXPECT_EQ(wm.showsOf(QStringLiteral("qv3Kg2")), std::vector<Modality>{Modality::Modeless});
    // Its cancel there is not booked as a station's cancelled dose.
    static_cast<DosingDialogWindows&>(e.dosingDialogs()).window(2).Command1.click(0);
    EXPECT_EQ(e.state.channelDoseCancelled[2], 0);
    p.Label1.click(8);
    EXPECT_EQ(wm.showsOf(QStringLiteral("QV09H")), std::vector<Modality>{Modality::Modeless});
}

TEST_F(TestPanelFromTheMainScreen, TheBusyLabelsFlagsRefuseTheStartButton) {
    QV09E& e = *screen;
    e.Command1[1].setEnabled(false);  // station 1 was dispensing
    e.Label9_Click(112);
    EXPECT_EQ(tables.stationBusyFlags[1], 1);
    EXPECT_EQ(tables.stationBusyFlags[2], 0);
    e.Command1[1].setEnabled(true);  // the run has ended since; the flag stays as the panel found it
    QV09A7& p = panel();
    p.Command1.click(1);
    EXPECT_EQ(p.channelTest[1].active, 0);
    p.Label6.click(2);
    p.Command1.click(1);
    EXPECT_EQ(p.channelTest[3].active, 1);
}

}  // namespace
}  // namespace qv::test
