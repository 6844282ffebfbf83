/*
 * Checks that an archiving broken off at any step ends in the same files as one that ran through.
 * A fault hook makes a chosen step fail or stop, the bench is restarted on the same files, and
 * finishPending replays the plan held in the journal; the result is compared with a second root
 * where the slot was archived without a fault. Other tests archive a second slot over a pending
 * journal, or change files between stop and restart: torn or foreign records, a renamed file, an
 * emptied recipe slot, a damaged journal. The last one covers the plan's encoding by itself.
 */
#include "store/LineRecord.h"
#include "tests/station/ArchiveFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qv {
namespace {

using test::ArchiveBench;
using test::kFixtureRecord;
using test::kFixtureSlot;

// The 2603 in the names is the month of the bench's clock, March 2026. The cumulative file's name
// has no month; its path is set in the bench's tables.
const QString kHistory = QStringLiteral("c:\\QV07EXE\\DATM\\A2603.dat");
const QString kMonthly = QStringLiteral("C:\\LINE5\\QV2603.dat");
const QString kCumulative = QStringLiteral("C:\\LINE5\\QVLINE.dat");

const char* nameOf(ArchiveStep s) {
    switch (s) {
    case ArchiveStep::kJournal: return "journal";
    case ArchiveStep::kHistory: return "history";
    case ArchiveStep::kLineFiles: return "line files";
    case ArchiveStep::kWriteBack: return "write-back";
    case ArchiveStep::kMainStore: return "main store";
    case ArchiveStep::kJournalDone: return "journal done";
    }
    return "?";
}

// Append creates a file that is not there yet. ASSERT_TRUE leaves only this function, so a caller
// goes on after a failed open with the test already marked failed.
void appendBytes(const ArchiveBench& b, const QString& systemPath, const QByteArray& bytes) {
    QFile f(b.root.map(systemPath));
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(bytes);
}

// Two roots: one where the archiving is interrupted and finished at the next
// start, one where the same slot is archived cleanly.
class ArchiveJournalTest : public ::testing::Test {
protected:
    ArchiveJournalTest() : bench(dir.path()), clean(cleanDir.path()) {
        bench.prepare();
        clean.prepare();
    }
    // The program's next start: nothing of the last run's memory, the start-up check.
    Archiving::PendingResult nextStart() {
        // Clearing the state drops the finished slot, and the new archiving object has no fault
        // hook, so the replay rests on the files alone and runs without faults.
        bench.state = StationState();
        bench.restart();
        return bench.archiving->finishPending();
    }
    void expectSameFilesAsCleanArchiving() {
        // The clean root is archived on first need only, so a test can still give it the same
        // starting files beforehand, and a second call does not archive twice.
        if (clean.bytesOf(kHistory).isEmpty()) clean.archive();
        const QMap<QString, QByteArray> got = bench.files(), want = clean.files();
        for (auto it = want.begin(); it != want.end(); ++it)
            EXPECT_EQ(got.value(it.key()), it.value()) << it.key().toStdString();
        EXPECT_FALSE(bench.archiving->journal().exists());
    }
    void stopAt(ArchiveStep step) {
        bench.archiving->faultHook = [step](ArchiveStep s) { return s == step ? ArchiveFault::kStop : ArchiveFault::kNone; };
        EXPECT_FALSE(bench.archive().archived);
    }

