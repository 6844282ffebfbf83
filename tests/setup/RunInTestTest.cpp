#include "setup/QV09G.h"
#include "store/MachineTables.h"
#include "tests/machine/GantryRig.h"
#include "tests/setup/TeachRig.h"
#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>

#include <set>

namespace qv::test {
namespace {

// The teach screen's endurance tests on the tables the controller works,
// against the simulated gantry and turntables on the fake clock. On the
// reference build the simulated hand reports PLC state 2 (raised) at its
// travel height, which the run-in counts as a Z event at every Z check.
class RunIn : public TempRoot {
protected:
    RunIn() {
        s.write(66, 2036, "2000");
        s.write(66, 2037, "8000");
        q = &s.show();
        TeachServices::unlock(*q);
    }
    // Ticks controller and screen until the test has ended, noting each step it took.
    bool runToEnd(double seconds = 3000) {
        return g.run([&] {
            q->Timer1.fire();
            const int st = int(q->testState[0]);
            if (steps.empty() || steps.back() != st) steps.push_back(st);
            return st == 0;
        }, seconds);
    }
    bool runUntilStep(int step, double seconds = 120) {
        return g.run([&] {
            q->Timer1.fire();
            return int(q->testState[0]) == step;
        }, seconds);
    }
    bool unitButtonsEnabled(bool on) const {
        for (int i = 23; i <= 38; ++i)
            if (q->Command1[i].enabled() != on) return false;
        return true;
    }
    std::set<int> stepSet() const { return {steps.begin(), steps.end()}; }

