#include "station/ArchiveStartup.h"
#include "tests/station/ArchiveFixture.h"
#include "tests/station/MainScreenRig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qv {
namespace {

using test::ArchiveBench;
using test::kFixtureSlot;

const QDateTime kNow(QDate(2026, 3, 14), QTime(9, 0, 0));

// Slot 3 finished, slot 4 half dosed.
void halfDosed(StationState& s) {
    test::fillFixtureSlot(s, 4);
    s.slotLineDispensed[StationState::lineRow(4, 1)] = 0.75f;
    s.slotLineDispensed[StationState::lineRow(4, 2)] = 0;
    s.slotLineDispensed[StationState::lineRow(4, 3)] = 0;
    s.slotLineDispensed[StationState::lineRow(4, 7)] = 0;
    s.slotWaterDosed[4] = 0;
    s.queueSlotTime[4] = 33300;  // 09:15
}

class JobTableSaveTest : public ::testing::Test {
protected:
    JobTableSaveTest() : bench(dir.path()) { bench.prepare(); }
    QStringList filesIn(const QString& systemFolder) const {
        return QDir(bench.root.mapFolder(systemFolder)).entryList(QDir::Files, QDir::Name);
    }
    QTemporaryDir dir;
    ArchiveBench bench;
};

TEST_F(JobTableSaveTest, TheSavedTableIsReportedAndKeptUnderADatedNameAndNothingElse) {
    halfDosed(bench.state);
    ASSERT_TRUE(bench.save.save(bench.state));
    const std::vector<JobTableSave::Slot> saved = JobTableSave::slotsOf(bench.state);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1].slot, 4);
    EXPECT_EQ(saved[1].lines.size(), 6u);  // line 4 has no code, bottle or amounts

    const JobTableSave::Found found = bench.save.takeAtStartup(kNow);
    EXPECT_TRUE(found.present);
    EXPECT_FALSE(found.damaged);
    EXPECT_EQ(found.cups, saved);
    EXPECT_EQ(filesIn(QStringLiteral("c:\\KVRSEXE\\journal")), QStringList{QStringLiteral("jobtable-20260314-090000.sav")});
    EXPECT_FALSE(bench.save.takeAtStartup(kNow).present);
}

TEST_F(JobTableSaveTest, ADamagedSaveIsReportedAsSuchAndKept) {
    halfDosed(bench.state);
    ASSERT_TRUE(bench.save.save(bench.state));
    QFile f(bench.save.path());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    bytes.replace("0.75", "0.95");
    f.seek(0);
    f.write(bytes);
    f.close();
    const JobTableSave::Found found = bench.save.takeAtStartup(kNow);
    EXPECT_TRUE(found.damaged);
    EXPECT_TRUE(found.cups.empty());
    EXPECT_EQ(QFileInfo(found.keptAs).fileName(), QStringLiteral("jobtable-20260314-090000.damaged.sav"));
}

TEST_F(JobTableSaveTest, ArchivingSavesTheTableWithoutTheArchivedSlot) {
    halfDosed(bench.state);
    ASSERT_TRUE(bench.archive().archived);
    const JobTableSave::Found found = bench.save.takeAtStartup(kNow);
    ASSERT_EQ(found.cups.size(), 1u);
    EXPECT_EQ(found.cups[0].slot, 4);
    EXPECT_FLOAT_EQ(found.cups[0].lines[0].dispensed, 0.75f);
    EXPECT_EQ(found.cups[0].lines[0].code, QStringLiteral("DYE RED"));
}

