#include "station/ArchiveStartup.h"
#include "tests/station/ArchiveFixture.h"
#include "tests/station/SequencerRig.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Where the program is stopped (killed: nothing more runs, nothing is
// cleaned up) in the first dose of a recipe.
enum class StopAt { MidPour, PouredNotBooked, Booked };

const char* nameOf(StopAt at) {
    switch (at) {
    case StopAt::MidPour: return "MidPour";
    case StopAt::PouredNotBooked: return "PouredNotBooked";
    case StopAt::Booked: return "Booked";
    }
    return "";
}
void PrintTo(StopAt at, std::ostream* os) { *os << nameOf(at); }

// The station doses the one line of cup slot 3 on the simulated machine; the
// program stops at one point of that dose, and the next start's report is
// read from the files alone. The simulated cup is the oracle of what was
// poured.
class DoseInFlight : public test::SequencerRig, public ::testing::WithParamInterface<StopAt> {};

TEST_P(DoseInFlight, TheReportAfterAStopTellsWhatTheCupHolds) {
    realJobTable = true;
    QV09E& e = startStation();
    ingredients({{"RED", "D", "%", 1.0f, 1}});
    loadRecipe(3, 1234, test::Recipe{"R-7", {{"RED", "0.25"}}, "10", "60", "-99999"});
    const float t = target(3, 1);
    ASSERT_GT(t, 1.0f);
    ASSERT_EQ(e.state.slotWaterTarget[3], 0.0f);
    putBottle(1, 1);
    startRun(1, 3, 3);
    ASSERT_TRUE(runUntil([&] { return tables.doseCell(1, dose::kFlag) > 0; }, 120)) << "no dose posted";
    const float posted = rig.clock.secondsSinceMidnight();
    ASSERT_EQ(table->cupGrams(3), 0.0);

    // The machine cycle alone: the dose goes on, the station does not book it.
    auto machineOnly = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 12000 && !done(); ++i) {
            rig.clock.advanceMs(10);
            plc.Timer1_Timer();
        }
        return done();
    };
    switch (GetParam()) {
    case StopAt::MidPour:
        ASSERT_TRUE(machineOnly([&] { return table->cupGrams(3) > 0; }));
        ASSERT_GT(tables.doseCell(1, dose::kFlag), 0);
        break;
    case StopAt::PouredNotBooked:
        ASSERT_TRUE(machineOnly([&] { return tables.doseCell(1, dose::kFlag) <= 0; }));
        ASSERT_EQ(tables.doseCell(1, dose::kResult), code::kDoseDone);
        break;
    case StopAt::Booked: ASSERT_TRUE(runUntil([&] { return dispensed(3, 1) > 0; }, 120)); break;
    }
    const double inCup = table->cupGrams(3);
    ASSERT_GT(inCup, 0);
    if (GetParam() != StopAt::MidPour) {
        EXPECT_NEAR(inCup, t, kTolerance + 0.001);
    }

    // The next start, on the files the stopped program left.
    test::ArchiveBench next(dir.path());
    const StartupReport r = archiveStartupCheck(*next.archiving, next.save, next.clock, {});
    const QString grams = QString::number(double(t), 'f', 2);
    const int minute = int(posted) / 60;
    const QString started = QStringLiteral("%1:%2").arg(minute / 60, 2, 10, QLatin1Char('0')).arg(minute % 60, 2, 10, QLatin1Char('0'));
    ASSERT_GE(r.lines.size(), 3) << r.lines.join('\n').toStdString();
    EXPECT_TRUE(r.lines[1].startsWith(QStringLiteral("Cup slot 3, store record 1234"))) << r.lines[1].toStdString();
    const QString underWay = QStringLiteral("RED: a dose of %1 g was under way (started %2)")
                                 .arg(grams, started);
    if (GetParam() == StopAt::Booked) {
        EXPECT_NEAR(dispensed(3, 1), inCup, 0.02);
        EXPECT_EQ(r.lines[2], QStringLiteral("RED: %1 g of %2 g").arg(QString::number(double(dispensed(3, 1)), 'f', 2), grams));
        EXPECT_FALSE(r.lines.contains(underWay)) << r.lines.join('\n').toStdString();
    } else {
        EXPECT_EQ(r.lines[2], QStringLiteral("RED: 0.00 g of %1 g").arg(grams));
        EXPECT_EQ(r.lines[3], underWay) << r.lines.join('\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(StopPoints, DoseInFlight,
                         ::testing::Values(StopAt::MidPour, StopAt::PouredNotBooked, StopAt::Booked),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

}  // namespace
}  // namespace qv
