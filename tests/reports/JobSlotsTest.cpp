/*
 * Checks the parts beneath the screens: the print job slots with their log, the choice of the
 * cumulative line file, and the recipe cost. Queueing a job reports its result as a SlotWrite
 * value; it fills a slot that is empty at that moment and then appends the job to the log, while a
 * rewrite replaces the slot and leaves the log alone. The line file choice keeps a pick to itself
 * until a save has stored it, and then switches the path in the machine tables. The tests work on
 * files under a temporary root, and many prepare or block those files directly to force a given
 * outcome.
 */
#include "platform/Clock.h"
#include "reports/LineFileChoice.h"
#include "reports/PrintJobSlots.h"
#include "reports/RecipeCost.h"
#include "store/LineFiles.h"
#include "store/MachineTables.h"
#include "store/SettingsDatabase.h"
#include "tests/reports/HistoryRig.h"
#include "tests/support/TempRoot.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>

namespace qv {
namespace {

using test::job;

QString slotFile(int n) { return PrintJobFiles::systemPath(n); }

// ---- writing into a slot ---------------------------------------------------

class SlotFiles : public test::TempRoot {
protected:
    // Called for its side effect: mapping the folder creates it. Tests about a missing folder must
    // not call this first.
    void makeFolder() { root.mapFolder(QStringLiteral("c:\\qvdats")); }
    // A file that cannot be opened as one: a folder of its name.
    void blockFile(int n) {
        makeFolder();
        // The number is padded to two digits, so slot 3 becomes no03.DAT. Number 99 is the log,
        // which lets the same helper make logging fail.
        QDir(root.mapFolder(QStringLiteral("c:\\qvdats"))).mkdir(QStringLiteral("no%1.DAT").arg(n, 2, 10, QLatin1Char('0')));
    }
    // Writes the record straight to the file, past the checks, the time stamp and the log entry of
    // a queued job.
    void put(int n, const PrintJobRecord& r) {
        makeFolder();
        writeBytes(slotFile(n), r.toBytes());
    }
    // The order of these members matters: `files` is built from the clock and `jobs` from `files`,
    // and members are constructed in the order of their declaration.
    FakeClock clock;
    PrintJobFiles files{root, clock};
    PrintJobSlots jobs{files, root};
};

class SlotWrites;
struct WriteCase {
    const char* name;
    // Prepares the files before the job is queued; null leaves the root as it is, without the
    // folder.
    std::function<void(SlotWrites&)> before;
    PrintJobRecord job;
    SlotWrite outcome;
    bool slotHoldsJob;  // slot 3 holds the job afterwards
    int logRecords;
};
// GoogleTest finds this by its name and prints the case name in a failure, instead of the bytes of
// the struct.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

// The helpers are made public again here because the lambdas in the case table stand outside the
// class and could not call protected members.
class SlotWrites : public SlotFiles, public ::testing::WithParamInterface<WriteCase> {
public:
    void put(int n, const PrintJobRecord& r) { SlotFiles::put(n, r); }
    void blockFile(int n) { SlotFiles::blockFile(n); }
    void makeFolder() { SlotFiles::makeFolder(); }
    void garbage(int n, const QByteArray& b) {
        makeFolder();
        writeBytes(slotFile(n), b);
    }
};

const PrintJobRecord kJob = job("2603", {20, 21, 22});
const PrintJobRecord kOther = job("2603", {7});

TEST_P(SlotWrites, AJobGoesOnlyIntoASlotEmptyAtTheMomentOfWriting) {
    const WriteCase& c = GetParam();
    if (c.before) c.before(*this);
    const QByteArray before = PrintJobFiles::folderExists(root) ? bytesOf(slotFile(3)) : QByteArray();
    EXPECT_EQ(jobs.queue(3, c.job), c.outcome);
    const std::optional<PrintJobRecord> inSlot = jobs.slotJob(3);
    if (c.slotHoldsJob) {
        ASSERT_TRUE(inSlot);
        EXPECT_EQ(inSlot->monthKey, c.job.monthKey);
        EXPECT_EQ(inSlot->lineRecordNumbers, c.job.lineRecordNumbers);
        // The stamp comes from the clock at the write, not from the job passed in, so the fields
        // are compared singly: day 14, 09:00:00.
        EXPECT_EQ(inSlot->stamp, QByteArray("14090000"));  // day, hour, minute, second of the write
    } else if (!before.isEmpty()) {
        EXPECT_EQ(bytesOf(slotFile(3)), before) << "a job already in the slot is never overwritten";
    }
    EXPECT_EQ(jobs.logCount(), c.logRecords);
    if (c.logRecords == 1) {
        EXPECT_EQ(jobs.logJob(1)->lineRecordNumbers, c.job.lineRecordNumbers);
    }
}

// A slot file of 74 bytes of garbage counts as taken, so unreadable content is kept rather than
// replaced. When the log fails, the slot already holds the job and is not undone, hence
// kQueuedNotLogged with true and 0. The names become part of the test names, so they must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SlotWrites,
    ::testing::Values(
        WriteCase{"EmptySlot", [](SlotWrites& f) { f.makeFolder(); }, kJob,
                  SlotWrite::kQueued, true, 1},
        WriteCase{"FolderMissingIsCreated", nullptr, kJob, SlotWrite::kQueued, true, 1},
        WriteCase{"FilledMeanwhile", [](SlotWrites& f) { f.put(3, kOther); }, kJob,
                  SlotWrite::kSlotTaken, false, 0},
        WriteCase{"AllFull",
                  [](SlotWrites& f) {
                      // With all ten slots full the outcome is the same as with slot 3 alone.
                      for (int s = 1; s <= 10; ++s) f.put(s, kOther);
                  },
                  kJob, SlotWrite::kSlotTaken, false, 0},
        WriteCase{"GarbageSlotFile",
                  [](SlotWrites& f) { f.garbage(3, QByteArray(74, '\xff')); },
                  kJob, SlotWrite::kSlotTaken, false, 0},
        WriteCase{"AllZeroJob", nullptr, job("2603", {}), SlotWrite::kNoEntries, false, 0},
        WriteCase{"NoMonth", nullptr, job("26x3", {5}), SlotWrite::kBadMonth, false, 0},
        WriteCase{"SlotCannotBeWritten", [](SlotWrites& f) { f.blockFile(3); }, kJob,
                  SlotWrite::kNotWritten, false, 0},
        WriteCase{"LogCannotBeWritten", [](SlotWrites& f) { f.blockFile(99); }, kJob,
                  SlotWrite::kQueuedNotLogged, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SlotFiles, EachJobKeepsItsOwnMonth) {
    EXPECT_EQ(jobs.queue(1, job("2602", {40, 41})), SlotWrite::kQueued);
    EXPECT_EQ(jobs.queue(2, job("2603", {1})), SlotWrite::kQueued);
    EXPECT_EQ(jobs.slotJob(1)->monthKey, QByteArray("2602"));
    EXPECT_EQ(jobs.slotJob(2)->monthKey, QByteArray("2603"));
    // The log keeps the order of queueing, counted from 1, whatever slot a job went into.
    EXPECT_EQ(jobs.logJob(1)->monthKey, QByteArray("2602"));
    EXPECT_EQ(jobs.logJob(2)->monthKey, QByteArray("2603"));
}

TEST_F(SlotFiles, CountsAreTheEntriesAboveZeroOfRecordOne) {
    // A zero between entries does not end the count: 30 and 31 give 2.
    put(1, job("2603", {30, 0, 0, 31}));
    put(2, job("2603", {-4, 0}));
    makeFolder();
    writeBytes(slotFile(4), QByteArray(20, 'x'));  // not even a record: an empty slot
    EXPECT_EQ(jobs.entryCount(1), 2);
    EXPECT_EQ(jobs.entryCount(2), 0);
    EXPECT_EQ(jobs.entryCount(3), 0);
    EXPECT_EQ(jobs.entryCount(4), 0);
    // A file too short for a record does not block its slot: the job replaces it, and the count
    // becomes the three numbers of kJob.
    EXPECT_EQ(jobs.queue(4, kJob), SlotWrite::kQueued);
    EXPECT_EQ(jobs.entryCount(4), 3);
}

TEST_F(SlotFiles, ARewriteReplacesTheSlotAndLogsNothing) {
    put(5, kOther);
    // Slot 5 is taken, which would make queue refuse; rewrite is the way to change a job in place.
    EXPECT_EQ(jobs.rewrite(5, job("2511", {120, 121})), SlotWrite::kQueued);
    EXPECT_EQ(jobs.slotJob(5)->monthKey, QByteArray("2511"));
    EXPECT_EQ(jobs.entryCount(5), 2);
    EXPECT_EQ(jobs.logCount(), 0);
    // The refusal comes before the file is touched, so the two numbers of the earlier rewrite are
    // still there.
    EXPECT_EQ(jobs.rewrite(5, job("2511", {})), SlotWrite::kNoEntries);
    EXPECT_EQ(jobs.entryCount(5), 2);
}

TEST_F(SlotFiles, ClearAllDeletesTheTenSlotsOnly) {
    for (int s = 1; s <= 10; ++s) put(s, kOther);
    // Number 11 lies just past the last slot and must survive the clearing.
    put(11, kOther);
    EXPECT_EQ(jobs.queue(1, kJob), SlotWrite::kSlotTaken);
    EXPECT_TRUE(jobs.clearAll().empty());
    for (int s = 1; s <= 10; ++s) EXPECT_EQ(jobs.entryCount(s), 0) << s;
    EXPECT_FALSE(bytesOf(slotFile(11)).isEmpty());
}

// Reading counts and clearing must work without the folder and must not bring it into being.
TEST_F(SlotFiles, WithoutTheFolderCountsAreZeroAndNothingIsCreated) {
    EXPECT_EQ(jobs.entryCount(1), 0);
    EXPECT_EQ(jobs.logCount(), 0);
    EXPECT_TRUE(jobs.clearAll().empty());
    EXPECT_FALSE(PrintJobFiles::folderExists(root));
}

TEST(RangeJob, HoldsAtMostFifteenConsecutiveNumbers) {
    // The 31 numbers from 20 to 50 are cut to the 15 places of a record, so the last is 20 + 14 =
    // 34. A shorter range leaves the remaining places at 0.
    const PrintJobRecord a = PrintJobSlots::rangeJob("2603", 20, 50);
    EXPECT_EQ(a.lineRecordNumber(1), 20);
    EXPECT_EQ(a.lineRecordNumber(15), 34);
    const PrintJobRecord b = PrintJobSlots::rangeJob("2603", 30, 31);
    EXPECT_EQ(PrintJobSlots::entriesAboveZero(b), 2);
    EXPECT_EQ(b.lineRecordNumber(3), 0);
    // A range of 0 to 0 gives a job without entries, which queue answers with kNoEntries.
    EXPECT_EQ(PrintJobSlots::entriesAboveZero(PrintJobSlots::rangeJob("2603", 0, 0)), 0);
}

// ---- the cumulative line file choice ---------------------------------------

class LineFileSettings : public test::TempRoot {
protected:
    SettingsDatabase settings{root};
    MachineTables tables;
};

TEST_F(LineFileSettings, TheStoredNumberOutsideTheOfferIsShownAsZero) {
    // Text that is no number, a negative one and one past the offer all fall back to 0, while a
    // leading blank is accepted.
    const std::pair<QByteArray, int> cases[] = {{"", 0}, {"7", 7}, {"12", 12}, {"15", 0}, {"-1", 0}, {"ab", 0}, {" 3", 3}};
    for (const auto& [text, shown] : cases) {
        settings.writeText(95, 1, text);
        EXPECT_EQ(LineFileChoice::stored(settings), shown) << text.constData();
    }
}

TEST_F(LineFileSettings, ASaveWritesTheNumberAndSwitchesTheFileAtOnce) {
    tables.cumulativeLinePath = "C:\\LINE5\\QVLINE.dat";
    LineFileChoice choice;
    choice.pick(7);
    EXPECT_EQ(choice.pickedPath(), QStringLiteral("C:\\LINE5\\QVLINE7.dat"));
    EXPECT_EQ(tables.cumulativeLinePath, QByteArray("C:\\LINE5\\QVLINE.dat")) << "a pick alone changes nothing";
    QString error;
    ASSERT_TRUE(choice.save(settings, tables, error)) << error.toStdString();
    // The setting is stored as text filled with blanks to 20 characters, so the comparison needs
    // the same padding.
    EXPECT_EQ(settings.readText(95, 1), QByteArray("7").leftJustified(20, ' '));
    EXPECT_EQ(tables.cumulativeLinePath, QByteArray("C:\\LINE5\\QVLINE7.dat"));
    // Zero stands for the file without a number in its name. Going back to it from QVLINE7.dat
    // shows that the old number is removed, not added to.
    choice.pick(0);
    ASSERT_TRUE(choice.save(settings, tables, error));
    EXPECT_EQ(settings.readText(95, 1), QByteArray("0").leftJustified(20, ' '));
    EXPECT_EQ(tables.cumulativeLinePath, QByteArray("C:\\LINE5\\QVLINE.dat"));
}

TEST_F(LineFileSettings, AFailedSaveKeepsTheFileInUse) {
    tables.cumulativeLinePath = "C:\\LINE5\\QVLINE3.dat";
    // QV95.DAT cannot be opened: a folder stands in its place.
    QDir(root.mapFolder(QStringLiteral("C:\\KVRSEXE\\QVDAT"))).mkdir(QStringLiteral("QV95.DAT"));
    LineFileChoice choice;
    choice.pick(9);
    QString error;
    // The path must change only after the setting is stored; otherwise the running program would
    // use one file and the next start another.
    EXPECT_FALSE(choice.save(settings, tables, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(tables.cumulativeLinePath, QByteArray("C:\\LINE5\\QVLINE3.dat"));
}

// ---- the recipe cost -------------------------------------------------------

class Cost : public test::HistoryRig {};

TEST_F(Cost, PercentAndGramPerLitreLinesAtTheirUnitPrices) {
    ingredients({{.code = "A", .unit = "%", .price = "50"}, {.code = "b", .unit = "g/l", .price = "5"}});
    // 2 / 100 x 50 + 40 / 1000 x 5; the database name is matched in any case;
    // an unknown ingredient, an empty code and a zero amount add nothing.
    const std::vector<CostLine> lines = {{"A", 2}, {"B", 40}, {"NOSUCH", 10}, {"", 5}, {"A", 0}};
    // A contributes 1.00 and B 0.20.
    EXPECT_FLOAT_EQ(recipeCost(store.ingredients, lines), 1.20f);
    // An unknown ingredient at the front does not stop the sum: the line after it still adds 1 /
    // 100 x 50 = 0.5.
    EXPECT_FLOAT_EQ(recipeCost(store.ingredients, {{"NOSUCH", 10}, {"A", 1}}), 0.5f);
}

}  // namespace
}  // namespace qv
