/*
 * Checks the rules for asking a unit to move, the resets of balance readings and machine state,
 * and the range checks of the shared tables. Every test works on a MachineTables value in memory:
 * it sets cells, calls one function and looks at which cells changed and which did not.
 */
#include "store/MachineTables.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

class UnitMove : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a travel every request would become a reference run, so the move tests need one
        // for each of the six units.
        for (int u = 1; u <= 6; ++u) t.unitCell(u, unit::kMaxTravel) = 9000;
    }
    MachineTables t;
};

TEST_F(UnitMove, TargetBeyondTravelIsLoweredInTheCallersVariable) {
    int32_t target = 12000;
    // 12000 exceeds the travel of 9000, so 9000 ends up both in the caller's variable and in the
    // target cell.
    EXPECT_EQ(requestUnitMove(t, 1, target), 0);
    EXPECT_EQ(target, 9000);
    EXPECT_FLOAT_EQ(t.unitCell(1, unit::kTarget), 9000);
    EXPECT_FLOAT_EQ(t.unitCell(1, unit::kState), unit::kMoveRequested);
}

TEST_F(UnitMove, NoTravelTurnsEveryMoveIntoAReferenceRun) {
    t.unitCell(4, unit::kMaxTravel) = 0;
    int32_t target = 500;
    // The target of 500 is lowered to the travel of 0, and the state asks for a reference run
    // instead of a move.
    EXPECT_EQ(requestUnitMove(t, 4, target), 0);
    EXPECT_EQ(target, 0);
    EXPECT_FLOAT_EQ(t.unitCell(4, unit::kState), unit::kReferenceRequested);
}

TEST_F(UnitMove, BusyUnitsAreRefusedButTheTargetIsStillLowered) {
    // A unit counts as busy when its state is 2 or 5, or when its busy cell is set while the state
    // is idle.
    struct Case {
        int unit;
        int cell;
        float value;
    } cases[] = {{2, unit::kState, 2}, {2, unit::kState, 5}, {3, unit::kBusy, 1}};
    for (auto c : cases) {
        MachineTables fresh = t;
        fresh.unitCell(c.unit, c.cell) = c.value;
        // Taken after the busy value is set, to show that a refusal changes no unit cell although
        // the caller's target is still lowered from 10000 to 9000.
        const MachineTables before = fresh;
        int32_t target = 10000;
        // Neither 0 nor -1, so the check proves that this overload sets the result.
        int16_t result = 99;
        requestUnitMove(fresh, result, int16_t(c.unit), target);
        EXPECT_EQ(result, -1);
        EXPECT_EQ(target, 9000);
        EXPECT_TRUE(fresh.unitBlocks == before.unitBlocks);
    }
}

TEST_F(UnitMove, HandUnitsWaitForTheHandsCoordination) {
    // In this mode a request for unit 5 sets handsState and leaves the unit's row alone. Units 5
    // and 6 share that one state, so a request for either is refused while it is taken.
    t.handsMode = 1;
    int32_t target = 0;
    EXPECT_EQ(requestUnitMove(t, 5, target), 0);
    EXPECT_EQ(t.handsState, 1);
    EXPECT_FLOAT_EQ(t.unitCell(5, unit::kState), 0);  // row untouched
    EXPECT_EQ(requestUnitMove(t, 5, target), -1);    // coordination busy
    int32_t up = 100;
    EXPECT_EQ(requestUnitMove(t, 6, up), -1);
    int32_t y = 100;
    EXPECT_EQ(requestUnitMove(t, 3, y), 0);  // other units go on

    // With the hands mode left at its default, the same request goes straight to the unit's own
    // row.
    MachineTables plain;
    int32_t z = 0;
    EXPECT_EQ(requestUnitMove(plain, 5, z), 0);
    EXPECT_FLOAT_EQ(plain.unitCell(5, unit::kState), unit::kReferenceRequested);
    EXPECT_EQ(plain.handsState, 0);
}

TEST_F(UnitMove, UnitsOutsideTheMachineAreRefused) {
    for (int16_t u : {int16_t(0), int16_t(7), int16_t(-1)}) {
        int32_t target = 100;
        EXPECT_EQ(requestUnitMove(t, u, target), -1);
        EXPECT_EQ(target, 100);
    }
}

