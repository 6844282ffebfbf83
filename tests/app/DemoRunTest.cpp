// Recipes of the demo machine dispensed from the main screen as an operator
// does it, on the simulated machine and a fake clock. The oracle is what the
// machine holds (cups, bottles, the rack) and what is on disk, never the
// program's own bookkeeping.
#include "app/DemoRun.h"
#include "platform/forms/RecordingWindowManager.h"
#include "sim/GantryModel.h"
#include "sim/LiquidModel.h"
#include "sim/TurntableModel.h"
#include "sim/UnitModel.h"
#include "platform/Values.h"
#include "station/QV09E.h"
#include "station/StationSequencer.h"
#include "store/MonthHistory.h"
#include "store/RecipeStore.h"
#include "tests/support/TempRoot.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace qv {
namespace {

// One recipe of the demo's main store: where it stands and the cup slot the
// operator puts it in.
struct Pick {
    int rack, tray, storeSlot, cupSlot;  // all from 0, as the labels count
    const char* code;
};
constexpr Pick kPicks[] = {{0, 0, 0, 0, "DEMO-001 SUNRISE"}, {0, 0, 1, 16, "DEMO-002 SEA"}};

class DemoRunFromScreen : public test::TempRoot {
protected:
    // Simulated time a run may take; it ends in about ten minutes.
    double runLimitSeconds = 1800;
    // Share of the PLC exchanges that fail, from the zero prompt on.
    double faultShare = 0;

    DemoRunFromScreen()
        : run(root, wm,
              QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../../data/demo")),
              QDateTime(QDate(2026, 3, 14), QTime(9, 0, 0))) {}

    // The README's steps and the colours it names on the way: release the
    // supervisor with PAUSE, pick both recipes into their cups, start both
    // stations, acknowledge the zero prompt; then the run until both stations
    // are done with the rack full again.
    void dispenseFromTheScreen() {
        QV09E& e = run.start();
        ASSERT_TRUE(e.machineLinked());
        run.runUntil([] { return false; }, 8);  // start-up: reference runs, balances settle
        startedAt = run.clock.now();
        // 1. PAUSE is red: the supervisor is paused. A click releases it; the
        //    screen is magenta while the gantry homes and parks.
        EXPECT_EQ(e.Label1[39].backColor(), Colour(12));
        EXPECT_EQ(e.backColor(), Colour(0));
        e.Label1.click(39);
        ASSERT_EQ(e.state.supervisorState[4], 0) << "supervisor still paused";
        EXPECT_EQ(e.Label1[39].backColor(), Colour(0));
        EXPECT_EQ(e.backColor(), Colour(5));
        // 2. Rack, tray, store slot, cup slot: the cup slot shows the code in yellow.
        for (const Pick& p : kPicks) {
            ASSERT_TRUE(run.queueFromStore(p.rack, p.tray, p.storeSlot, p.cupSlot)) << p.code << " not queued\n" << status();
            EXPECT_EQ(e.Label5[p.cupSlot].caption(), QString::fromLatin1(p.code));
            EXPECT_EQ(e.Label5[p.cupSlot].foreColor(), Colour(14));
        }
        // 3. START of each station.
        e.Command1.click(1);
        e.Command1.click(4);
        ASSERT_FALSE(e.Command1[1].enabled() || e.Command1[4].enabled()) << "a station did not start";
        // 4. Once the gantry is parked the screen turns light blue under the
        //    zero prompt's banner; a click on it, and the screen is grey while
        //    the stations run.
        ASSERT_TRUE(run.runUntil([&] { return e.state.zeroPromptState[0] == 1; }, 120)) << status();
        EXPECT_EQ(e.backColor(), Colour(9));
        EXPECT_GT(e.Label1[46].left(), 0) << "no banner shown";
        e.Label1.click(46);
        EXPECT_TRUE(run.runUntil([&] { return e.backColor() == Colour(8); }, 5)) << status();
        faultsFrom = run.simulator.exchangeCount();
        if (faultShare > 0) run.simulator.setRandomFaults(faultShare, 2603);
        ended = run.runUntil(
            [&] {
                // The machine's state when it first reports a violation.
                if (firstViolation.empty() && !run.simulator.violations().empty()) firstViolation = status();
                return runEnded();
            },
            runLimitSeconds);
    }
    bool runEnded() {
        QV09E& e = run.screen();
        if (e.state.stationRunState[1] != 0 || e.state.stationRunState[21] != 0) return false;
        if (!e.Command1[1].enabled() || !e.Command1[4].enabled()) return false;
        return bottlesHome() && e.state.queueSlotPosition[kPicks[0].cupSlot + 1] == 0 &&
               e.state.queueSlotPosition[kPicks[1].cupSlot + 1] == 0;
    }
    bool bottlesHome() const {
        for (int16_t b : run.demo.bottles)
            if (run.gantry->bottleAt(b) != b) return false;
        return true;
    }

