/*
 * Archives a finished cup slot. Everything to be written is first built as a plan and saved in the
 * journal; then the slot is emptied and the plan is carried out on the month history, the line
 * files, the recipe's source and the main store. The steps look for what is already on disk before
 * they write, so one plan can be run again after a stop. PUTBB32 starts an archiving and
 * finishPending repeats a journal left behind, both through run. The steps share the recipe and
 * history buffers and the stamp clock, so archivings must not overlap.
 */
#include "station/Archiving.h"

#include "platform/DataRoot.h"
#include "platform/FileError.h"
#include "platform/Logging.h"
#include "platform/Values.h"
#include "station/JobTableSave.h"
#include "station/StationState.h"
#include "store/LineFiles.h"
#include "store/LogRotation.h"
#include "store/RecordFile.h"
#include "store/TornTail.h"

#include <QFile>
#include <QFileInfo>

namespace qv {
namespace {

constexpr int16_t kTagHistoryCode = 9;
constexpr int16_t kAutomaticLabels = 2;
constexpr int16_t kPercentUnit = 100;
constexpr int16_t kDyeKind = 1;

// The division drops an incomplete record at the end: a file of two and a half records counts as
// 2.
int64_t wholeRecords(const QString& path, int length) {
    const QFileInfo info(path);
    return info.exists() ? info.size() / length : 0;
}

// Record n of a file, only when the file holds all of it.
std::optional<QByteArray> recordAt(const QString& path, int length, int64_t n) {
    if (n < 1) return std::nullopt;
    QFile f(path);
    if (!f.exists()) return std::nullopt;
    if (!f.open(QIODevice::ReadOnly)) throw FileError(QStringLiteral("cannot open %1: %2").arg(path, f.errorString()));
    // Record 3 needs three full lengths in the file and starts after two of them. A shorter file
    // counts as not having the record, not as an error.
    if (f.size() < n * length || !f.seek((n - 1) * length)) return std::nullopt;
    QByteArray bytes = f.read(length);
    if (bytes.size() != length) return std::nullopt;
    return bytes;
}

// The steps use this byte-for-byte comparison to decide whether their work is already done. A
// missing record counts as different.
bool holds(const QString& path, int length, int64_t n, const QByteArray& bytes) {
    const std::optional<QByteArray> got = recordAt(path, length, n);
    return got && *got == bytes;
}

// Writes record n, records skipped over becoming blank line records.
void putLineRecord(const QString& path, int64_t n, const QByteArray& bytes, const QByteArray& blank) {
    RecordFile f(path, int(blank.size()));
    // With 4 records in the file and n = 7, records 5 and 6 are written blank first. If record n
    // exists already, the loop does nothing and the record is overwritten in place.
    for (int64_t k = f.count() + 1; k < n; ++k) f.write(k, blank);
    f.write(n, bytes);
    f.close();
}

}  // namespace

// The history accessor gets the private stampClock_ and historyTables_ instead of the live clock
// and tables. runSteps sets both from the plan, so a replay on a later day uses the time and the
// path of the original archiving.
Archiving::Archiving(StationState& state, const MachineTables& tables, const DataRoot& root, const Clock& clock,
                     ArchivingView& view, JobTableSave* jobTableSave)
    : state_(state),
      tables_(tables),
      root_(root),
      clock_(clock),
      view_(view),
      jobTableSave_(jobTableSave),
      journal_(root),
      recipes_(root, tables, LineSolutionFn()),
      history_(root, stampClock_, historyTables_) {}

// Slots 16 and 32 have no serial cell, so the slots above 16 move down by one: slot 17 uses cell
// 16 and slot 31 uses cell 30.
std::optional<int> Archiving::serialCellOf(int16_t slot) {
    if (slot >= 1 && slot <= 15) return slot;
    if (slot >= 17 && slot <= 31) return slot - 1;
    return std::nullopt;
}

ArchiveFault Archiving::fault(ArchiveStep step) const { return faultHook ? faultHook(step) : ArchiveFault::kNone; }

QString Archiving::place(const QString& systemPath) const { return root_.map(systemPath); }

void Archiving::notArchived(int16_t slot, const char* why) {
    state_.slotNotArchived[slot] = 1;
    qCWarning(lcStation) << "archiving: cup slot" << slot << "not archived:" << why << "; tried again at the next refresh";
}

// Up to the journal write, a failure leaves the slot's tables as they were and the same call can
// be made again. After it, the plan is the only source of the data, because the slot's lines are
// cleared before the files are written.
ArchiveOutcome Archiving::PUTBB32(int16_t recordNumber, int16_t slot) {
    if (busy_) {
        // Nothing inside archiving yields; a call from within it is a fault of the caller.
        qCWarning(lcStation) << "archiving: cup slot" << slot << "asked while an archiving runs; not archived now";
        return {};
    }
    if (slot < 1 || slot > StationState::kSlots) {
        qCWarning(lcStation) << "archiving: no cup slot" << slot;
        return {};
    }
    if (recordNumber < 1 || state_.queueSlotPosition[slot] != recordNumber) {
        // A slot is archived once: once archived its queue cells are empty.
        qCWarning(lcStation) << "archiving: cup slot" << slot << "does not hold record" << recordNumber;
        return {};
    }
    busy_ = true;
    // Clears busy_ on every way out, including the early returns and an exception; otherwise one
    // failure would block later archivings.
    struct Release {
        bool& b;
        ~Release() { b = false; }
    } release{busy_};

    ArchivePlan plan;
    try {
        if (journal_.exists()) {
            // There is a single journal file, so writing a new plan would destroy one that is
            // still unfinished. A damaged journal is renamed by this call and then no longer
            // stands in the way.
            finishPending();
            if (journal_.exists()) {
                notArchived(slot, "an earlier archiving is not finished");
                return {};
            }
        }
        int16_t rec = recordNumber, err = 0;
        recipes_.accessRecipeStore(RecipeStore::kRead, rec, RecipeStore::kMain, err);
        if (err != 0) {
            // The shared buffer then holds no recipe of this slot: nothing is built from it.
            notArchived(slot, "its recipe could not be read");
            return {};
        }
        // Built after the pending journal was run, because the plan takes its history number from
        // the present length of the month file.
        plan = buildPlan(recipes_.recipeBuffer, recordNumber, slot);
        switch (fault(ArchiveStep::kJournal)) {
        case ArchiveFault::kStop: return {};
        case ArchiveFault::kFail: throw FileError(QStringLiteral("journal write failed"));
        case ArchiveFault::kNone: break;
        }
        journal_.write(plan);
    } catch (const std::exception& e) {
        notArchived(slot, e.what());
        return {};
    }

    // From here on the journal holds the archiving: the slot is emptied.
    for (int n = 1; n <= StationState::kLinesPerSlot; ++n) {
        const int r = StationState::lineRow(slot, n);
        state_.slotLineTarget[r] = 0;
        state_.slotLineDispensed[r] = 0;
        state_.slotLineBottle[r] = 0;
        state_.slotLineCode[r] = QString();
        state_.slotLineKind[r] = 0;
        state_.slotLineUnitPrice[r] = 0;
        state_.slotLineUnit[r] = 0;
    }
    state_.slotWaterTarget[slot] = 0;
    state_.slotWaterDosed[slot] = 0;

    const ArchiveRun r = run(plan);
    // Only the fault hook sets stopped. The queue cells stay filled and the journal stays on disk.
    if (r.stopped) return {};
    if (!r.complete)
        qCWarning(lcStation) << "archiving: cup slot" << slot << "archived with steps left in the journal; they are"
                             << "finished before the next archiving or at the next start";

    ArchiveOutcome out;
    // True even if steps are left over, because the journal holds them. A serial of 0 tells the
    // caller that the history record is not written yet.
    out.archived = true;
    out.serial = r.historyDone ? plan.historyNumber : 0;
    out.monthKey = plan.monthKey;
    state_.slotNotArchived[slot] = 0;
    state_.queueSlotPosition[slot] = 0;
    state_.queueSlotTime[slot] = 0;
    if (state_.labelPrintMode == kAutomaticLabels && out.serial > 0) {
        if (const std::optional<int> cell = serialCellOf(slot)) {
            state_.slotSerials[*cell] = out.serial;
            state_.slotSerialMonth[*cell] = out.monthKey;
        }
    }
    // Saved after the queue cells were emptied, so that the saved table no longer shows this slot
    // as occupied.
    if (jobTableSave_) jobTableSave_->save(state_);
    return out;
}

// Reads the slot's tables and the files' lengths but writes nothing outside the object. The order
// inside matters: line and r are each encoded twice, with changes in between, so moving an
// assignment past an encode changes which file gets the value.
ArchivePlan Archiving::buildPlan(const RecipeRecord& recipe, int16_t recordNumber, int16_t slot) {
    RecipeRecord r = recipe;
    LineRecord line;
    NominalAmountsRecord nominals;
    WeighResultsRecord weigh;
    float price = 0;
    line.units = QByteArray(LineRecord::kLines, ' ');
    line.kinds = QByteArray(LineRecord::kLines, ' ');
    for (int n = 1; n <= RecipeRecord::kLines; ++n) {
        const int row = StationState::lineRow(slot, n);
        const int i = n - 1;
        const float nominal = r.nominalValue(n);
        // A line counts only with an ingredient code and a positive nominal amount. The others
        // keep the real amount from the recipe and add nothing to the weights or the price.
        const bool active = !trimBlanks(r.ingredientCodes[i]).isEmpty() && nominal > 0;
        if (active) {
            line.bottles[i] = state_.slotLineBottle[row];
            const float t = state_.slotLineTarget[row];
            float d = state_.slotLineDispensed[row];
            // A line closed with the mark holds no dispensed weight: it failed.
            if (d >= kLineClosedMark) d = 0;
            weigh.targetGramsX100[i] = t * 100;
            weigh.dispensedGramsX100[i] = d * 100;
            // Scales the nominal amount by the share that was dispensed: 48 g of 50 g with a
            // nominal 2 gives 1.92. A target of 0 gives 0 instead of a division by zero.
            const float actual = t != 0 ? d / t * nominal : 0.0f;
            r.realAmounts[i] = formatPicture(actual, "0000.00000");
            const int16_t unit = state_.slotLineUnit[row];
            // The price holds for one unit of the nominal amount: nominal 2, unit 100 and price 5
            // add 0.1. A unit of 0 would divide by zero and is skipped.
            if (unit > 0) price += nominal / float(unit) * state_.slotLineUnitPrice[row];
        }
        line.units[i] = state_.slotLineUnit[row] == kPercentUnit ? '%' : 'g';
        line.kinds[i] = state_.slotLineKind[row] == kDyeKind ? 'D' : 'A';
        line.ingredientCodes[i] = r.ingredientCodes[i];
        line.amounts[i] = r.realAmounts[i];
        nominals.amounts[i] = nominal;
    }
    if (price > 0) {
        // Decimals are given up as the price grows, so that the text fits the field of 6
        // characters.
        const char* pattern = price < 100 ? "#0.0#" : price < 1000 ? "##0.0" : "###0";
        line.price = fitField(formatPicture(price, pattern), 6);
    }
    // Set before the first encode below, so both the source copy and the main-store copy carry the
    // dosed water.
    r.water = formatPicture(state_.slotWaterDosed[slot], "0000.00");

    ArchivePlan p;
    p.slot = slot;
    p.recordNumber = recordNumber;
    // The source keeps its earlier serial.
    p.sourceRecipe = r.encode();

    QByteArray code = fitField(r.code, 30);
    if (state_.historyCodeTag == kTagHistoryCode) {
        // The first two adjacent blanks are replaced: "RED" followed by blanks becomes "RED-A" for
        // a tag starting with A. A code that fills the field without two such blanks stays as it
        // is.
        const qsizetype at = code.indexOf("  ");
        if (at >= 0) {
            code[at] = '-';
            code[at + 1] = r.historyTag.isEmpty() ? ' ' : r.historyTag.at(0);
        }
    }
    line.code = code;
    line.material = r.material;
    line.liquorRatio = formatPicture(float(leadingValue(r.liquorRatio)), "000");
    line.fabricWeight = formatPicture(float(leadingValue(r.fabricWeight)), "00.00");
    line.totalBath = formatPicture(float(leadingValue(r.totalBath)), "0000.00");
    line.technician = r.technician;

    // The time and month of the record, as the month-history append stamps them.
    p.stamp = clock_.now();
    // Month key and record stamp come from this one clock reading, so they agree even if the month
    // changes while the plan is being built.
    stampClock_.at = p.stamp;
    const DateParts at = stampClock_.parts();
    p.monthKey = MonthHistory::monthKeyOf(at.year, at.month);
    MonthHistory::stamp(line, at);
    p.historyLine = line.encode();
    p.nominalAmounts = nominals.encode();
    p.weighResults = weigh.encode();

    // historyLine is already encoded, so changing the amounts here affects only the line files.
    // With any other flag value the line files get the real amounts too.
    if (tables_.realRecipeFlag == 0) {
        // The month history keeps the real amounts; the line files the nominal ones.
        for (int i = 0; i < LineRecord::kLines; ++i) line.amounts[i] = r.nominalAmounts[i];
    }
    line.priceCopy = fitField(line.price, 6) + QByteArray(9, ' ');
    p.lineFileLine = line.encode();

    // An incomplete record at the end is not counted: 41 whole records and a fragment give number
    // 42.
    p.historyNumber = int32_t(wholeRecords(place(MonthHistory::historyPath(p.monthKey)), LineRecord::kLength) + 1);
    p.cumulativePath = tables_.cumulativeLinePath;
    // For a path that is not a known cumulative file the count stays 0, and the later steps leave
    // that file out.
    if (cumulativeLineFileNumber(p.cumulativePath))
        p.cumulativeCountBefore = wholeRecords(place(QString::fromLatin1(p.cumulativePath)), LineRecord::kLength);

    // Set only after sourceRecipe was encoded, which is why the two copies differ in their serial.
    r.historySerial = ArchivePlan::serialText(p.monthKey, p.historyNumber);
    r.setEndOfRecord();
    p.mainRecipe = r.encode();
    return p;
}

// Takes the plan by non-const reference because the steps may change its history number or
// cumulative count.
ArchiveRun Archiving::run(ArchivePlan& plan) {
    ArchiveRun r;
    try {
        runSteps(plan, r);
    } catch (const std::exception& e) {
        // What is not done stays in the journal.
        qCWarning(lcStation) << "archiving: cup slot" << plan.slot << ":" << e.what();
        r.complete = false;
    }
    return r;
}

// The history goes first because the line files and the new serial depend on its record number.
// Write-back and main store run even if the history failed, so the dosed amounts still reach the
// recipe.
void Archiving::runSteps(ArchivePlan& plan, ArchiveRun& r) {
    historyTables_.cumulativeLinePath = plan.cumulativePath;
    stampClock_.at = plan.stamp;
    runHistory(plan, r);
    if (r.stopped) return;
    if (r.historyDone) {
        runLineFiles(plan, r);
        if (r.stopped) return;
    }
    // Must come before the main store step. The source can be the same main-store record, and the
    // write-back carries the earlier serial, which would otherwise replace the new one.
    runWriteBack(plan, r);
    if (r.stopped) return;
    runMainStore(plan, r);
    if (r.stopped) return;
    if (r.sourceFailed) view_.showWriteBackFailed();
    // sourceFailed is not tested here: a refused write-back is settled and lets the journal go,
    // while a read or write error leaves sourceSettled false and keeps it.
    if (r.historyDone && r.lineFilesDone && r.sourceSettled && r.mainDone) {
        switch (fault(ArchiveStep::kJournalDone)) {
        case ArchiveFault::kStop: r.stopped = true; return;
        case ArchiveFault::kFail: qCWarning(lcStation) << "archiving: the journal could not be deleted"; return;
        case ArchiveFault::kNone: break;
        }
        // If the deletion fails, complete stays false. The next run finds the appended records in
        // place, skips them and tries the deletion again.
        try {
            journal_.remove();
            r.complete = true;
        } catch (const FileError& e) {
            qCWarning(lcStation) << "archiving: the journal could not be deleted:" << e.what();
        }
    }
}

// The record counts as present only if all three files hold it under the same number, so a stop
// between them leads to another write.
bool Archiving::historyPresent(const ArchivePlan& p) const {
    const int64_t n = p.historyNumber;
    return holds(place(MonthHistory::historyPath(p.monthKey)), LineRecord::kLength, n, p.historyLine) &&
           holds(place(MonthHistory::nominalSidePath(p.monthKey)), NominalAmountsRecord::kLength, n, p.nominalAmounts) &&
           holds(place(MonthHistory::weighSidePath(p.monthKey)), WeighResultsRecord::kLength, n, p.weighResults);
}

bool Archiving::historyTakenByOther(const ArchivePlan& p) const {
    const std::optional<QByteArray> there =
        recordAt(place(MonthHistory::historyPath(p.monthKey)), LineRecord::kLength, p.historyNumber);
    // Only a different record that ends in CR LF counts as somebody else's. One without that
    // ending is taken as a broken write, and its number stays in use.
    return there && *there != p.historyLine && there->endsWith("\r\n");
}

void Archiving::runHistory(ArchivePlan& plan, ArchiveRun& r) {
    try {
        // On a replay after a stop this keeps the same record from being appended a second time.
        if (historyPresent(plan)) {
            r.historyDone = true;
            return;
        }
        const QString aPath = place(MonthHistory::historyPath(plan.monthKey));
        cutTornLineTail(aPath, plan.historyNumber, clock_);
        if (historyTakenByOther(plan)) {
            // The month file changed under the journal: the record takes the
            // next free number, and the journal says so before it is written.
            const int32_t n = int32_t(wholeRecords(aPath, LineRecord::kLength) + 1);
            qCWarning(lcStation) << "archiving: history record" << plan.historyNumber << "of" << plan.monthKey
                                 << "holds another record; the record takes number" << n;
            plan.historyNumber = n;
            // The serial in the main-store copy contains the history number and must change with
            // it; otherwise the recipe would point to the other record.
            RecipeRecord main = RecipeRecord::decode(plan.mainRecipe);
            main.historySerial = ArchivePlan::serialText(plan.monthKey, n);
            plan.mainRecipe = main.encode();
            // Written before the append. If a stop came after the append with the old number still
            // in the journal, the replay would miss the record and append it again.
            journal_.write(plan);
        }
        switch (fault(ArchiveStep::kHistory)) {
        case ArchiveFault::kStop: r.stopped = true; return;
        case ArchiveFault::kFail: throw FileError(QStringLiteral("month history write failed"));
        case ArchiveFault::kNone: break;
        }
        cutTornTail(place(MonthHistory::nominalSidePath(plan.monthKey)), NominalAmountsRecord::kLength);
        cutTornTail(place(MonthHistory::weighSidePath(plan.monthKey)), WeighResultsRecord::kLength);
        // accessMonthHistory works from these buffers, so the three of them are loaded from the
        // plan first. On a replay the slot's own tables no longer hold the data.
        history_.lineBuffer = LineRecord::decode(plan.historyLine);
        history_.nominalAmountsBuffer = NominalAmountsRecord::decode(plan.nominalAmounts);
        history_.weighResultsBuffer = WeighResultsRecord::decode(plan.weighResults);
        int32_t n = plan.historyNumber;
        history_.accessMonthHistory(MonthHistory::kWrite, n, plan.monthKey);
        // Success is judged by reading the files back, not by the call having returned.
        r.historyDone = historyPresent(plan);
    } catch (const FileError& e) {
        qCWarning(lcStation) << "archiving: month history:" << e.what();
    }
    if (!r.historyDone)
        qCWarning(lcStation) << "archiving: cup slot" << plan.slot << "could not be appended to the month history"
                             << plan.monthKey << "; no serial, no line files for now";
}

// The monthly files use the history number, but the cumulative file has its own count: with 100
// records before, this one is expected at 101.
bool Archiving::lineFilesPresent(const ArchivePlan& p) const {
    const int64_t n = p.historyNumber;
    if (!holds(place(MonthHistory::monthlyLinePath(p.monthKey)), LineRecord::kLength, n, p.lineFileLine) ||
        !holds(place(MonthHistory::lineSidePath(p.monthKey)), NominalAmountsRecord::kLength, n, p.nominalAmounts))
        return false;
    if (!cumulativeLineFileNumber(p.cumulativePath)) return true;  // the accessor writes no such file
    const QString cumulative = place(QString::fromLatin1(p.cumulativePath));
    // A full file is set aside before the append, so the record then starts a new file.
    const int64_t at = p.cumulativeCountBefore > MonthHistory::kCumulativeLimit ? 1 : p.cumulativeCountBefore + 1;
    // The file may have been set aside after the append, so the rotated name is searched at the
    // same position.
    return holds(cumulative, LineRecord::kLength, at, p.lineFileLine) ||
           holds(rotatedLogPath(cumulative), LineRecord::kLength, at, p.lineFileLine);
}

void Archiving::runLineFiles(ArchivePlan& plan, ArchiveRun& r) {
    try {
        if (lineFilesPresent(plan)) {
            r.lineFilesDone = true;
            return;
        }
        switch (fault(ArchiveStep::kLineFiles)) {
        case ArchiveFault::kStop: r.stopped = true; return;
        case ArchiveFault::kFail: throw FileError(QStringLiteral("line file write failed"));
        case ArchiveFault::kNone: break;
        }
        const QString monthly = place(MonthHistory::monthlyLinePath(plan.monthKey));
        const QString side = place(MonthHistory::lineSidePath(plan.monthKey));
        cutTornLineTail(monthly, plan.historyNumber, clock_);
        cutTornTail(side, NominalAmountsRecord::kLength);
        const bool cumulativeKnown = cumulativeLineFileNumber(plan.cumulativePath).has_value();
        bool appended = false;
        if (cumulativeKnown) {
            const QString cumulative = place(QString::fromLatin1(plan.cumulativePath));
            const int64_t at = plan.cumulativeCountBefore > MonthHistory::kCumulativeLimit ? 1
                                                                                            : plan.cumulativeCountBefore + 1;
            cutTornLineTail(cumulative, at, clock_);
            // Tells whether an earlier run got as far as the cumulative append. The monthly
            // records can be rewritten under their number, but a second cumulative append would
            // leave the record there twice.
            appended = holds(cumulative, LineRecord::kLength, at, plan.lineFileLine) ||
                       holds(rotatedLogPath(cumulative), LineRecord::kLength, at, plan.lineFileLine);
            const int64_t now = wholeRecords(cumulative, LineRecord::kLength);
            if (!appended && now != plan.cumulativeCountBefore) {
                // Someone else changed the file: the record goes after what it
                // holds now, and the journal says so before it is appended.
                plan.cumulativeCountBefore = now;
                // The new count must be on disk before the append; a replay with the old count
                // would look at the wrong position and append again.
                journal_.write(plan);
            }
        }
        // accessLineFiles is avoided here because it would also append to the cumulative file.
        if (appended) {
            // The cumulative record is there: only the monthly records are missing.
            putLineRecord(monthly, plan.historyNumber, plan.lineFileLine, LineRecord().encode());
            RecordFile f(side, NominalAmountsRecord::kLength);
            f.write(plan.historyNumber, plan.nominalAmounts, '\0');
            f.close();
        } else {
            history_.lineBuffer = LineRecord::decode(plan.lineFileLine);
            history_.nominalAmountsBuffer = NominalAmountsRecord::decode(plan.nominalAmounts);
            int32_t n = plan.historyNumber, count = 0;
            history_.accessLineFiles(MonthHistory::kWrite, n, plan.monthKey, count);
        }
        r.lineFilesDone = lineFilesPresent(plan);
    } catch (const FileError& e) {
        qCWarning(lcStation) << "archiving: line files:" << e.what();
    }
    if (!r.lineFilesDone) qCWarning(lcStation) << "archiving: line files of cup slot" << plan.slot << "not written";
}

// Two flags carry the result: sourceSettled means that there is nothing left to try, and
// sourceFailed means that the operator is told. A refusal sets both; a store error sets only
// sourceFailed, so the journal is kept and the step is repeated.
void Archiving::runWriteBack(const ArchivePlan& plan, ArchiveRun& r) {
    const RecipeRecord source = RecipeRecord::decode(plan.sourceRecipe);
    // No source named: nothing to write back.
    if (trimBlanks(source.sourcePath).isEmpty() || !(leadingValue(source.sourceRecord) >= 0.5)) {
        r.sourceSettled = true;
        return;
    }
    const std::optional<int> store = RecipeStore::storeOfPath(source.sourcePath);
    const std::optional<int16_t> rec = RecipeStore::slotOfText(source.sourceRecord);
    if (!store || !rec) {
        qCWarning(lcStation) << "archiving: write-back refused: source" << trimBlanks(source.sourcePath) << "record"
                             << trimBlanks(source.sourceRecord) << "is not a slot of a recipe store";
        r.sourceSettled = true;
        r.sourceFailed = true;
        return;
    }
    switch (fault(ArchiveStep::kWriteBack)) {
    case ArchiveFault::kStop: r.stopped = true; return;
    case ArchiveFault::kFail:
        r.sourceFailed = true;
        qCWarning(lcStation) << "archiving: write-back failed";
        return;
    case ArchiveFault::kNone: break;
    }
    int16_t n = *rec, err = 0;
    recipes_.accessRecipeStore(RecipeStore::kRead, n, int16_t(*store), err);
    if (err != 0) {
        r.sourceFailed = true;
        return;
    }
    const QByteArray now = recipes_.recipeBuffer.encode();
    // If source and target are the same main-store record, a replay may find the result of the
    // later main store step there. That counts as done, so the earlier serial is not written over
    // the new one.
    const bool sourceIsMain = *store == RecipeStore::kMain && *rec == plan.recordNumber;
    if (now == plan.sourceRecipe ||
        (sourceIsMain && (now == plan.mainRecipe || now == plan.mainRecipeWithoutSerial()))) {
        r.sourceSettled = true;
        return;
    }
    // Only into the slot that still holds this recipe: an emptied slot was
    // imported or deleted meanwhile, and the recipe must not reappear there.
    if (recipes_.recipeBuffer.trimmedCode() != source.trimmedCode()) {
        if (recipes_.recipeBuffer.isFree())
            qCWarning(lcStation) << "archiving: write-back refused: source record" << *rec << "is empty now";
        else
            qCWarning(lcStation) << "archiving: write-back refused: source record" << *rec << "now holds recipe"
                                 << recipes_.recipeBuffer.trimmedCode();
        r.sourceSettled = true;
        r.sourceFailed = true;
        return;
    }
    // The whole plan copy replaces what was just read; that reading served only for the
    // comparisons above.
    recipes_.recipeBuffer = source;
    int16_t none = 0;
    err = 0;
    // No record number is passed: the recipe in the buffer itself names its source path and
    // record.
    recipes_.accessRecipeStore(RecipeStore::kWriteBack, none, RecipeStore::kMain, err);
    if (err != 0) {
        r.sourceFailed = true;
        return;
    }
    r.sourceSettled = true;
}

// Without a history record the recipe is stored with a blank serial. mainDone then stays false
// even after a good write, so a later run that completes the history puts the serial in.
void Archiving::runMainStore(const ArchivePlan& plan, ArchiveRun& r) {
    const QByteArray target = r.historyDone ? plan.mainRecipe : plan.mainRecipeWithoutSerial();
    switch (fault(ArchiveStep::kMainStore)) {
    case ArchiveFault::kStop: r.stopped = true; return;
    case ArchiveFault::kFail: qCWarning(lcStation) << "archiving: main store write failed"; return;
    case ArchiveFault::kNone: break;
    }
    int16_t n = plan.recordNumber, err = 0;
    recipes_.accessRecipeStore(RecipeStore::kRead, n, RecipeStore::kMain, err);
    if (err != 0) return;
    // The record is already as planned, so nothing is written.
    if (recipes_.recipeBuffer.encode() == target) {
        r.mainDone = r.historyDone;
        return;
    }
    const RecipeRecord recipe = RecipeRecord::decode(target);
    if (recipes_.recipeBuffer.trimmedCode() != recipe.trimmedCode()) {
        // Never another recipe's slot, nor one emptied meanwhile.
        qCWarning(lcStation) << "archiving: main store record" << plan.recordNumber << "now holds"
                             << (recipes_.recipeBuffer.isFree() ? QByteArray("no recipe") : recipes_.recipeBuffer.trimmedCode())
                             << "; not written";
        r.mainDone = r.historyDone;
        return;
    }
    recipes_.recipeBuffer = recipe;
    recipes_.accessRecipeStore(RecipeStore::kWrite, n, RecipeStore::kMain, err);
    if (err != 0) {
        qCWarning(lcStation) << "archiving: main store record" << plan.recordNumber << "not written";
        return;
    }
    r.mainDone = r.historyDone;
}

// Used at start-up and before a new archiving. The result tells apart no journal, a damaged one
// that was set aside, and a valid one that was run to the end or not.
Archiving::PendingResult Archiving::finishPending() {
    PendingResult out;
    try {
        // A journal that never got its name was never acted on.
        QFile::remove(journal_.path() + QStringLiteral(".new"));
        const QByteArray bytes = journal_.readBytes();
        // An empty file that does exist goes on to decode, fails there and is set aside as
        // damaged.
        if (bytes.isEmpty() && !journal_.exists()) return out;
        std::optional<ArchivePlan> plan = ArchivePlan::decode(bytes);
        if (!plan) {
            // Set before keepAside, which can throw; the result then still says damaged, with an
            // empty keptAs.
            out.kind = PendingResult::kDamaged;
            out.keptAs = journal_.keepAside(clock_.now());
            qCWarning(lcStation) << "archiving: a damaged journal was found and kept as" << out.keptAs
                                 << "; it was not replayed";
            return out;
        }
        out.plan = *plan;
        // Runs on the copy in the result, so the caller sees the history number that was really
        // used if the step had to change it.
        out.run = run(out.plan);
        out.kind = out.run.complete ? PendingResult::kFinished : PendingResult::kUnfinished;
        qCInfo(lcStation) << "archiving: journal of cup slot" << out.plan.slot << "run:"
                          << (out.run.complete ? "finished" : "not finished");
    } catch (const FileError& e) {
        qCWarning(lcStation) << "archiving: journal:" << e.what();
        // A journal that cannot be read is reported as unfinished and not as absent, and it stays
        // in its place for the next try.
        if (out.kind == PendingResult::kNone) out.kind = PendingResult::kUnfinished;
    }
    return out;
}

}  // namespace qv