    // The directories stand before the benches because members are built in this order and each
    // bench takes its directory's path; at the end the benches go first, then the directories.
    QTemporaryDir dir, cleanDir;
    ArchiveBench bench, clean;
};

const ArchiveStep kSteps[] = {ArchiveStep::kJournal,   ArchiveStep::kHistory,   ArchiveStep::kLineFiles,
                              ArchiveStep::kWriteBack, ArchiveStep::kMainStore, ArchiveStep::kJournalDone};

// Six steps with two faults give twelve rounds, each on two fresh roots. kFail lets the program
// carry on by its failure rules, while kStop breaks off as if it had ended there.
TEST(ArchiveJournalSteps, AStopOrAFailedWriteAtAnyStepEndsInTheFilesOfOneCleanArchiving) {
    for (const ArchiveStep step : kSteps) {
        for (const ArchiveFault fault : {ArchiveFault::kFail, ArchiveFault::kStop}) {
            SCOPED_TRACE(std::string(nameOf(step)) + (fault == ArchiveFault::kFail ? " fails" : " stops"));
            QTemporaryDir d, c;
            ArchiveBench bench(d.path()), clean(c.path());
            bench.prepare();
            clean.prepare();
            clean.archive();
            bench.archiving->faultHook = [&](ArchiveStep s) { return s == step ? fault : ArchiveFault::kNone; };
            const ArchiveOutcome out = bench.archive();
            bench.archiving->faultHook = nullptr;

            if (fault == ArchiveFault::kFail) {
                if (step == ArchiveStep::kJournal) {
                    // Nothing written: the slot stays finished and is archived at the next refresh.
                    EXPECT_FALSE(out.archived);
                    EXPECT_EQ(bench.state.slotNotArchived[kFixtureSlot], 1);
                    EXPECT_TRUE(bench.bytesOf(kHistory).isEmpty());
                    EXPECT_TRUE(bench.archive().archived);
                } else if (step == ArchiveStep::kHistory) {
                    // The history's failure rules now, the record at the next start.
                    EXPECT_TRUE(out.archived);
                    EXPECT_EQ(out.serial, 0);
                    EXPECT_TRUE(bench.bytesOf(kHistory).isEmpty());
                    EXPECT_TRUE(bench.bytesOf(kMonthly).isEmpty());
                    const RecipeRecord main = bench.recipeIn(RecipeStore::kMain);
                    EXPECT_EQ(main.historySerial, QByteArray(10, ' '));
                    // The real amount is the nominal one scaled by dispensed over target: 1.5 *
                    // 1.98 / 2.0 = 1.485. It is written although the history failed; only the
                    // serial stays blank.
                    EXPECT_EQ(main.realAmounts[0], QByteArray("0001.48500"));
                    EXPECT_EQ(main.water, QByteArray("0080.35"));
                } else {
                    // From the line files on, the history already has its record, so the serial is
                    // known and the slot counts as archived whichever later step fails.
                    EXPECT_TRUE(out.archived);
                    EXPECT_EQ(out.serial, 1);
                }
                EXPECT_EQ(bench.view.writeBackFailed, step == ArchiveStep::kWriteBack ? 1 : 0);
            }
            // A fault at the journal's own closing leaves it behind too, so the replay must also
            // cope with work that is already complete.
            const bool journalLeft = bench.archiving->journal().exists();
            EXPECT_EQ(journalLeft, step != ArchiveStep::kJournal);

            // Next start.
            bench.state = StationState();
            bench.restart();
            const Archiving::PendingResult p = bench.archiving->finishPending();
            EXPECT_EQ(p.kind, journalLeft ? Archiving::PendingResult::kFinished : Archiving::PendingResult::kNone);
            // After a failed journal the second archive() above has already written the files, so
            // only a stop needs this.
            if (!journalLeft && fault == ArchiveFault::kStop) {
                // The stop came before anything was written: the slot is archived anew.
                bench.prepare();
                EXPECT_TRUE(bench.archive().archived);
            }
            const QMap<QString, QByteArray> got = bench.files(), want = clean.files();
            for (auto it = want.begin(); it != want.end(); ++it)
                EXPECT_EQ(got.value(it.key()), it.value()) << it.key().toStdString();
            EXPECT_FALSE(bench.archiving->journal().exists());
        }
    }
}

// The first archiving gets its serial although its line files failed. Archiving slot 4 must
// complete that journal before writing its own, otherwise the line files would hold one record
// instead of two.
TEST_F(ArchiveJournalTest, TheNextArchivingFinishesAJournalLeftBehindFirst) {
    bench.archiving->faultHook = [](ArchiveStep s) {
        return s == ArchiveStep::kLineFiles ? ArchiveFault::kFail : ArchiveFault::kNone;
    };
    EXPECT_EQ(bench.archive().serial, 1);
    bench.archiving->faultHook = nullptr;
    test::fillFixtureSlot(bench.state, 4);
    const ArchiveOutcome out = bench.archive(4);
    EXPECT_TRUE(out.archived);
    EXPECT_EQ(out.serial, 2);
    EXPECT_EQ(bench.bytesOf(kHistory).size(), 2 * LineRecord::kLength);
    EXPECT_EQ(bench.bytesOf(kMonthly).size(), 2 * LineRecord::kLength);
    EXPECT_EQ(bench.bytesOf(kCumulative).size(), 2 * LineRecord::kLength);
    EXPECT_FALSE(bench.archiving->journal().exists());
}

// The hook still fails the history step when slot 4 comes, so the old journal cannot be finished
// and a new one must not replace it. Slot 4 keeps its lines, shown by the target of 2.0, and is
// flagged for another try.
TEST_F(ArchiveJournalTest, WhileAJournalCannotBeFinishedTheNextSlotWaitsFinished) {
    bench.archiving->faultHook = [](ArchiveStep s) {
        return s == ArchiveStep::kHistory ? ArchiveFault::kFail : ArchiveFault::kNone;
    };
    EXPECT_TRUE(bench.archive().archived);
    test::fillFixtureSlot(bench.state, 4);
    EXPECT_FALSE(bench.archive(4).archived);
    EXPECT_EQ(bench.state.slotNotArchived[4], 1);
    EXPECT_EQ(bench.state.slotLineTarget[StationState::lineRow(4, 1)], 2.0f);

    bench.archiving->faultHook = nullptr;
    const ArchiveOutcome out = bench.archive(4);
    EXPECT_EQ(out.serial, 2);
    EXPECT_EQ(bench.state.slotNotArchived[4], 0);
    EXPECT_EQ(bench.bytesOf(kHistory).size(), 2 * LineRecord::kLength);
    // The serial is the month key 2603 followed by the history number 2, padded to ten characters.
    EXPECT_EQ(bench.recipeIn(RecipeStore::kMain).historySerial, fitField("26032", 10));
}

TEST(ArchiveJournalTorn, ATornOrZeroedHistoryRecordIsCutBackAndWrittenWhole) {
    // Some bytes of the record, or its length without its bytes (what a power cut
    // before the sync can leave).
    for (const bool zeroed : {false, true}) {
        SCOPED_TRACE(zeroed ? "zeroed" : "torn");
        QTemporaryDir d, c;
        ArchiveBench bench(d.path()), clean(c.path());
        bench.prepare();
        clean.prepare();
        clean.archive();
        bench.archiving->faultHook = [](ArchiveStep s) {
            return s == ArchiveStep::kHistory ? ArchiveFault::kStop : ArchiveFault::kNone;
        };
        bench.archive();
        const std::optional<ArchivePlan> plan = ArchivePlan::decode(bench.archiving->journal().readBytes());
        ASSERT_TRUE(plan);
        // A zeroed record has its full 640 bytes, so the file size alone cannot tell it from a
        // finished one; the contents have to be looked at.
        appendBytes(bench, kHistory, zeroed ? QByteArray(640, '\0') : plan->historyLine.first(300));
        appendBytes(bench, QStringLiteral("c:\\LINETX2\\b2603.dat"), plan->nominalAmounts.first(7));
        bench.restart();
        EXPECT_EQ(bench.archiving->finishPending().kind, Archiving::PendingResult::kFinished);
        EXPECT_EQ(bench.files(), clean.files());
    }
}

TEST_F(ArchiveJournalTest, ATornCumulativeRecordIsCutBackAndTheRecordAppendedOnce) {
    const QByteArray earlier = LineRecord().encode() + LineRecord().encode();
    appendBytes(bench, kCumulative, earlier);
    appendBytes(clean, kCumulative, earlier);
    stopAt(ArchiveStep::kLineFiles);
    const std::optional<ArchivePlan> plan = ArchivePlan::decode(bench.archiving->journal().readBytes());
    ASSERT_TRUE(plan);
    // The plan remembers the 2 records from before the stop. The 400 bytes added next are the
    // start of a third, which must give way without touching those two.
    EXPECT_EQ(plan->cumulativeCountBefore, 2);
    appendBytes(bench, kCumulative, plan->lineFileLine.first(400));
    EXPECT_EQ(nextStart().kind, Archiving::PendingResult::kFinished);
    expectSameFilesAsCleanArchiving();
}

TEST_F(ArchiveJournalTest, AFullCumulativeFileSetAsideBeforeTheStopGetsTheRecordOnce) {
    QByteArray full;
    const QByteArray one = LineRecord().encode();
    for (int i = 0; i < 10001; ++i) full += one;
    appendBytes(bench, kCumulative, full);
    appendBytes(clean, kCumulative, full);
    // Stopped after the rotation (the file renamed aside) and before the append.
    stopAt(ArchiveStep::kLineFiles);
    const QString cumulative = bench.root.map(kCumulative);
    // Renaming by hand puts the files where a stop between rotation and append leaves them. The
    // plan was made when the file was full, so the replay must accept that it is now missing and
    // start a new one.
    ASSERT_TRUE(QFile::rename(cumulative, cumulative + QStringLiteral(".old")));
    EXPECT_EQ(nextStart().kind, Archiving::PendingResult::kFinished);
    expectSameFilesAsCleanArchiving();
    EXPECT_EQ(bench.bytesOf(kCumulative).size(), LineRecord::kLength);

    // Stopped after the rotated append: a second start writes nothing again.
    QTemporaryDir d2;
    ArchiveBench again(d2.path());
    again.prepare();
    appendBytes(again, kCumulative, full);
    // A stop at the write-back comes after the line files, so rotation and append are done. The
    // final comparison needs the clean root archived, which the check above has seen to.
    again.archiving->faultHook = [](ArchiveStep s) {
        return s == ArchiveStep::kWriteBack ? ArchiveFault::kStop : ArchiveFault::kNone;
    };
    again.archive();
    again.restart();
    EXPECT_EQ(again.archiving->finishPending().kind, Archiving::PendingResult::kFinished);
    EXPECT_EQ(again.files(), clean.files());
}

TEST_F(ArchiveJournalTest, ADamagedJournalIsKeptAsideAndNeverReplayed) {
    stopAt(ArchiveStep::kLineFiles);
    const QString path = bench.archiving->journal().path();
    QByteArray bytes = bench.archiving->journal().readBytes();
    // One flipped bit in the middle is enough for the plan to be refused.
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x20);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    const Archiving::PendingResult p = nextStart();
    EXPECT_EQ(p.kind, Archiving::PendingResult::kDamaged);
    EXPECT_TRUE(QFileInfo::exists(p.keptAs));
    EXPECT_EQ(QFileInfo(p.keptAs).fileName(), QStringLiteral("archive.jnl.damaged-20260314-090000"));
    EXPECT_FALSE(bench.archiving->journal().exists());
    EXPECT_TRUE(bench.bytesOf(kMonthly).isEmpty());
    // The fixture's own serial is still there, so the replay did not reach the main store.
    EXPECT_EQ(bench.recipeIn(RecipeStore::kMain).historySerial, fitField("26021", 10));
    EXPECT_EQ(bench.archiving->finishPending().kind, Archiving::PendingResult::kNone);
}