    // The month's history records by recipe code.
    struct Archived {
        LineRecord line;
        WeighResultsRecord weights;
        int32_t record = 0;
    };
    std::multimap<std::string, Archived> history() {
        MonthHistory h(root, run.clock, run.tables);
        std::multimap<std::string, Archived> out;
        int32_t n = 0;
        h.accessMonthHistory(MonthHistory::kCount, n, "2603");
        for (int32_t r = 1; r <= n; ++r) {
            int32_t rec = r;
            h.accessMonthHistory(MonthHistory::kRead, rec, "2603");
            out.emplace(h.lineBuffer.code.trimmed().toStdString(), Archived{h.lineBuffer, h.weighResultsBuffer, r});
        }
        return out;
    }
    RecipeRecord storeRecord(const Pick& p) {
        int16_t rec = int16_t(RecipeStore::recordNumber(p.rack, p.tray, p.storeSlot + 1)), err = 0;
        RecipeStore& store = run.screen().recipes;
        store.accessRecipeStore(RecipeStore::kRead, rec, RecipeStore::kMain, err);
        EXPECT_EQ(err, 0);
        return store.recipeBuffer;
    }

    // No liquid beside a cup, no other breach the simulator saw.
    void expectNothingSpilled() {
        for (int h = 1; h <= 4; ++h) EXPECT_LT(run.dosing.liquid->spilledGrams(h), 0.001) << "head " << h;
        EXPECT_TRUE(run.simulator.violations().empty()) << "first at " << firstViolation;
    }

    // What a failed run leaves to look at.
    std::string status() {
        QV09E& e = run.screen();
        std::ostringstream s;
        s << "at " << run.clock.now().toString(Qt::ISODate).toStdString() << " run states "
          << e.state.stationRunState[1] << "/" << e.state.stationRunState[21] << " supervisor "
          << e.state.supervisorState[1] << " paused " << e.state.supervisorState[4] << " stopped "
          << run.tables.machineStopped << " reason " << run.tables.stopReason << " prompt "
          << run.tables.alarmRequest[1] << " zero " << e.state.zeroPromptState[0] << " gantry "
          << run.tables.gantrySequence[1] << " transfer " << run.tables.transferSequence[0] << " swap "
          << run.tables.swapSequence[1] << " hands " << run.tables.handsState << " heads";
        for (int ch = 1; ch <= 4; ++ch) s << " " << e.state.channelBottle[ch];
        s << "\nqueue";
        for (const Pick& p : kPicks) s << " " << e.state.queueSlotPosition[p.cupSlot + 1];
        s << "\nlines";
        for (const Pick& p : kPicks)
            for (int n = 1; n <= 15; ++n) {
                const int r = StationState::lineRow(p.cupSlot + 1, n);
                if (e.state.slotLineTarget[r] > 0)
                    s << " " << e.state.slotLineBottle[r] << ":" << e.state.slotLineDispensed[r] << "/"
                      << e.state.slotLineTarget[r];
            }
        s << "\nrack missing";
        for (int16_t b : run.demo.bottles)
            if (run.gantry->bottleAt(b) != b) s << " " << b;
        for (const auto& v : run.simulator.violations()) s << "\nviolation: " << v.toStdString();
        s << "\nspilled g";
        for (int h = 1; h <= 4; ++h) s << " " << run.dosing.liquid->spilledGrams(h);
        s << " turntable 1 at " << run.units->position(1);
        for (const auto& a : run.alert.shown()) s << "\nalert: " << a.text.toStdString();
        for (const auto& a : wm.recordedAlerts().shown()) s << "\nscreen alert: " << a.text.toStdString();
        for (int i : {1, 2, 3, 4, 5, 6, 17, 46}) {
            if (e.Label1.contains(i) && !e.Label1[i].caption().trimmed().isEmpty())
                s << "\nLabel1(" << i << "): " << e.Label1[i].caption().toStdString();
        }
        return s.str();
    }

