/*
 * Checks how the job table is saved, read back and reported at the next start after a program
 * stopped with cups still in work. The first tests drive the archiving and the save directly on a
 * bench and compare files, decoded slots and report lines. The later ones start the main screen on
 * the same folder and look at the alert it shows. A saved table is first read, then reported, and
 * only afterwards renamed to a dated name, so a report nobody saw can be shown again.
 */
#include "station/ArchiveJournal.h"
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

// The fixed time makes the dated file names predictable: jobtable-20260314-090000.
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
    // Maps the system folder into the bench's root and lists plain files by name, so a stray extra
    // file fails the comparison too.
    QStringList filesIn(const QString& systemFolder) const {
        return QDir(bench.root.mapFolder(systemFolder)).entryList(QDir::Files, QDir::Name);
    }
    // Must stay above bench, which is built on this folder's path and has to be gone before the
    // folder is deleted.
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

    // Taking reads the table and renames it in one go, which is why the second take below finds
    // nothing present.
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
    // The new amount is as long as the old one and still a valid number, so the file can be
    // written over in place and only the checksum gives the change away.
    bytes.replace("0.75", "0.95");
    f.seek(0);
    f.write(bytes);
    f.close();
    // A damaged table yields no cups at all, not even those that could still be read, but the file
    // is kept under a name that says so.
    const JobTableSave::Found found = bench.save.takeAtStartup(kNow);
    EXPECT_TRUE(found.damaged);
    EXPECT_TRUE(found.cups.empty());
    EXPECT_EQ(QFileInfo(found.keptAs).fileName(), QStringLiteral("jobtable-20260314-090000.damaged.sav"));
}

// The test never calls save itself: archiving slot 3 has to write the table, and it must do so
// with slot 4 alone.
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
    // Stops the archiving of slot 3 at the line files, which leaves a journal for the next start
    // to finish.
    bench.archiving->faultHook = [](ArchiveStep s) {
        return s == ArchiveStep::kLineFiles ? ArchiveFault::kStop : ArchiveFault::kNone;
    };
    bench.save.save(bench.state);
    bench.archive();
    // Memory is emptied and the bench restarted, so whatever the check reports can come only from
    // the files.
    bench.state = StationState();
    bench.restart();

    // Only the header has a text in the message file here; for an empty answer the report falls
    // back to its built-in English wording, as the expected lines show.
    StartupReport r = archiveStartupCheck(*bench.archiving, bench.save, bench.clock, [](int16_t n) {
        return n == archiveMessages::kInterruptedHeader ? QStringLiteral("Unterbrochen:") : QString();
    });
    // Slot 3, whose archiving the check has just finished, is not interrupted.
    const QStringList expected{
        QStringLiteral("Interrupted archiving of cup slot 3 finished: history 2603 record 1"),
        QStringLiteral("Unterbrochen:"),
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
    EXPECT_EQ(r.lines, expected);
    EXPECT_FALSE(bench.archiving->journal().exists());
    EXPECT_EQ(bench.bytesOf(QStringLiteral("C:\\LINE5\\QV2603.dat")).size(), 640);
    // Nothing is resumed.
    EXPECT_EQ(bench.state.queueSlotPosition[4], 0);
    // The table stays until it is set aside, once the report has been seen.
    EXPECT_TRUE(QFileInfo::exists(bench.save.path()));
    // The second check reports the same table again, one line shorter, because the journal was
    // finished by the first check and has nothing more to tell.
    EXPECT_EQ(archiveStartupCheck(*bench.archiving, bench.save, bench.clock, {}).lines.size(), expected.size() - 1);
    // Only this call moves the file to the name the report had already announced in keptAs.
    EXPECT_TRUE(bench.save.setAside(r.saved));
    EXPECT_FALSE(QFileInfo::exists(bench.save.path()));
    EXPECT_TRUE(QFileInfo::exists(r.saved.keptAs));
    EXPECT_TRUE(archiveStartupCheck(*bench.archiving, bench.save, bench.clock, {}).lines.isEmpty());
}

