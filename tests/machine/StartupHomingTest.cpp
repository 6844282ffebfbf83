#include "tests/machine/UnitRig.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::UnitRig;

int16_t request(MachineTables& t, int16_t u, int32_t target) { return requestUnitMove(t, u, target); }

// Start-up homes both turntables through the unit rows (a request each on
// the first activation, and again later, refused while the first is pending);
// the PLC homes them itself and their travelled values stay still. Both
// stations must then turn their tables.
TEST(StartupHoming, LeavesBothStationsRunning) {
    UnitRig r(MachineProfile::FiveUnits);
    // Where the tables stand after power-up; the rows say 0, as at start.
    r.units->setPosition(1, 6000);
    r.units->setPosition(2, 150);

    ASSERT_EQ(request(r.t, 1, 0), 0);
    ASSERT_EQ(request(r.t, 2, 0), 0);
    r.runFor(0.5);
    EXPECT_EQ(request(r.t, 1, 0), -1) << "the first run is still pending";
    EXPECT_EQ(request(r.t, 2, 0), -1);

    ASSERT_TRUE(r.runUntil([&] { return r.idle(1) && r.idle(2); }, 120)) << "homing did not end";
    for (int u : {1, 2}) {
        EXPECT_EQ(r.t.unitFaults[u], unitFault::kNone) << "turntable " << u;
        EXPECT_EQ(r.t.unitCell(u, unit::kPosition), 0) << "turntable " << u;
        EXPECT_EQ(r.units->position(u), 0) << "turntable " << u;
    }
    EXPECT_EQ(r.writtenTo(reg::kTurntableHandshake), std::vector<int32_t>{1});
    EXPECT_EQ(r.writtenTo(reg::kTurntableHandshake2), std::vector<int32_t>{1});
    EXPECT_TRUE(r.alert.shown().empty());

    // Each station turns a cup under its head, both at once, and back.
    for (int32_t place : {3200, 1600}) {
        ASSERT_EQ(request(r.t, 1, place), 0);
        ASSERT_EQ(request(r.t, 2, place + 400), 0);
        ASSERT_TRUE(r.runUntil([&] { return r.idle(1) && r.idle(2); }));
        EXPECT_EQ(r.t.unitCell(1, unit::kPosition), place);
        EXPECT_EQ(r.units->position(1), place);
        EXPECT_EQ(r.t.unitCell(2, unit::kPosition), place + 400);
        EXPECT_EQ(r.units->position(2), place + 400);
    }
    EXPECT_EQ(r.t.machineStopped, 0);
    EXPECT_TRUE(r.rig.plc.violations().empty()) << r.rig.plc.violations().front().toStdString();
}

}  // namespace
}  // namespace qv