TEST_F(JobTableSaveTest, TheStartUpCheckFinishesTheJournalAndReportsTheInterruptedSlots) {
    halfDosed(bench.state);
    bench.archiving->faultHook = [](ArchiveStep s) {
        return s == ArchiveStep::kLineFiles ? ArchiveFault::kStop : ArchiveFault::kNone;
    };
    bench.save.save(bench.state);
    bench.archive();
    bench.state = StationState();
    bench.restart();

    const QStringList report = archiveStartupCheck(*bench.archiving, bench.save, bench.clock, [](int16_t n) {
        return n == archiveMessages::kInterruptedHeader ? QStringLiteral("Unterbrochen:") : QString();
    });
    const QStringList expected{
        QStringLiteral("Interrupted archiving of cup slot 3 finished: history 2603 record 1"),
        QStringLiteral("Unterbrochen:"),
        QStringLiteral("Cup slot 3, store record 25, queued at 09:00:"),
        QStringLiteral("DYE RED: 1.98 g of 2.00 g"),
        QStringLiteral("DYE BLUE: 0.50 g of 0.50 g"),
        QStringLiteral("SALT: 10.10 g of 10.00 g"),
        QStringLiteral("DYE YELLOW: 0.00 g of 0.00 g"),
        QStringLiteral("ACID: 0.00 g of 0.00 g"),
        QStringLiteral("DYE BLACK: 0.00 g of 1.60 g"),  // closed with the failure mark
        QStringLiteral("water: 80.35 g of 80.50 g"),
        QStringLiteral("Cup slot 4, store record 25, queued at 09:15:"),
        QStringLiteral("DYE RED: 0.75 g of 2.00 g"),
        QStringLiteral("DYE BLUE: 0.00 g of 0.50 g"),
        QStringLiteral("SALT: 0.00 g of 10.00 g"),
        QStringLiteral("DYE YELLOW: 0.00 g of 0.00 g"),
        QStringLiteral("ACID: 0.00 g of 0.00 g"),
        QStringLiteral("DYE BLACK: 0.00 g of 1.60 g"),
        QStringLiteral("water: 0.00 g of 80.50 g"),
        QStringLiteral("Saved job table kept as: jobtable-20260314-090000.sav"),
    };
    EXPECT_EQ(report, expected);
    EXPECT_FALSE(bench.archiving->journal().exists());
    EXPECT_EQ(bench.bytesOf(QStringLiteral("C:\\LINE5\\QV2603.dat")).size(), 640);
    // Nothing is resumed.
    EXPECT_EQ(bench.state.queueSlotPosition[4], 0);
    EXPECT_TRUE(archiveStartupCheck(*bench.archiving, bench.save, bench.clock, {}).isEmpty());
}

class MainScreenArchiveStartup : public test::MainScreenRig {};

TEST_F(MainScreenArchiveStartup, TheLoadFinishesAnInterruptedArchivingAndTellsTheOperator) {
    {
        ArchiveBench b(dir.path());
        b.prepare();
        b.archiving->faultHook = [](ArchiveStep s) {
            return s == ArchiveStep::kWriteBack ? ArchiveFault::kStop : ArchiveFault::kNone;
        };
        b.save.save(b.state);
        b.archive();
        ASSERT_TRUE(b.archiving->journal().exists());
    }
    start();
    const QString text = wm.recordedAlerts().lastText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Interrupted archiving of cup slot 3 finished: history 2603 record 1")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Cup slot 3, store record 25")));
    EXPECT_FALSE(QFileInfo::exists(root.map(QString::fromLatin1(ArchiveJournal::kSystemPath))));
    EXPECT_EQ(screen->state.queueSlotPosition[kFixtureSlot], 0);

    // The screen's archiving is the one the refresh calls.
    screen->state.labelPrintMode = 0;
    RecipeStore store(root, tables, LineSolutionFn());
    test::putFixtureRecipe(store);
    test::fillFixtureSlot(screen->state);
    const ArchiveOutcome out = screen->archiving().PUTBB32(test::kFixtureRecord, kFixtureSlot);
    EXPECT_EQ(out.serial, 2);
}

TEST_F(MainScreenArchiveStartup, AFailedWriteBackTurnsTheFirstLineNumbersCyan) {
    start();
    wm.recordedAlerts().clear();
    RecipeRecord r = test::fixtureRecipe();
    r.sourcePath = "c:\\elsewhere\\x.dat";
    RecipeStore recipes(root, tables, LineSolutionFn());
    test::putFixtureRecipe(recipes, r);
    test::fillFixtureSlot(screen->state);
    EXPECT_TRUE(screen->archiving().PUTBB32(test::kFixtureRecord, kFixtureSlot).archived);
    EXPECT_EQ(screen->Label1[0].backColor(), Colour(3));
    EXPECT_EQ(screen->Label1[18].backColor(), Colour(3));
    EXPECT_TRUE(wm.recordedAlerts().shown().empty());
}

TEST_F(MainScreenArchiveStartup, AStartWithNothingLeftShowsNothing) {
    start();
    EXPECT_TRUE(wm.recordedAlerts().shown().empty());
}

}  // namespace
}  // namespace qv