TEST_F(JobTableSaveTest, ADoseInFlightIsSavedUntilItIsBookedAndAnOlderSaveStillReads) {
    halfDosed(bench.state);
    const JobTableSave::Dose red{1, 4, 1, 11, 1.25f, 33400};
    const JobTableSave::Dose water{3, 3, 0, 0, 80.5f, 33410};
    ASSERT_TRUE(bench.save.doseStarting(bench.state, red));
    ASSERT_TRUE(bench.save.doseStarting(bench.state, water));
    // Reading leaves the file where it is, unlike taking, so the same save can be read again after
    // the booking. Cups come in slot order: water belongs to slot 3 at index 0, red to slot 4 at
    // index 1.
    JobTableSave::Found found = bench.save.readAtStartup(kNow);
    ASSERT_EQ(found.cups.size(), 2u);
    EXPECT_EQ(found.cups[0].doses, std::vector<JobTableSave::Dose>{water});
    EXPECT_EQ(found.cups[1].doses, std::vector<JobTableSave::Dose>{red});

    // Booking goes by channel: red on channel 1 disappears from the next save, while the water
    // dose on channel 3 stays in it.
    bench.save.doseBooked(1);
    ASSERT_TRUE(bench.save.save(bench.state));
    found = bench.save.readAtStartup(kNow);
    EXPECT_TRUE(found.cups[1].doses.empty());
    EXPECT_EQ(found.cups[0].doses.size(), 1u);

    // A save of the version before doses in flight.
    QByteArray v1 = JobTableSave::encode(JobTableSave::slotsOf(bench.state));
    // The checksum covers all bytes before its own row, header included. It is therefore cut off,
    // the version changed, and the sum computed again over the result.
    v1 = v1.left(v1.lastIndexOf("sha256 ")).replace("QV09 JOB TABLE 2", "QV09 JOB TABLE 1");
    v1 += "sha256 " + checksumOf(v1).toHex() + '\n';
    const std::optional<std::vector<JobTableSave::Slot>> old = JobTableSave::decode(v1);
    ASSERT_TRUE(old);
    EXPECT_EQ(*old, JobTableSave::slotsOf(bench.state));
    // ... which holds no doses: a dose row there is damage.
    QByteArray withDose = v1.left(v1.lastIndexOf("sha256 ")) + "dose 1 1 11 1.25 33400\n";
    // The sum is made valid again, so the refusal can come only from the dose row in a version 1
    // table.
    withDose += "sha256 " + checksumOf(withDose).toHex() + '\n';
    EXPECT_FALSE(JobTableSave::decode(withDose));
}

class MainScreenArchiveStartup : public test::MainScreenRig {};

// The block writes the interrupted state and destroys its bench before the screen starts, so both
// work on the same folder one after the other. The stop is at the write-back, by which time
// history record 1 has its number.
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
    // Slot 3 was archived by that check, not interrupted.
    EXPECT_FALSE(text.contains(QStringLiteral("Cup slot 3, store record 25"))) << text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(root.map(QString::fromLatin1(ArchiveJournal::kSystemPath))));
    EXPECT_EQ(screen->state.queueSlotPosition[kFixtureSlot], 0);

    // The screen's archiving is the one the refresh calls.
    screen->state.labelPrintMode = 0;
    RecipeStore store(root, tables, LineSolutionFn());
    test::putFixtureRecipe(store);
    test::fillFixtureSlot(screen->state);
    const ArchiveOutcome out = screen->archiving().PUTBB32(test::kFixtureRecord, kFixtureSlot);
    // The interrupted archiving took serial 1, so the screen's own archiving must continue the
    // count with 2.
    EXPECT_EQ(out.serial, 2);
}

TEST_F(MainScreenArchiveStartup, AFailedWriteBackTurnsTheFirstLineNumbersCyan) {
    start();
    // Drops the alerts of the start, so that the last check speaks only for the archiving.
    wm.recordedAlerts().clear();
    RecipeRecord r = test::fixtureRecipe();
    // The recipe names a source file outside the usual place, so its write-back fails. The slot
    // still counts as archived; the operator sees it by the colour alone, without an alert.
    r.sourcePath = "c:\\elsewhere\\x.dat";
    RecipeStore recipes(root, tables, LineSolutionFn());
    test::putFixtureRecipe(recipes, r);
    test::fillFixtureSlot(screen->state);
    EXPECT_TRUE(screen->archiving().PUTBB32(test::kFixtureRecord, kFixtureSlot).archived);
    EXPECT_EQ(screen->Label1[0].backColor(), Colour(3));
    EXPECT_EQ(screen->Label1[18].backColor(), Colour(3));
    EXPECT_TRUE(wm.recordedAlerts().shown().empty());
}

// A quit request (SIGTERM) while the start-up report is open: the report
// was not read, so the saved table stays for the next start; a report the
// operator closed sets it aside.
TEST_F(MainScreenArchiveStartup, TheSavedTableIsSetAsideOnlyOnceTheReportHasBeenSeen) {
    const QString saved = root.map(QString::fromLatin1(JobTableSave::kSystemPath));
    {
        ArchiveBench b(dir.path());
        b.prepare();
        halfDosed(b.state);
        ASSERT_TRUE(b.save.save(b.state));
    }
    for (bool quit : {true, false}) {
        SCOPED_TRACE(quit ? "quit during the report" : "report closed by the operator");
        wm.recordedAlerts().clear();
        screen = std::make_unique<QV09E>(wm, MainScreenServices{tables, store, rig.clock, rig.yielder, launcher, *controller});
        plug(*screen);
        // Set before show, because the report appears while the screen loads and the answer
        // decides there whether the table is set aside.
        screen->plugins.quitRequested = [quit] { return quit; };
        screen->show();
        const QString text = wm.recordedAlerts().lastText();
        EXPECT_TRUE(text.contains(QStringLiteral("Cup slot 4, store record 25"))) << text.toStdString();
        EXPECT_EQ(QFileInfo::exists(saved), quit);
        screen.reset();
    }
    // One dated copy after two starts: the quit round made none.
    EXPECT_EQ(QDir(QFileInfo(saved).path()).entryList({QStringLiteral("jobtable-*.sav")}, QDir::Files).size(), 1);
}

TEST_F(MainScreenArchiveStartup, AStartWithNothingLeftShowsNothing) {
    start();
    EXPECT_TRUE(wm.recordedAlerts().shown().empty());
}

}  // namespace
}  // namespace qv