// Another record has taken number 1 since the plan was made. The replay must not write over it, so
// its own record becomes number 2, and the serial in the recipe must follow to 26032 or it would
// point at the foreign record.
TEST_F(ArchiveJournalTest, AHistoryNumberTakenMeanwhileMovesTheRecordToTheNextNumber) {
    stopAt(ArchiveStep::kHistory);
    LineRecord other;
    other.code = fitField("SOMEONE ELSE", 30);
    appendBytes(bench, kHistory, other.encode());
    EXPECT_EQ(nextStart().kind, Archiving::PendingResult::kFinished);
    EXPECT_EQ(bench.bytesOf(kHistory).size(), 2 * LineRecord::kLength);
    EXPECT_EQ(LineRecord::decode(bench.bytesOf(kHistory).first(LineRecord::kLength)).code, other.code);
    EXPECT_EQ(bench.recipeIn(RecipeStore::kMain).historySerial, fitField("26032", 10));
    // Only one archiving has written here, yet the file is two records long, in step with history
    // number 2.
    EXPECT_EQ(bench.bytesOf(kMonthly).size(), 2 * LineRecord::kLength);
}

// A recipe imported or deleted between the stop and the next start must not
// reappear in its emptied slot, where it could be queued and dispensed again.
TEST(ArchiveJournalReplay, AStoreSlotEmptiedMeanwhileStaysEmpty) {
    for (const int16_t emptied : {RecipeStore::kWaiting, RecipeStore::kMain}) {
        SCOPED_TRACE(emptied == RecipeStore::kMain ? "main store emptied" : "source emptied");
        QTemporaryDir d;
        ArchiveBench bench(d.path());
        bench.prepare();
        bench.archiving->faultHook = [](ArchiveStep s) {
            return s == ArchiveStep::kWriteBack ? ArchiveFault::kStop : ArchiveFault::kNone;
        };
        EXPECT_FALSE(bench.archive().archived);
        bench.archiving->faultHook = nullptr;
        int16_t rec = kFixtureRecord, err = 0;
        bench.store.recipeBuffer = RecipeRecord();
        bench.store.accessRecipeStore(RecipeStore::kWrite, rec, emptied, err);
        ASSERT_EQ(err, 0);

        bench.state = StationState();
        bench.restart();
        EXPECT_EQ(bench.archiving->finishPending().kind, Archiving::PendingResult::kFinished);
        EXPECT_TRUE(bench.recipeIn(emptied).isFree());
        const int16_t other = emptied == RecipeStore::kMain ? RecipeStore::kWaiting : RecipeStore::kMain;
        EXPECT_EQ(bench.recipeIn(other).realAmounts[0], QByteArray("0001.48500"));
        // An emptied source is reported as a failed write-back; an emptied main store raises no
        // message on this view.
        EXPECT_EQ(bench.view.writeBackFailed, emptied == RecipeStore::kWaiting ? 1 : 0);
        EXPECT_EQ(bench.bytesOf(kHistory).size(), LineRecord::kLength);
        EXPECT_FALSE(bench.archiving->journal().exists());
    }
}

