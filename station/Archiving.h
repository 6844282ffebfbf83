#pragma once

#include "platform/Clock.h"
#include "station/ArchiveJournal.h"
#include "station/SlotArchiving.h"
#include "store/MachineTables.h"
#include "store/MonthHistory.h"
#include "store/RecipeStore.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace qv {

class DataRoot;
class JobTableSave;
struct StationState;

// What archiving shows on the main screen.
class ArchivingView {
public:
    virtual ~ArchivingView() = default;
    // The write-back to the recipe's source record failed or was refused:
    // the first line numbers of both line-panel halves turn cyan and stay so.
    virtual void showWriteBackFailed() = 0;
};

// The steps of one archiving, in the order they run. Each is checked before
// it is done, so a journal left by a stop is finished without writing
// anything twice.
enum class ArchiveStep {
    kJournal,      // the journal, synced, before anything else
    kHistory,      // month history: both side records, then the record (the commit point)
    kLineFiles,    // monthly line file, its side file, the cumulative line file
    kWriteBack,    // the recipe to its source record
    kMainStore,    // the recipe to the main store
    kJournalDone,  // the journal deleted
};

// Test hook: asked before each step's write. kFail makes that step's write
// fail as a file error would; kStop ends the archiving there as a power cut
// would (nothing more is written, nothing in memory is updated).
enum class ArchiveFault { kNone, kFail, kStop };
using ArchiveFaultHook = std::function<ArchiveFault(ArchiveStep)>;

// How far a journal got when it was run.
struct ArchiveRun {
    bool stopped = false;       // the test hook stopped it
    bool historyDone = false;   // the record is in the month history with both side records
    bool lineFilesDone = false;
    bool sourceSettled = false;  // written, found written, or refused for good
    bool sourceFailed = false;   // failed or refused (shown in cyan)
    bool mainDone = false;       // the main store holds the record with its serial
    bool complete = false;       // every step done and the journal deleted
};

// Archiving of a finished cup slot (PUTBB32): the slot's rows become one
// history record with its side records, the line-file records and the
// recipe's real amounts, water and serial, written under one journal.
class Archiving final : public SlotArchiving {
public:
    Archiving(StationState& state, const MachineTables& tables, const DataRoot& root, const Clock& clock,
              ArchivingView& view, JobTableSave* jobTableSave = nullptr);

    ArchiveOutcome PUTBB32(int16_t recordNumber, int16_t slot) override;

    // Start-up: what finishing a journal left behind gave.
    struct PendingResult {
        enum Kind { kNone, kFinished, kUnfinished, kDamaged } kind = kNone;
        ArchivePlan plan;       // for kFinished / kUnfinished
        ArchiveRun run;
        QString keptAs;         // for kDamaged: where the journal now is
    };
    // Finishes a journal left behind, step by step, each step checked first.
    // A damaged journal is kept aside under a dated name and never replayed.
    PendingResult finishPending();

    // Builds what archiving the slot would write, from the recipe and the
    // slot's rows (the rows are not touched). Throws FileError when the month
    // files cannot be measured.
    ArchivePlan buildPlan(const RecipeRecord& recipe, int16_t recordNumber, int16_t slot);
    // Runs a plan's steps, each checked first.
    ArchiveRun run(ArchivePlan& plan);

    // The slotSerials cell of a slot (1..15 -> 1..15, 17..31 -> 16..30);
    // slots 16 and 32 have none.
    static std::optional<int> serialCellOf(int16_t slot);
    // A dispensed sum of this closes a line for good: the line failed.
    static constexpr float kLineClosedMark = 99999.0f;

    ArchiveFaultHook faultHook;
    ArchiveJournal& journal() { return journal_; }

private:
    // Pins the time the month-history accessor stamps, so that a finished
    // journal writes the record it holds.
    class PinnedClock final : public Clock {
    public:
        QDateTime now() const override { return at; }
        QDateTime at;
    };

    ArchiveFault fault(ArchiveStep step) const;
    void runSteps(ArchivePlan& plan, ArchiveRun& r);
    bool historyPresent(const ArchivePlan& plan) const;
    bool lineFilesPresent(const ArchivePlan& plan) const;
    // Record number n of the month history that holds another recipe's record.
    bool historyTakenByOther(const ArchivePlan& plan) const;
    void runHistory(ArchivePlan& plan, ArchiveRun& r);
    void runLineFiles(ArchivePlan& plan, ArchiveRun& r);
    void runWriteBack(const ArchivePlan& plan, ArchiveRun& r);
    void runMainStore(const ArchivePlan& plan, ArchiveRun& r);
    void notArchived(int16_t slot, const char* why);
    QString place(const QString& systemPath) const;

    StationState& state_;
    const MachineTables& tables_;
    const DataRoot& root_;
    const Clock& clock_;
    ArchivingView& view_;
    JobTableSave* jobTableSave_;
    ArchiveJournal journal_;
    PinnedClock stampClock_;
    MachineTables historyTables_;  // the cumulative line file of the plan being run
    RecipeStore recipes_;
    MonthHistory history_;
    bool busy_ = false;
};

}  // namespace qv
