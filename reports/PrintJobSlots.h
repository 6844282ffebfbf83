#pragma once

#include "store/PrintJobFiles.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace qv {

class DataRoot;

// How a job handed to a slot ended.
enum class SlotWrite {
    kQueued,           // in the slot and in the job log
    kQueuedNotLogged,  // in the slot; the job log append failed
    kSlotTaken,        // the slot holds a job at this moment: nothing written
    kNoEntries,        // no record number above 0: nothing written
    kBadMonth,         // the month key is not four digits: nothing written
    kNotWritten,       // the slot could not be read or written: nothing queued
    kNoSuchSlot,       // not one of slots 1..10
};

// The external label program's ten job slots (no01..no10, record 1 each) and
// the job log (no99), over the print-job accessor and its one buffer. Shown
// counts can be seconds old, so a write into an empty slot looks at the slot
// file again, at the moment of writing: a job another screen has just queued
// is never overwritten.
class PrintJobSlots {
public:
    static constexpr int kSlots = PrintJobFiles::kSlots;
    static constexpr int kEntries = PrintJobRecord::kEntries;

    PrintJobSlots(PrintJobFiles& files, const DataRoot& root) : files_(files), root_(root) {}

    // Record numbers above 0 in slot s's job; 0 when the slot holds no job or
    // cannot be read (a missing job folder among them).
    int16_t entryCount(int slot);
    // Record 1 of slot s; nothing when the slot holds no job or cannot be read.
    std::optional<PrintJobRecord> slotJob(int slot);

    // Writes the job as record 1 of slot s when the slot file holds no record
    // right now, then appends it to the job log. The job folder is created
    // when missing.
    SlotWrite queue(int slot, const PrintJobRecord& job);
    // Writes the job as record 1 of slot s whether the slot holds a job or
    // not; nothing is appended to the log.
    SlotWrite rewrite(int slot, const PrintJobRecord& job);
    // Deletes slots 1..10; returns the slots whose file is still there.
    std::vector<int> clearAll();

    // Job log: its record count (0 when it cannot be read) and record n.
    int32_t logCount();
    std::optional<PrintJobRecord> logJob(int32_t n);

    // A job of month key with the record numbers first..last (at most 15,
    // from entry 1), the other entries 0.
    static PrintJobRecord rangeJob(const QByteArray& monthKey, int32_t first, int32_t last);
    // A range of a month of `count` records as a job takes it: first at most
    // count, last from first to count, at most 15 records.
    static void clampRange(int32_t& first, int32_t& last, int32_t count);
    static int16_t entriesAboveZero(const PrintJobRecord& job);

    // What the operator is told of an outcome for slot s, nothing for
    // kQueued: message n from `message`, else its English text.
    using MessageLookup = std::function<std::optional<QString>(int16_t)>;
    static std::optional<QString> notice(SlotWrite outcome, int slot, const MessageLookup& message);
    // Message n from `message`, else the English text of the job screens' message n.
    static QString text(int16_t n, const MessageLookup& message);
    // Texts of the job screens (3550..3599).
    enum Text : int16_t {
        kSlotTakenText = 3550,
        kNoEntriesText = 3551,
        kNotWrittenText = 3552,
        kNotLoggedText = 3553,
        kBadMonthText = 3554,
        kNotDeletedText = 3555,
        kLaunchFailedText = 3556,
        kOtherMonthText = 3557,
    };

private:
    static bool validSlot(int slot) { return slot >= 1 && slot <= kSlots; }
    // Refusals common to both writes.
    static std::optional<SlotWrite> refused(int slot, const PrintJobRecord& job);
    // Slot's record count now; nothing after an error.
    std::optional<int16_t> recordsIn(int slot);
    bool write(int16_t fileNo, const PrintJobRecord& job);
    void ensureFolder();

    PrintJobFiles& files_;
    const DataRoot& root_;
};

}  // namespace qv