    GantryRig g;
    TeachServices s{root, g.t, g.rig.clock};
    QV09G* q = nullptr;
    std::vector<int> steps;
};

TEST_F(RunIn, TenCyclesRunToTheEndWithTheEventsTheSimulatedHandGives) {
    q->Label5.click(2);  // 5: below the least count, not taken
    q->Command1.click(1);
    EXPECT_EQ(q->testState[0], 0);
    q->Label5.click(3);  // 10
    EXPECT_EQ(q->Label2[28].caption(), "10");
    q->Command1.click(1);
    EXPECT_EQ(q->testState[0], 1);
    EXPECT_FALSE(q->Command1[1].enabled());
    EXPECT_TRUE(q->Command1[16].enabled());
    ASSERT_TRUE(runToEnd()) << stepsText(steps);
    EXPECT_EQ(q->testState[QV09G::kCycle], 11);
    // Two Z checks a cycle, each finding the hand's state 2 at travel height.
    EXPECT_EQ(q->testState[QV09G::kZEvents], 20);
    EXPECT_EQ(q->Label2[45].caption(), "20");
    EXPECT_EQ(q->Label4[0].caption(), "1");
    EXPECT_EQ(q->Label4[19].caption(), "10");
    EXPECT_EQ(q->Label4[20].caption(), "");
    EXPECT_EQ(q->Label2[28].caption(), "-1");
    EXPECT_TRUE(unitButtonsEnabled(true));
    EXPECT_EQ(stepSet(), (std::set<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0}));
    EXPECT_TRUE(g.violations().empty());
    // The last Z check brought the turntables home.
    EXPECT_EQ(g.t.unitCell(1, unit::kTarget), 0);
    EXPECT_FALSE(q->Command1[1].enabled());  // enabled again only by a new load
}

TEST_F(RunIn, CountingOffAndTheShortCycleAndTheLeftOutAxes) {
    struct Case {
        const char* name;
        std::vector<int> label1;  // toggles clicked
        bool countingOff;
        std::set<int> unseen;     // steps never taken
        float events;
    };
    const Case cases[] = {
        {"counting off", {}, true, {}, 0},
        {"short cycle", {49}, false, {10, 11}, 10},
        // The hand and turntables left out: the cycle still reaches its return leg and ends.
        {"Z left out", {59}, false, {8, 9}, 0},
        {"Y and X left out", {57, 58}, false, {}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        q->unload();
        q = &s.show();
        steps.clear();
        for (int l : c.label1) {
            q->Label1.click(l);
            EXPECT_EQ(q->Label1[l].backColor(), Colour(0));
        }
        if (c.countingOff) q->Label2.click(45);
        q->Label5.click(3);
        q->Command1.click(1);
        ASSERT_TRUE(runToEnd());
        EXPECT_EQ(q->testState[QV09G::kCycle], 11);
        EXPECT_EQ(q->testState[QV09G::kZEvents], c.events);
        for (int st : c.unseen) EXPECT_EQ(stepSet().count(st), 0u) << st;
        if (c.label1 == std::vector<int>{57, 58}) {  // parked at half travel by the start's transfer, never moved since
            EXPECT_EQ(g.at(unit::kY), GantryRig::kMaxTravel / 2);
            EXPECT_EQ(g.at(unit::kX), GantryRig::kMaxTravel / 2);
        }
    }
}

TEST_F(RunIn, AStopMidCycleEndsTheTestAndLeavesTheMachineStill) {
    q->Label2.click(4);  // turntable 1 left out
    EXPECT_EQ(q->Label2[4].backColor(), Colour(12));
    q->Label5.click(3);
    q->Command1.click(1);
    ASSERT_TRUE(runUntilStep(8));
    ASSERT_TRUE(runUntilStep(10));
    q->Command1.click(16);
    EXPECT_EQ(q->testState[0], 0);
    EXPECT_TRUE(unitButtonsEnabled(true));
    EXPECT_EQ(g.t.unitCell(1, unit::kTarget), 0);  // left out: never turned
    EXPECT_EQ(g.t.unitCell(2, unit::kTarget), 3000);
    ASSERT_TRUE(g.run([&] { q->Timer1.fire(); return g.allIdle(); }, 60));
    const double y = g.at(unit::kY);
    g.run([&] { q->Timer1.fire(); return false; }, 10);
    EXPECT_EQ(g.at(unit::kY), y);
    EXPECT_FALSE(q->Command1[1].enabled());
}

TEST_F(RunIn, AnAxisAtItsReferenceInTheMiddleLegEndsTheRunIn) {
    q->Label5.click(3);
    q->Command1.click(1);
    ASSERT_TRUE(runUntilStep(5));
    g.units->forcePlcState(unit::kX, 0);
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(q->testState[QV09G::kCycle], 1);
    EXPECT_TRUE(unitButtonsEnabled(false));  // only the stop button unlocks them
}

TEST_F(RunIn, TheZCycleStrokesBetweenTheTwoHeightsUntilStopped) {
    q->Label5.click(3);
    EXPECT_EQ(q->testState[QV09G::kTargetCycles], 10);
    q->Label2.click(0);
    EXPECT_EQ(q->testKind, 1);
    EXPECT_EQ(q->Label2[0].backColor(), Colour(12));
    std::vector<double> heights;
    g.run([&] {
        if (g.idle(unit::kZ) && (heights.empty() || heights.back() != g.at(unit::kZ))) heights.push_back(g.at(unit::kZ));
        if (q->Label2[1].caption() == QStringLiteral("3") && g.idle(unit::kZ)) return true;
        q->Timer1.fire();
        return false;
    }, 300);
    EXPECT_EQ(q->Label2[0].caption(), "-");
    EXPECT_EQ(q->Label2[1].caption(), "3");
    EXPECT_GE(std::count(heights.begin(), heights.end(), 2000.0), 3);
    EXPECT_GE(std::count(heights.begin(), heights.end(), 8000.0), 3);
    // The stroke counter is the run-in's cycle count: the start needs a new pick.
    q->Label2.click(1);
    EXPECT_EQ(q->testState[0], 0);
    EXPECT_EQ(q->testKind, 0);
    EXPECT_EQ(q->Label2[0].backColor(), Colour(0));
    EXPECT_EQ(g.t.transferSequence[0], 1);  // Y and X sent home
    ASSERT_TRUE(g.run([&] { return g.t.transferSequence[0] == 0 && g.allIdle(); }, 120));
    q->Label2.click(0);
    q->Timer1.fire();
    EXPECT_EQ(q->testState[QV09G::kTargetCycles], 0);
    EXPECT_EQ(g.t.transferSequence[0], 1);
    g.t.transferSequence[3] = -7;  // marks the request the stop must not overwrite
    q->Label2.click(1);  // a stop while the transfer runs makes no home move
    EXPECT_EQ(q->testState[0], 0);
    EXPECT_EQ(g.t.transferSequence[3], -7);
}

}  // namespace
}  // namespace qv::test