    RecordingWindowManager wm;
    DemoRun run;
    bool ended = false;
    QDateTime startedAt;
    std::string firstViolation;
    uint64_t faultsFrom = 0;
};

TEST_F(DemoRunFromScreen, BothStationsDispenseTheirRecipeAndTheRackIsFullAgain) {
    dispenseFromTheScreen();
    ASSERT_TRUE(ended) << status();
    const float tolerance = run.tables.meteringTolerance;
    const auto archived = history();
    EXPECT_EQ(archived.size(), std::size(kPicks));
    for (const Pick& p : kPicks) {
        ASSERT_EQ(archived.count(p.code), 1u) << p.code;
        const Archived& a = archived.find(p.code)->second;
        const RecipeRecord stored = storeRecord(p);
        EXPECT_EQ(stored.historySerial.trimmed(), QByteArray("2603") + QByteArray::number(a.record)) << p.code;
        double dosed = 0;
        int lines = 0;
        for (int n = 0; n < WeighResultsRecord::kLines; ++n) {
            const float target = a.weights.targetGramsX100[size_t(n)] / 100, got = a.weights.dispensedGramsX100[size_t(n)] / 100;
            if (target <= 0) continue;
            ++lines;
            dosed += got;
            // Within the tolerance as the balance shows it (two decimals).
            EXPECT_NEAR(got, target, tolerance + 0.005) << p.code << " line " << n + 1;
            EXPECT_FALSE(stored.realAmounts[size_t(n)].trimmed().isEmpty()) << p.code << " line " << n + 1;
        }
        EXPECT_GT(lines, 0) << p.code;
        // The cup holds what the history says went into it, and the bath's water.
        const double cup = run.turntables->cupGrams(p.cupSlot + 1);
        EXPECT_GE(cup, dosed - lines * tolerance) << p.code;
        EXPECT_LE(cup, leadingValue(stored.totalBath) + 1) << p.code;
        // The water the store record books is the water in the cup: through
        // the valve (station 1) or from the water bottles (station 2).
        const double water = run.turntables->cupWater(p.cupSlot + 1);
        if (p.cupSlot < 16) {
            EXPECT_NEAR(water, leadingValue(stored.water), 0.06) << p.code;
            EXPECT_GT(water, 1.0) << p.code;
        } else {
            EXPECT_EQ(water, 0) << p.code;
            EXPECT_NEAR(cup - dosed, leadingValue(stored.water), lines * tolerance + 0.05) << p.code;
        }
    }
    for (int s = 1; s <= 2; ++s) EXPECT_EQ(run.turntables->waterSpilled(s), 0) << "station " << s;
    // The demo calibrates both water valves, and the simulated ones pour at
    // the flow the program times them by.
    for (int v : {9, 10}) {
        const float seconds = run.tables.valveCalibration[(v - 1) * 6 + 1], grams = run.tables.valveCalibration[(v - 1) * 6 + 2];
        EXPECT_EQ(seconds, 10.0f) << "valve " << v;
        EXPECT_EQ(grams, 80.0f) << "valve " << v;
        EXPECT_DOUBLE_EQ(run.turntables->waterFlow(v - 8), double(grams) / seconds) << "valve " << v;
    }
    EXPECT_TRUE(bottlesHome()) << status();
    expectNothingSpilled();
    EXPECT_EQ(run.tables.machineStopped, 0) << status();

    // What the README says a finished, archived recipe looks like: START
    // enabled again, the cup slot's code grey, and the store list showing the
    // worst line's nominal and actual grams and its deviation.
    QV09E& e = run.screen();
    EXPECT_TRUE(e.Command1[1].enabled() && e.Command1[4].enabled());
    for (const Pick& p : kPicks) {
        EXPECT_EQ(e.Label5[p.cupSlot].foreColor(), Colour(8)) << p.code;
        e.Label3.click(p.rack);
        e.Label7.click(p.tray);
        EXPECT_GT(leadingValue(e.Label13[p.storeSlot].caption().toLatin1()), 0) << p.code;
        EXPECT_GT(leadingValue(e.Label14[p.storeSlot].caption().toLatin1()), 0) << p.code;
        EXPECT_TRUE(e.Label15[p.storeSlot].caption().endsWith(QLatin1Char('%'))) << p.code;
    }
    std::printf("demo run: both recipes done %lld s after PAUSE was released\n",
                static_cast<long long>(startedAt.secsTo(run.clock.now())));
}

// With 5 % of the exchanges failing the run ends as well, or stops with an
// anomaly shown; no line goes twice into a cup and no recipe is archived twice.
TEST_F(DemoRunFromScreen, WithFailingExchangesNoLineIsDosedTwiceNorARecordWrittenTwice) {
    faultShare = 0.05;
    runLimitSeconds = 1200;
    dispenseFromTheScreen();
    const bool anomalyShown = !run.alert.shown().empty() || !wm.recordedAlerts().shown().empty() ||
                              run.tables.machineStopped != 0 || run.tables.alarmRequest[1] > 0;
    EXPECT_TRUE(ended || anomalyShown) << "neither ended nor told\n" << status();
    const int injected = run.simulator.randomFaults();
    EXPECT_GT(injected, 0);
    const auto archived = history();
    int outOfTolerance = 0;
    // How this run went, for the log.
    std::printf("faulty run: %d faults in %llu exchanges, %s, %zu of %zu recipes archived\n%s\n", injected,
                static_cast<unsigned long long>(run.simulator.exchangeCount() - faultsFrom), ended ? "ended" : "stopped",
                archived.size(), std::size(kPicks), ended ? "" : status().c_str());
    for (const Pick& p : kPicks) {
        EXPECT_LE(archived.count(p.code), 1u) << p.code << " archived twice";
        const RecipeRecord stored = storeRecord(p);
        // A line dosed twice would overfill the bath.
        EXPECT_LE(run.turntables->cupGrams(p.cupSlot + 1), leadingValue(stored.totalBath) + 1) << p.code << "\n" << status();
        const auto it = archived.find(p.code);
        // The valve's water is booked as it ran: in the store record once
        // archived, in the job table until then.
        const double bookedWater = it != archived.end() ? leadingValue(stored.water)
                                                        : double(run.screen().state.slotWaterDosed[p.cupSlot + 1]);
        if (p.cupSlot < 16) {
            EXPECT_NEAR(run.turntables->cupWater(p.cupSlot + 1), bookedWater, 0.06) << p.code;
        }
        if (it == archived.end()) continue;
        EXPECT_EQ(stored.historySerial.trimmed(), QByteArray("2603") + QByteArray::number(it->second.record)) << p.code;
        for (int n = 0; n < WeighResultsRecord::kLines; ++n) {
            const float target = it->second.weights.targetGramsX100[size_t(n)] / 100;
            const float got = it->second.weights.dispensedGramsX100[size_t(n)] / 100;
            // Twice would be a whole line more; a miss beyond the anomaly log's
            // limits must be in the log.
            EXPECT_LT(got, target * 1.5f + 0.1f) << p.code << " line " << n + 1 << " dosed twice";
            const float miss = std::fabs(got - target);
            if (target > 0 && miss > StationSequencer::kLogGrams && miss / target * 100 > StationSequencer::kLogPercent)
                ++outOfTolerance;
            if (target > 0 && miss > run.tables.meteringTolerance + 0.005f)
                std::printf("%s line %d: %.3f g for %.3f g\n", p.code, n + 1, double(got), double(target));
        }
    }
    int32_t anomalies = 0;
    run.store.anomalies.accessAnomalyLog(0, anomalies);
    EXPECT_LE(outOfTolerance, anomalies) << "a line beyond the log limits not in the anomaly log";
    expectNothingSpilled();
}

}  // namespace
}  // namespace qv