TEST(Balance, ResetMarksTheRingEmptyAndUnstable) {
    MachineTables t;
    t.balanceCell(3, balance::kRing1) = 5;
    t.balanceCell(3, balance::kRing2) = 5;
    t.balanceCell(3, balance::kRing3) = 5;
    t.balanceCell(3, balance::kStatus) = balance::kStable;
    t.balanceCell(3, balance::kReading) = 5;
    resetBalanceReadings(t, 3);
    EXPECT_FLOAT_EQ(t.balanceCell(3, 1), -999999);
    // Each ring cell gets a different value, and the last reading is kept.
    EXPECT_FLOAT_EQ(t.balanceCell(3, 2), -99998);
    EXPECT_FLOAT_EQ(t.balanceCell(3, 3), -99997);
    EXPECT_FLOAT_EQ(t.balanceCell(3, balance::kStatus), balance::kUnstable);
    EXPECT_FLOAT_EQ(t.balanceCell(3, balance::kReading), 5);
    EXPECT_THROW(resetBalanceReadings(t, 7), CellRangeError);
}

TEST(MachineState, ResetStopsTheMachineAndReloads) {
    MachineTables t;
    for (int u = 1; u <= 6; ++u) {
        t.unitCell(u, unit::kState) = 2;
        t.unitCell(u, unit::kPendingTarget) = 77;
    }
    t.gantrySequence[1] = 12;
    t.gantrySequence[10] = 9999;
    t.gantrySequence[20] = 3;
    t.transferSequence[0] = 4;
    t.swapSequence[1] = 2;
    int reloads = 0;
    // Starts as true, so the check below fails if the reload never runs as well as if the machine
    // is stopped too early.
    bool stoppedAtReload = true;
    resetMachineState(t, [&](MachineTables& m) {
        ++reloads;
        stoppedAtReload = m.machineStopped == 1;
    });
    EXPECT_EQ(reloads, 1);
    EXPECT_FALSE(stoppedAtReload);  // the stop comes after the reload
    // The stop is written as two equal groups of three, 20, 1, 1, in cells 1 to 6; cell 0 is not
    // part of it.
    const float stop[] = {20, 1, 1, 20, 1, 1};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(t.plcTripleRequests[1 + i], stop[i]);
    EXPECT_FLOAT_EQ(t.gantrySequence[1], 0);
    EXPECT_FLOAT_EQ(t.gantrySequence[10], 0);
    EXPECT_FLOAT_EQ(t.gantrySequence[20], 0);
    for (int u = 3; u <= 6; ++u) {
        EXPECT_FLOAT_EQ(t.unitCell(u, unit::kState), 0);
        EXPECT_FLOAT_EQ(t.unitCell(u, unit::kPendingTarget), 0);
    }
    for (int u = 1; u <= 2; ++u) {  // turntables untouched
        EXPECT_FLOAT_EQ(t.unitCell(u, unit::kState), 2);
        EXPECT_FLOAT_EQ(t.unitCell(u, unit::kPendingTarget), 77);
    }
    EXPECT_FLOAT_EQ(t.transferSequence[0], 0);
    EXPECT_FLOAT_EQ(t.swapSequence[1], 0);
    EXPECT_EQ(t.stopReason, 6);
    EXPECT_EQ(t.machineStopped, 1);
}

TEST(Cells, EveryTableHasItsRangeAndChecksIt) {
    MachineTables t;
    // The upper bounds are inclusive: cell 220 exists here and 221 throws, as 190 and 191 do for
    // the position tables.
    EXPECT_NO_THROW(t.dosingRequests[220]);
    EXPECT_THROW(t.dosingRequests[221], CellRangeError);
    EXPECT_THROW(t.unitBlocks[-1], CellRangeError);
    EXPECT_NO_THROW(t.positionX[190]);
    EXPECT_THROW(t.positionZ1[191], CellRangeError);
    EXPECT_EQ(t.plcWriteMailbox.kSize, 29);
    EXPECT_EQ(t.valveCalibration.kSize, 97);
    EXPECT_FLOAT_EQ(t.doseCell(5, dose::kDispensed), 0);  // the fifth row exists
    EXPECT_THROW(t.doseCell(12, 1), CellRangeError);
}

}  // namespace
}  // namespace qv
