// The simulator's switches from outside: the random fault rate and seed (a
// configuration key of the built-in simulator, options of qv09-sim), and the
// demo machine that qv09-sim --demo builds, compared with the built-in one.
#include "app/DemoRun.h"
#include "app/SimulatedMachine.h"
#include "platform/Config.h"
#include "platform/forms/RecordingWindowManager.h"
#include "sim/GantryModel.h"
#include "sim/PlcSimulator.h"
#include "sim/RandomFaults.h"
#include "sim/TurntableModel.h"
#include "sim/UnitModel.h"
#include "tests/support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qv {
namespace {

// Checks the fault switches in two steps, first the parsing of the rate and seed texts, then their
// effect on a running demo, and compares a demo machine built from sources alone with that of a
// started demo. The fixture writes a configuration, runs a fresh demo with it and returns the
// share of logged exchanges marked as failed, so the simulator's behaviour decides and not the
// setting. The demo data for all of them is found relative to the path of this source file.
QString demoSources() { return QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../../data/demo")); }

TEST(RandomFaultSwitches, TheRateIsAShareAndTheSeedAWholeNumber) {
    // An empty rate gives 0 and an empty seed gives 1, while a written seed of 0 stays 0. Both
    // ends of the range, 0 and 1, are accepted. In refused rows the last two fields are not
    // compared.
    struct Case {
        const char *rate, *seed;
        bool ok;
        double share;
        uint64_t seedOut;
    } const cases[] = {
        {"", "", true, 0, 1},          {"0.05", "", true, 0.05, 1}, {" 0.5 ", "42", true, 0.5, 42},
        {"1", "0", true, 1, 0},        {"0", "7", true, 0, 7},      {"1.01", "", false, 0, 0},
        {"-0.1", "", false, 0, 0},     {"5%", "", false, 0, 0},     {"0,05", "", false, 0, 0},
        {"nan", "", false, 0, 0},      {"0.1", "-3", false, 0, 0},  {"0.1", "x", false, 0, 0},
        {"0.1", "1.5", false, 0, 0},
    };
    for (const Case& c : cases) {
        QString why;
        const auto s = parseRandomFaults(QString::fromLatin1(c.rate), QString::fromLatin1(c.seed), &why);
        // A mismatch ends the test here, because the next check reads the value and needs one to
        // be present.
        ASSERT_EQ(s.has_value(), c.ok) << c.rate << " / " << c.seed;
        if (c.ok) {
            EXPECT_EQ(*s, (RandomFaultSetting{c.share, c.seedOut})) << c.rate << " / " << c.seed;
        } else {
            EXPECT_FALSE(why.isEmpty()) << c.rate << " / " << c.seed;
        }
    }
}

// The inherited root serves the demo of the last test; failedShare makes its own, so that runs
// within one test share no data.
class ConfiguredFaults : public test::TempRoot {
protected:
    // Each call truncates and rewrites the same file, so nothing of an earlier setting remains. It
    // is closed before Config gets the path, so the text is no longer held in the file's buffer.
    Config configWith(const QString& lines) {
        const QString path = dir.path() + QStringLiteral("/qv09.ini");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(lines.toUtf8());
        f.close();
        return Config(path);
    }
    // The demo started on the built-in simulator with the configuration's
    // faults, run for `seconds`: the share of exchanges the simulator failed.
    double failedShare(const Config& config, bool expectOn, double seconds, size_t atLeast) {
        QTemporaryDir d;
        DataRoot r(d.path());
        RecordingWindowManager wm;
        DemoRun run(r, wm, demoSources(), QDateTime(QDate(2026, 3, 14), QTime(9, 0, 0)));
        // Applied before the start, so start-up exchanges can fail too. The result is false for a
        // missing or refused setting.
        EXPECT_EQ(applyConfiguredFaults(run.simulator, config), expectOn);
        // The log has to hold the whole run: its failed entries are later compared with the
        // simulator's own count, and dropped entries would make the two differ.
        run.simulator.setLogLimit(100000);
        run.start();
        // The condition is never true, so the run uses its full simulated time.
        run.runUntil([] { return false; }, seconds);
        const auto& log = run.simulator.exchanges();
        // Without a minimum, a run with no exchanges would return 0 and look like a run without
        // faults.
        EXPECT_GE(log.size(), atLeast);
        size_t failed = 0;
        for (const SimExchange& x : log)
            if (x.fault) ++failed;
        EXPECT_EQ(failed, size_t(run.simulator.randomFaults()));
        return log.empty() ? 0 : double(failed) / double(log.size());
    }
};

TEST_F(ConfiguredFaults, AConfiguredRateMakesThatShareOfExchangesFail) {
    const double share = failedShare(configWith(QStringLiteral("[simulator]\nfaultRate=0.2\nfaultSeed=7\n")), true, 90, 300);
    // If faults fall independently, the share over 300 exchanges at 0.2 has a standard deviation
    // of sqrt(0.2 * 0.8 / 300), about 0.023, so both bounds lie more than three deviations away.
    EXPECT_GT(share, 0.12);
    EXPECT_LT(share, 0.28);
}

TEST_F(ConfiguredFaults, WithoutTheKeyOrWithABadOneNoExchangeFails) {
    // The last case has a good rate with a bad seed: the whole setting is refused, with no
    // fallback to the default seed.
    for (const QString& lines : {QString(), QStringLiteral("[simulator]\nfaultRate=20%\n"),
                                 QStringLiteral("[simulator]\nfaultRate=0.2\nfaultSeed=-1\n")}) {
        EXPECT_EQ(failedShare(configWith(lines), false, 5, 40), 0.0) << lines.toStdString();
    }
}

// qv09-sim --demo builds its machine from the demo sources alone; it must be
// the machine the program's built-in simulator lays out after its start.
TEST_F(ConfiguredFaults, TheSimulatorProgramsDemoMachineIsTheBuiltInOne) {
    RecordingWindowManager wm;
    DemoRun builtIn(root, wm, demoSources(), QDateTime(QDate(2026, 3, 14), QTime(9, 0, 0)));
    builtIn.start();

    QTemporaryDir scratch;
    PlcSimulator sim;
    const SimulatedDemoMachine own = buildSimulatedDemoMachine(sim, demoSources(), scratch.path());
    ASSERT_TRUE(own.gantry && own.units && own.turntables && own.dosing.liquid);

    // Two empty racks would also agree place by place; the count, matched with the demo's bottle
    // list, rules that out.
    int bottles = 0;
    for (int p = 1; p <= GantryModel::kCalibrationCup; ++p) {
        EXPECT_EQ(own.gantry->bottleAt(p), builtIn.gantry->bottleAt(p)) << p;
        if (own.gantry->bottleAt(p) != 0) ++bottles;
    }
    EXPECT_EQ(bottles, int(builtIn.demo.bottles.size()));
    EXPECT_EQ(own.units->profile(), builtIn.units->profile());
    EXPECT_EQ(own.units->upperBand(), builtIn.units->upperBand());
    EXPECT_EQ(own.units->overBand(), builtIn.units->overBand());
    EXPECT_EQ(own.units->coordinatedHands(), builtIn.units->coordinatedHands());
    const TurntableModel::Geometry &a = own.turntables->geometry(), &b = builtIn.turntables->geometry();
    EXPECT_EQ(a.stepsPerSlot, b.stepsPerSlot);
    EXPECT_EQ(a.head2Offset, b.head2Offset);
    EXPECT_EQ(a.nozzleOffset, b.nozzleOffset);
    // The gantry over a taught place finds the same place in both.
    for (int p : {1, 48, 95, 177}) {
        for (int u : {unit::kX, unit::kY}) {
            const int32_t c = u == unit::kX ? builtIn.tables.positionX[p] : builtIn.tables.positionY[p];
            own.units->setCount(u, c);
            builtIn.units->setCount(u, c);
        }
        // Agreement alone would pass if both gantries found the same wrong place, so the next
        // check ties the answer to the taught one.
        EXPECT_EQ(own.gantry->positionUnder(1), builtIn.gantry->positionUnder(1)) << p;
        EXPECT_EQ(own.gantry->positionUnder(1), p) << p;
    }
}

}  // namespace
}  // namespace qv
