#include "machine/SequencePlug.h"
#include "sim/GantryModel.h"
#include "tests/station/SequencerRig.h"
#include "tests/station/TaughtGantry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>

namespace qv {
namespace {

namespace general = settings::general;

// The whole station on the simulated machine of the reference build, from a
// fresh data root whose settings teach the simulator's gantry: bottles in
// their rack places, heads that weigh the bottle standing on them, recipes
// loaded by the job table and started by the start commands. The machine
// cycle, the main loop (both sequencers, the bottle supervisor) and the head
// stop timer run on the fake clock; the test only answers the prompts as the
// operator would. The simulator is the oracle.
class StationEndToEnd : public test::SequencerRig {
protected:
    static constexpr float kEmpty = 300;  // the configured empty-bottle weight, and the simulated tare
    static constexpr float kWeighInAllowance = 15;
    // The run takes about six minutes of machine time; one that has not
    // ended in half an hour hangs, and the dump says where.
    static constexpr double kMaxSeconds = 1800;

    StationEndToEnd() {
        gantry = std::make_unique<GantryModel>(rig.plc, units, sim.liquid);
        sequences = attachSequences(plc, tables, motion->units, rig.clock, alert, store.settings,
                                    [this](MachineTables& t) { store.loadMachineSettings(t); });
        rig.plc.setLogLimit(64);
        teachMachine();
    }

    void teachMachine() {
        test::TaughtGantry::teach(root, store.settings, *gantry, *units, "300");
        general(general::kChannelStuckSeconds, "12");
        for (int b = 1; b <= 4; ++b) setting(settings::kBalanceFile, settings::balanceRecord(b, settings::kBalLossSign), "-");
        for (int h = 1; h <= 4; ++h) sim.liquid->setWeighsBottle(h, true);
    }
    void rack(int n, double content) {
        test::TaughtGantry::rack(*gantry, n, content, kEmpty);
        contents[n] = content;
    }
    QV09E& start() {
        QV09E& e = startStation();
        test::TaughtGantry::place(tables);
        return e;
    }

    // Both stations' recipes: three bottles each, two heads each.
    void loadRecipes() {
        for (auto [from, to] : {std::pair{1, 21}, {2, 22}, {3, 23}}) tables.station2BottleMap[from] = int16_t(to);
        ingredients({{"RED", "D", "%", 1.0f, 1}, {"SALT", "A", "g/l", 10.0f, 2}, {"BLUE", "D", "%", 2.0f, 3}});
        loadRecipe(3, 1234, test::Recipe{"R-7", {{"RED", "0.25"}, {"SALT", "2.4"}, {"BLUE", "1.0"}}, "10", "60"});
        loadRecipe(19, 1235, test::Recipe{"R-8", {{"RED", "0.4"}, {"SALT", "2.0"}, {"BLUE", "0.6"}}, "10", "60"});
        for (int n : {1, 2, 3, 21, 22, 23}) rack(n, 400 + 5 * n);
    }

    // The operator answers the start-of-run zero prompt with a click on its banner.
    void operatorAnswers() {
        if (screen->state.zeroPromptState[0] == 1) {
            screen->Label1_Click(46);
            ++zeroPromptsAnswered;
        }
    }
    bool runsEnded() const { return state(1) == 0 && state(2) == 0; }
    bool allHome() const {
        for (auto [n, c] : contents)
            if (gantry->bottleAt(n) != n) return false;
        return gantry->bottleInHand(1) == 0 && gantry->bottleInHand(2) == 0;
    }
    bool machineIdle() const {
        return tables.gantrySequence[1] == 0 && tables.transferSequence[0] == 0 && tables.swapSequence[1] == 0 &&
               tables.handsState == 0;
    }
    // Runs the machine until both runs have ended and every bottle is back,
    // at most kMaxSeconds of machine time. The exchanges take their time on
    // a line of 19200 baud, so each machine tick lasts as long as on the
    // machine (a tenth of a second and more), and the run costs a few
    // thousand ticks instead of tens of thousands.
    bool runToTheEnd() {
        eachTick = [this] { operatorAnswers(); };
        rig.plc.setCharTimeNs(PlcSimulator::kCharNs19200_7E1);
        return runUntil([&] { return runsEnded() && allHome() && machineIdle(); }, kMaxSeconds);
    }

