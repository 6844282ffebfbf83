#include "tests/station/SequencerRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>

namespace qv {
namespace {

// STOP and START of station 1 at each moment a valve of it can be open,
// through the operator's commands and the real main loop on the simulated
// machine. The run: cup 12 under head 1 has cup 8 under head 2 and cup 4
// under the water nozzle, so the pass that doses cup 12 doses cup 8 in
// parallel and gives cup 4 water at the same time; bottle 11 has stood idle
// and is flushed first. Whatever the stop met, the run ends with every line
// dosed and booked as it reached its cup, the water in each cup as booked,
// nothing outside a cup, and the turntable never turning under an open
// valve. The simulator is the oracle.
struct StopPoint {
    const char* name;
    // The moment to press STOP; the fixture is the station machine.
    std::function<bool(test::StationMachine&)> reached;
    // Whether the stop closes the open valve (water, flush); a head's dose runs on.
    bool closesValve;
};

void PrintTo(const StopPoint& p, std::ostream* os) { *os << p.name; }

float cell(const test::StationMachine& m, int k) { return m.screen->state.stationRunState[k]; }
bool headOpen(test::StationMachine& m, int h) { return m.sim.liquid->valveOpen(h, m.rig.plc.nowNs()); }
// How long head h's valve, or the water valve, has been open (0 = closed):
// the stop comes well into an opening, not at its first tick.
double headOpenFor(test::StationMachine& m, int h) {
    if (!headOpen(m, h)) return 0;
    const auto& log = m.sim.liquid->shotLog();
    for (auto r = log.rbegin(); r != log.rend(); ++r)
        if (r->head == h) return double(m.rig.plc.nowNs() - r->startNs) / 1e9;
    return 0;
}
double waterOpenFor(test::StationMachine& m) {
    return m.table->waterValveOpen(1) ? double(m.rig.plc.nowNs() - m.table->waterLog().back().startNs) / 1e9 : 0;
}

const StopPoint kStopPoints[] = {
    {"FlushValve", [](test::StationMachine& m) { return m.screen->state.stationFlushChannel[1] == 1 && headOpenFor(m, 1) > 0.8; }, true},
    {"Turning", [](test::StationMachine& m) { return m.state(1) == 11 && m.tables.unitCell(1, unit::kBusy) > 0; }, false},
    {"ParallelWater", [](test::StationMachine& m) { return m.state(1) == 14 && waterOpenFor(m) > 1.0; }, true},
    {"HeadDose",
     [](test::StationMachine& m) { return m.state(1) == 14 && cell(m, 20) == 0 && headOpenFor(m, 1) > 0.2 && !m.table->waterValveOpen(1); },
     false},
    {"ParallelDose", [](test::StationMachine& m) { return m.state(1) == 14 && cell(m, 20) > 0 && headOpenFor(m, 2) > 0.2; }, false},
    {"ValveWater", [](test::StationMachine& m) { return m.state(1) == 10 && waterOpenFor(m) > 1.5; }, true},
};

class StationStop : public test::SequencerRig, public ::testing::WithParamInterface<StopPoint> {
protected:
    struct Line {
        int slot, bottle, head;
        float grams;
    };
    const std::vector<Line> lines = {{4, 11, 1, 3.0f}, {12, 11, 1, 2.5f}, {8, 12, 2, 4.0f}};
    const std::map<int, float> water = {{4, 30.0f}, {8, 25.0f}, {12, 20.0f}};
    static constexpr int kFlushCup = 16;

