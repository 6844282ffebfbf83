/*
 * Stores label jobs in numbered slot files, reads them back, deletes them and turns write outcomes
 * into operator text. Both write paths first pass refused(), then try to create the folder, and
 * only then go to the slot file. Reads, counts and deletes share one PrintJobFiles accessor whose
 * first argument selects the action: 0 counts, 1 reads, 2 writes, 3 deletes. Records pass through
 * its single printJobBuffer, so a job just read must be copied out before the next access. Errors
 * surface as empty optionals or SlotWrite values, not as exceptions thrown here.
 */
#include "reports/PrintJobSlots.h"

#include "platform/DataRoot.h"
#include "platform/Logging.h"
#include "store/MonthHistory.h"

#include <algorithm>
#include <exception>

namespace qv {

int16_t PrintJobSlots::entriesAboveZero(const PrintJobRecord& job) {
    return int16_t(std::count_if(job.lineRecordNumbers.begin(), job.lineRecordNumbers.end(), [](int32_t n) { return n > 0; }));
}

// Entries count from 1: first 5 and last 7 give 5, 6, 7 in entries 1 to 3. A first of 0 or below,
// or a last below first, leaves the job without record numbers, which refused() later turns down.
PrintJobRecord PrintJobSlots::rangeJob(const QByteArray& monthKey, int32_t first, int32_t last) {
    PrintJobRecord job;
    job.monthKey = monthKey;
    // The sum is widened to 64 bits so that a first near the top of the int32 range cannot
    // overflow in the comparison.
    for (int i = 1; i <= kEntries && first > 0 && int64_t(first) + i - 1 <= last; ++i)
        job.lineRecordNumber(i) = first + i - 1;
    return job;
}

// The order matters: once first is at most count, cutting last to count cannot push it below
// first. With 10..60 of 50 records, last becomes 50 and then 24, which is 15 records. With count
// 0, a positive first drops to 0 and rangeJob() makes an empty job. A first below 1 is not raised.
void PrintJobSlots::clampRange(int32_t& first, int32_t& last, int32_t count) {
    if (first > count) first = count;
    if (last < first) last = first;
    if (last > count) last = count;
    if (int64_t(last) - first > kEntries - 1) last = first + kEntries - 1;
}

// The accessor hands the count back through its second argument, so nothing is returned when err
// is set and the count cannot be relied on.
std::optional<int16_t> PrintJobSlots::recordsIn(int slot) {
    int16_t count = 0, err = 0;
    files_.accessPrintJobFile(0, count, int16_t(slot), err);
    if (err != 0) return std::nullopt;
    return count;
}

std::optional<PrintJobRecord> PrintJobSlots::slotJob(int slot) {
    if (!validSlot(slot)) return std::nullopt;
    const std::optional<int16_t> records = recordsIn(slot);
    // An empty slot file is sorted out here, before record 1 is asked for.
    if (!records || *records < 1) return std::nullopt;
    int16_t rec = 1, err = 0;
    files_.accessPrintJobFile(1, rec, int16_t(slot), err);
    if (err != 0) return std::nullopt;
    // Returned as a copy, so later accesses to the shared buffer do not change the caller's job.
    return files_.printJobBuffer;
}

int16_t PrintJobSlots::entryCount(int slot) {
    const std::optional<PrintJobRecord> job = slotJob(slot);
    return job ? entriesAboveZero(*job) : int16_t(0);
}

void PrintJobSlots::ensureFolder() {
    // A failure is only logged; the write that follows decides the outcome the caller sees.
    if (const std::optional<QString> why = PrintJobFiles::createFolder(root_))
        qCWarning(lcApp) << "job slots: print-job folder not created:" << *why;
}

bool PrintJobSlots::write(int16_t fileNo, const PrintJobRecord& job) {
    // The buffer has to be filled before the call, because action 2 takes no record argument.
    // Whatever was read into it earlier is lost.
    files_.printJobBuffer = job;
    int16_t rec = 1, err = 0;
    files_.accessPrintJobFile(2, rec, fileNo, err);
    return err == 0;
}

// The first failing check decides the answer: an empty job for slot 11 gives kNoSuchSlot, not
// kNoEntries. Passing the slot check also means the callers' casts to int16_t lose nothing.
std::optional<SlotWrite> PrintJobSlots::refused(int slot, const PrintJobRecord& job) {
    if (!validSlot(slot)) return SlotWrite::kNoSuchSlot;
    // A job without a record number would only make the label program print nothing.
    if (entriesAboveZero(job) == 0) return SlotWrite::kNoEntries;
    // The key names the line file the label program reads.
    if (!MonthHistory::isMonthKey(job.monthKey)) return SlotWrite::kBadMonth;
    return std::nullopt;
}

SlotWrite PrintJobSlots::queue(int slot, const PrintJobRecord& job) {
    if (const auto r = refused(slot, job)) return *r;
    ensureFolder();
    // The test for an empty slot is left to this call, so a taken slot is learnt from its result
    // and not from an earlier count.
    switch (files_.writeIntoEmptySlot(int16_t(slot), job)) {
    case PrintJobFiles::EmptySlotWrite::kQueued: return SlotWrite::kQueued;
    case PrintJobFiles::EmptySlotWrite::kSlotTaken: return SlotWrite::kSlotTaken;
    case PrintJobFiles::EmptySlotWrite::kQueuedNotLogged:
        qCWarning(lcApp) << "job slots: job of slot" << slot << "not added to the job log";
        return SlotWrite::kQueuedNotLogged;
    // Either failure means that nothing was queued, so both share one outcome.
    case PrintJobFiles::EmptySlotWrite::kNotRead:
    case PrintJobFiles::EmptySlotWrite::kNotWritten: break;
    }
    return SlotWrite::kNotWritten;
}

SlotWrite PrintJobSlots::rewrite(int slot, const PrintJobRecord& job) {
    if (const auto r = refused(slot, job)) return *r;
    ensureFolder();
    return write(int16_t(slot), job) ? SlotWrite::kQueued : SlotWrite::kNotWritten;
}

std::vector<int> PrintJobSlots::clearAll() {
    std::vector<int> left;
    for (int s = 1; s <= kSlots; ++s) {
        // Both are passed by reference and so start afresh for each slot; a failed slot does not
        // stop the remaining ones from being deleted.
        int16_t rec = 0, err = 0;
        files_.accessPrintJobFile(3, rec, int16_t(s), err);
        // Without the job folder there is no slot to delete.
        if (err != 0 && PrintJobFiles::folderExists(root_)) left.push_back(s);
    }
    return left;
}

int32_t PrintJobSlots::logCount() {
    const std::optional<int16_t> n = recordsIn(PrintJobFiles::kJobLog);
    return n ? *n : 0;
}

std::optional<PrintJobRecord> PrintJobSlots::logJob(int32_t n) {
    // The log is counted again on each call. The count comes from an int16_t, so an n that passes
    // this test fits the cast below.
    if (n < 1 || n > logCount()) return std::nullopt;
    int16_t rec = int16_t(n), err = 0;
    files_.accessPrintJobFile(1, rec, PrintJobFiles::kJobLog, err);
    if (err != 0) return std::nullopt;
    return files_.printJobBuffer;
}

QString PrintJobSlots::text(int16_t n, const MessageLookup& message) {
    // An empty lookup function is skipped, and a message that is missing or blank falls back to
    // the English text, so a known number always yields words.
    if (message)
        if (const std::optional<QString> t = message(n); t && !t->isEmpty()) return *t;
    switch (n) {
    case kSlotTakenText: return QStringLiteral("Slot %1 already holds a job: nothing was written.");
    case kNoEntriesText: return QStringLiteral("The job holds no record number: nothing was written.");
    case kNotWrittenText: return QStringLiteral("Slot %1 could not be written: the job was not queued.");
    case kNotLoggedText: return QStringLiteral("The job is in slot %1 but could not be added to the job log.");
    case kBadMonthText: return QStringLiteral("The job has no valid month: nothing was written.");
    case kNotDeletedText: return QStringLiteral("These job slots could not be deleted:");
    case kLaunchFailedText: return QStringLiteral("The label program could not be started.");
    case kOtherMonthText:
        return QStringLiteral("Selection holds records of month %1: CLS before adding others.");
    default: return QString();
    }
}

std::optional<QString> PrintJobSlots::notice(SlotWrite outcome, int slot, const MessageLookup& message) {
    int16_t n = 0;
    switch (outcome) {
    case SlotWrite::kQueued: return std::nullopt;
    case SlotWrite::kQueuedNotLogged: n = kNotLoggedText; break;
    case SlotWrite::kSlotTaken: n = kSlotTakenText; break;
    case SlotWrite::kNoEntries: n = kNoEntriesText; break;
    case SlotWrite::kBadMonth: n = kBadMonthText; break;
    case SlotWrite::kNotWritten:
    case SlotWrite::kNoSuchSlot: n = kNotWrittenText; break;
    }
    QString t = text(n, message);
    // Some texts, such as the one for kNoEntries, have no place for the slot, and QString::arg
    // warns when there is no marker to replace.
    if (t.contains(QLatin1String("%1"))) t = t.arg(slot);
    return t;
}

}  // namespace qv