    // What the program and the machine are at, for a failure's message.
    std::string dump() {
        const StationState& st = screen->state;
        std::ostringstream o;
        o << "at " << rig.clock.now().toString(Qt::ISODate).toStdString() << "\n";
        for (int s = 1; s <= 2; ++s) {
            const int b = (s - 1) * 20;
            o << "station " << s << ":";
            for (int c = 1; c <= 20; ++c) o << " " << st.stationRunState[b + c];
            o << " flush " << st.stationFlushChannel[s] << "\n";
        }
        o << "supervisor:";
        for (int c : {1, 2, 4, 5, 6, 7, 8, 17, 18}) o << " [" << c << "]" << st.supervisorState[c];
        o << " zero prompt " << st.zeroPromptState[0] << " brought " << st.bottleBroughtFlag << "\n";
        o << "stopped " << tables.machineStopped << " reason " << tables.stopReason << " prompt "
          << tables.alarmRequest[1] << " gantry " << tables.gantrySequence[1] << " (" << tables.gantrySequence[10]
          << "," << tables.gantrySequence[20] << ") transfer " << tables.transferSequence[0] << " swap "
          << tables.swapSequence[1] << " hands " << tables.handsState << " timer1 " << screen->Timer1.interval()
          << " timer5 " << screen->Timer5.interval() << "\n";
        for (int ch = 1; ch <= 4; ++ch) {
            const SimBottle* b = sim.liquid->bottleOn(ch);
            o << "channel " << ch << ": box '" << screen->Text1[ch - 1].text().toStdString() << "' bottle "
              << st.channelBottle[ch] << " weights " << st.channelWeights[ch] << "/" << st.channelWeights[ch + 4]
              << " blocked " << st.channelBlockedBottle[ch] << " times " << st.channelTimes[ch] << "/"
              << st.channelTimes[ch + 4] << " request " << tables.dosingRequests[(ch - 1) * 20 + 1] << " reading "
              << tables.balanceCell(ch, balance::kReading) << " status " << tables.balanceCell(ch, balance::kStatus)
              << " sim " << (b ? b->number : 0) << " spilled " << sim.liquid->spilledGrams(ch) << "\n";
        }
        o << "problem list:";
        for (int box = 4; box <= 27; ++box)
            if (!screen->Text1[box].text().trimmed().isEmpty()) o << " " << screen->Text1[box].text().toStdString();
        o << "\nbottles:";
        for (auto [n, c] : contents) o << " " << n << "@" << gantry->whereIs(n);
        o << "\nlines:";
        for (int slot : {3, 19})
            for (int n = 1; n <= 4; ++n)
                o << " " << slot << "." << n << " " << dispensed(slot, n) << "/" << target(slot, n);
        o << "\nshots " << sim.liquid->shotLog().size() << " exchanges " << rig.plc.exchangeCount() << "\n";
        for (const SimShotRecord& r : sim.liquid->shotLog())
            o << "  head " << r.head << " bottle " << r.bottle << " cup " << r.cupSlot << " at "
              << r.startNs / 1000000000 << " s " << r.openSeconds << " s " << r.gramsOut << " g out " << r.gramsIn
              << " g in\n";
        o << "archived:";
        for (auto [rec, slot] : archive.calls) o << " " << rec << "/" << slot;
        o << "\n";
        for (const auto& v : rig.plc.violations()) o << "violation: " << v.toStdString() << "\n";
        for (const auto& a : alert.shown()) o << "alert: " << a.text.toStdString() << "\n";
        return o.str();
    }