    std::string dump() {
        std::ostringstream o;
        o << "state " << state(1) << " flush " << screen->state.stationFlushChannel[1] << "\n";
        for (const SimShotRecord& r : sim.liquid->shotLog())
            o << "  head " << r.head << " bottle " << r.bottle << " cup " << r.cupSlot << " " << r.openSeconds << " s "
              << r.gramsIn << " g in\n";
        for (const SimWaterRecord& r : table->waterLog())
            o << "  water " << r.askedSeconds << " s asked, " << r.openSeconds << " s open, " << r.grams << " g, "
              << r.spilledGrams << " g spilled" << (r.closedEarly ? " (closed)" : "") << "\n";
        for (const auto& v : rig.plc.violations()) o << "violation: " << v.toStdString() << "\n";
        return o.str();
    }
};

TEST_P(StationStop, StopAndStartEndWithEverythingBookedAsItRan) {
    const StopPoint& point = GetParam();
    QV09E& e = startStation();
    putBottle(1, 11);
    putBottle(2, 12);
    const int today = rig.clock.parts().day;
    stampUse(11, today > 2 ? today - 2 : today + 2, rig.clock.secondsSinceMidnight());
    for (const Line& l : lines) line(l.slot, 1, l.bottle, l.grams, 1);
    for (auto [slot, grams] : water) queue(slot, grams);

    e.Command1_Click(1);
    ASSERT_EQ(state(1), 1);
    bool stopped = false;
    eachTick = [&] {
        if (stopped || !point.reached(*this)) return;
        e.Command1_Click(2);
        stopped = true;
    };
    ASSERT_TRUE(runUntil([&] { return stopped; }, 600)) << point.name << " never came\n" << dump();
    eachTick = nullptr;
    EXPECT_EQ(state(1), 0);
    runFor(0.1);
    if (point.closesValve) {
        // The close went out on the next machine tick: nothing runs any more.
        EXPECT_FALSE(headOpen(*this, 1) || table->waterValveOpen(1)) << dump();
    }
    // START as soon as it is taken (it waits for the stop's bookings); the
    // run goes on to its end.
    ASSERT_TRUE(runUntil([&] { return e.Command1[1].enabled(); }, 120)) << dump();
    e.Command1_Click(1);
    ASSERT_EQ(state(1), 1);
    ASSERT_TRUE(runUntil([&] { return state(1) == 0; }, 900)) << dump();
    EXPECT_EQ(archived.size(), 3u) << dump();

    // Each line: within tolerance, and booked as what ran into its own cup.
    std::map<std::pair<int, int>, double> intoCup;
    for (const SimShotRecord& r : sim.liquid->shotLog()) {
        EXPECT_GT(r.cupSlot, 0) << "a shot with no cup under head " << r.head << "\n" << dump();
        intoCup[{r.cupSlot, r.bottle}] += r.gramsIn;
    }
    std::map<int, double> bookedInCup;
    std::map<int, double> bookedFromHead;
    for (const Line& l : lines) {
        const float booked = dispensed(l.slot, 1);
        EXPECT_NEAR(booked, l.grams, kTolerance + 0.001) << "cup " << l.slot;
        EXPECT_NEAR((intoCup[{l.slot, l.bottle}]), booked, 0.02) << "cup " << l.slot << "\n" << dump();
        bookedInCup[l.slot] += booked;
        bookedFromHead[l.head] += booked;
    }
    // The water in each cup is the water booked, and the slot's water is given.
    for (auto [slot, grams] : water) {
        const float booked = e.state.slotWaterDosed[slot];
        EXPECT_NEAR(table->cupWater(slot), booked, 0.06) << "cup " << slot << "\n" << dump();
        EXPECT_GE(booked, grams - StationSequencer::kWaterLeftOver) << "cup " << slot;
        EXPECT_LE(booked, grams + 0.001f) << "cup " << slot;
        EXPECT_NEAR(table->cupGrams(slot), bookedInCup[slot] + table->cupWater(slot), 0.03) << "cup " << slot;
    }
    // Out of each bottle: the booked lines, and for the idle one its flush
    // into the flush cup.
    EXPECT_NEAR(500 - bottleContent(1), bookedFromHead[1] + table->cupGrams(kFlushCup), 0.04) << dump();
    EXPECT_NEAR(500 - bottleContent(2), bookedFromHead[2], 0.03) << dump();
    EXPECT_GT(table->cupGrams(kFlushCup), 0.0);
    for (int k = 1; k <= 32; ++k)
        if (!water.count(k) && k != kFlushCup) {
            EXPECT_EQ(table->cupGrams(k), 0) << "cup " << k;
        }
    // Nothing outside a cup, and no turn under an open valve.
    for (int h = 1; h <= 4; ++h) EXPECT_LT(sim.liquid->spilledGrams(h), 0.001) << "head " << h;
    EXPECT_EQ(table->waterSpilled(1), 0) << dump();
    EXPECT_TRUE(rig.plc.violations().empty()) << dump();
}

INSTANTIATE_TEST_SUITE_P(Points, StationStop, ::testing::ValuesIn(kStopPoints),
                         [](const ::testing::TestParamInfo<StopPoint>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace qv