// The fields differ in length or filling and include zero bytes, so a decoder that ended a field
// at a zero or mixed up neighbours would not give back an equal plan.
TEST(ArchivePlanCodec, EveryFieldSurvivesAndAnyChangedByteIsCaught) {
    ArchivePlan p;
    p.slot = 17;
    p.recordNumber = 4608;
    p.monthKey = "2612";
    p.stamp = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58));
    p.historyNumber = 123456;
    p.historyLine = QByteArray(640, 'h');
    p.nominalAmounts = QByteArray(60, '\0');
    p.weighResults = QByteArray(120, '\x7f');
    p.lineFileLine = QByteArray(640, 'l');
    p.cumulativePath = "C:\\LINE5\\QVLINE12.dat";
    p.cumulativeCountBefore = 10001;
    p.sourceRecipe = QByteArray(872, 's');
    p.mainRecipe = QByteArray(872, 'm');
    const QByteArray bytes = p.encode();
    ASSERT_EQ(ArchivePlan::decode(bytes), p);
    for (qsizetype i : {qsizetype(0), qsizetype(20), bytes.size() / 2, bytes.size() - 1}) {
        QByteArray bad = bytes;
        bad[i] = char(bad[i] ^ 1);
        EXPECT_FALSE(ArchivePlan::decode(bad)) << i;
    }
    // A journal short by one byte and an empty one must decode to nothing as well, as after a
    // write that did not finish.
    EXPECT_FALSE(ArchivePlan::decode(bytes.first(bytes.size() - 1)));
    EXPECT_FALSE(ArchivePlan::decode(QByteArray()));
}

}  // namespace
}  // namespace qv