    // Both recipes loaded, the bottles in their places, both runs started
    // by the start commands.
    void startBothRuns() {
        realJobTable = true;
        QV09E& e = start();
        loadRecipes();
        ASSERT_TRUE(e.machineLinked());
        for (int slot : {3, 19})
            for (int n = 1; n <= 3; ++n) {
                const int row = StationState::lineRow(slot, n);
                ASSERT_GT(target(slot, n), 1.0f) << slot << " line " << n;
                targets[row] = target(slot, n);
                lineBottles[row] = e.state.slotLineBottle[row];
            }
        e.Command1_Click(1);
        e.Command1_Click(4);
        ASSERT_EQ(state(1), 1);
        ASSERT_EQ(state(2), 1);
    }
    // The simulator's shot log: grams into each cup from each bottle.
    std::map<std::pair<int, int>, double> gramsIntoCups() {
        std::map<std::pair<int, int>, double> intoCup;  // (cup slot, bottle): grams
        for (const SimShotRecord& r : sim.liquid->shotLog()) {
            EXPECT_GT(r.bottle, 0) << "a valve opened on an empty head " << r.head << "\n" << dump();
            EXPECT_GT(r.cupSlot, 0) << "a shot with no cup under head " << r.head << "\n" << dump();
            intoCup[{r.cupSlot, r.bottle}] += r.gramsIn;
        }
        return intoCup;
    }
    // Every line from the simulator's side: the grams that reached its cup
    // from its own bottle, within tolerance of the target and equal to what
    // the job table booked; nothing else ran into a recipe's cup, nothing ran
    // from an empty head or onto the floor; each cup holds what was booked.
    void checkDoses() {
        auto intoCup = gramsIntoCups();
        ASSERT_EQ(archive.calls.size(), 2u) << dump();
        for (int slot : {3, 19}) {
            double booked = 0;
            std::set<int> bottles;
            for (int n = 1; n <= 3; ++n) {
                const int row = StationState::lineRow(slot, n);
                const int bottle = lineBottles.at(row);
                bottles.insert(bottle);
                const float got = archive.dispensed[{slot, n}];
                EXPECT_NEAR(got, targets.at(row), kTolerance + 0.001) << "slot " << slot << " line " << n;
                EXPECT_NEAR((intoCup[{slot, bottle}]), got, 0.02) << "slot " << slot << " line " << n << " bottle " << bottle;
                booked += got;
            }
            for (auto [key, grams] : intoCup) {
                if (key.first == slot) {
                    EXPECT_TRUE(bottles.count(key.second)) << "bottle " << key.second << " ran into cup " << slot;
                }
            }
            EXPECT_NEAR(table->cupGrams(slot), booked + archive.water[slot], 0.1) << "cup " << slot;
            EXPECT_GT(archive.water[slot], 20.0f) << "cup " << slot;
        }
        for (int s = 1; s <= 2; ++s) EXPECT_EQ(table->waterSpilled(s), 0) << "station " << s;
    }
    // Each bottle's weigh-back is what the simulator's bottle holds, less the
    // weigh-in allowance, as its balance weighed it settled.
    void checkWeighBacks() {
        for (auto [n, c] : contents) {
            const std::optional<SimBottle> b = gantry->removeBottle(n);
            ASSERT_TRUE(b) << n;
            gantry->putBottle(n, *b);
            const double v = leadingValue(store.settings.readText(settings::kWeighBackFile, int16_t(n)).left(7));
            EXPECT_NEAR(v, b->contentGrams - kWeighInAllowance, 0.1) << "bottle " << n << " started with " << c;
        }
    }

    std::unique_ptr<GantryModel> gantry;
    std::unique_ptr<GantrySequences> sequences;
    std::map<int, double> contents;  // bottle: content when it stood in its rack place at the start
    std::map<int, int> lineBottles;  // row: the bottle its line is dosed from
    std::map<int, float> targets;    // row: its target
    int zeroPromptsAnswered = 0;
};

TEST_F(StationEndToEnd, TwoRecipesNeedingMoreBottlesThanHeadsAreDosedAndEveryBottleComesHome) {
    startBothRuns();
    ASSERT_TRUE(runToTheEnd()) << dump();
    EXPECT_EQ(zeroPromptsAnswered, 1);
    EXPECT_TRUE(rig.plc.violations().empty()) << dump();
    EXPECT_EQ(tables.machineStopped, 0) << dump();
    EXPECT_EQ(anomalyRecords(), 0);
    checkDoses();
    checkWeighBacks();
}

// One exchange in twenty with the PLC fails (no reply, late, cut short, bad
// checksum, garbage first). The runs still end; every line is within
// tolerance or was stopped with an anomaly on record; no line got more than
// its target, and every booking is what reached the cup.
TEST_F(StationEndToEnd, FivePercentOfTheExchangesFailingDoseNothingTwice) {
    startBothRuns();
    rig.plc.setRandomFaults(0.05, 18);
    ASSERT_TRUE(runToTheEnd()) << dump();
    EXPECT_GT(rig.plc.randomFaults(), 100);
    EXPECT_TRUE(rig.plc.violations().empty()) << dump();
    std::set<int> anomalous;
    int32_t count = anomalyRecords();
    for (int32_t n = 1; n <= count; ++n) {
        int32_t rec = n;
        store.anomalies.accessAnomalyLog(1, rec);
        anomalous.insert(store.anomalies.anomalyBuffer.bottle);
    }
    const auto intoCup = gramsIntoCups();
    ASSERT_EQ(archive.calls.size(), 2u) << dump();
    for (auto [row, target] : targets) {
        const int slot = (row - 1) / StationState::kLinesPerSlot + 1, n = (row - 1) % StationState::kLinesPerSlot + 1;
        const int bottle = lineBottles.at(row);
        const float got = archive.dispensed[{slot, n}];
        const double poured = intoCup.count({slot, bottle}) ? intoCup.at({slot, bottle}) : 0.0;
        SCOPED_TRACE("slot " + std::to_string(slot) + " line " + std::to_string(n) + " bottle " + std::to_string(bottle));
        if (std::fabs(got - target) > kTolerance + 0.001) {
            EXPECT_TRUE(anomalous.count(bottle)) << got << " of " << target;
        }
        EXPECT_LE(poured, target + kTolerance + 0.02);
        EXPECT_NEAR(poured, got, 0.02);
    }
}

}  // namespace
}  // namespace qv
