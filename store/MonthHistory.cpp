/*
 * Stores the records of a month in three parallel files, a history file and two side files, tied
 * together by a common record number. accessMonthHistory opens and closes the files on each call,
 * while a MonthHistoryPass keeps its readers open for a walk over many records; both share
 * openMonth, countMonth and readRecord. Data travels through lineBuffer, nominalAmountsBuffer and
 * weighResultsBuffer, which the caller fills before a write and finds replaced after a successful
 * read. Failures are gathered in a FileSteps object and reach the caller as kErrorValue in recNo.
 */
#include "store/MonthHistory.h"

#include "store/FileSteps.h"

#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "platform/FileError.h"
#include "platform/Logging.h"
#include "platform/Values.h"
#include "store/MonthHistoryReader.h"
#include "store/RecordFile.h"

#include <QFile>
#include <limits>
#include <optional>

namespace qv {
namespace {

// Records a pass reads with one system call from each file.
constexpr int kPassBlock = 64;

QString monthFile(const char* folderAndPrefix, QByteArrayView key) {
    return QString::fromLatin1(folderAndPrefix) + QString::fromLatin1(key) + QStringLiteral(".dat");
}

}  // namespace

MonthHistory::MonthHistory(const DataRoot& root, const Clock& clock, const MachineTables& tables)
    : root_(root), clock_(clock), tables_(tables) {}

// The key becomes part of file names, so the digits-only rule also keeps separators and dots out
// of the paths. Only the form is checked, not the month: "2600" passes.
bool MonthHistory::isMonthKey(QByteArrayView key) {
    if (key.size() != 4) return false;
    for (char c : key)
        if (c < '0' || c > '9') return false;
    return true;
}

QByteArray MonthHistory::monthKeyOf(int year, int month) {
    // Year 2026 and month 3 give "2603". Years a century apart share a key.
    return formatPicture(double(year % 100), "00") + formatPicture(double(month), "00");
}

QString MonthHistory::historyPath(QByteArrayView key) { return monthFile("c:\\QV07EXE\\DATM\\A", key); }
QString MonthHistory::nominalSidePath(QByteArrayView key) { return monthFile("c:\\LINETX2\\b", key); }
QString MonthHistory::weighSidePath(QByteArrayView key) { return monthFile("c:\\LINETX2\\c", key); }
QString MonthHistory::monthlyLinePath(QByteArrayView key) { return monthFile("C:\\LINE5\\QV", key); }
QString MonthHistory::lineSidePath(QByteArrayView key) { return monthFile("C:\\LINE5\\BB", key); }

const QString& MonthHistory::monthPath(MonthFile file, QByteArrayView key) const {
    // The paths of the last key are kept, so repeated calls for one month build them once. The
    // list must stay in the order of the MonthFile values that index it. The returned reference
    // points into this cache, and a call with another key changes the text behind it.
    if (pathsKey_ != key) {
        paths_ = {historyPath(key), nominalSidePath(key), weighSidePath(key), monthlyLinePath(key), lineSidePath(key)};
        pathsKey_ = key.toByteArray();
    }
    return paths_[file];
}

QString MonthHistory::placeOf(const QString& systemPath) const {
    const QString place = root_.map(systemPath);  // checked there with one stat
    auto kept = places_.constFind(systemPath);
    // The native name is encoded again only when the path is new or now maps to a different place.
    if (kept == places_.constEnd() || kept->path != place) places_.insert(systemPath, Place{place, QFile::encodeName(place)});
    return place;
}

void MonthHistory::forget(const QString& systemPath) const { places_.remove(systemPath); }

void MonthHistory::putLine(RecordFile& f, int64_t n, const QByteArray& bytes) {
    static const QByteArray blank = LineRecord().encode();
    for (int64_t k = f.count() + 1; k < n; ++k) f.write(k, blank);
    f.write(n, bytes);
}

void MonthHistory::closeWritten(RecordFile& f, bool wasEmpty) {
    f.close();
    // A file that was empty may be a new entry in its folder, which needs a sync of its own. Files
    // that already held data skip that cost.
    if (wasEmpty) syncFolderOf(f.path());
}

MonthHistoryReader MonthHistory::readerOf(const QString& systemPath, int length) const {
    auto hit = places_.constFind(systemPath);
    if (hit != places_.constEnd()) {
        // The remembered place is tried first, without mapping the path again. If the file does
        // not open there, the path is mapped afresh and the entry replaced.
        if (auto r = MonthHistoryReader::openExisting(hit->path, hit->native, length)) return std::move(*r);
    }
    const QString place = root_.map(systemPath);
    const QByteArray native = QFile::encodeName(place);
    places_.insert(systemPath, Place{place, native});
    return MonthHistoryReader(place, native, length);
}

void MonthHistory::accessMonthHistory(int16_t mode, int32_t& recNo, QByteArrayView monthKey) {
    if (!isMonthKey(monthKey)) {
        qCWarning(lcStore) << "month history: bad month key" << monthKey.toByteArray();
        recNo = MonthHistory::kErrorValue;
        return;
    }
    // Modes other than kWrite go to readMonth, where a mode it does not know just opens and closes
    // the files.
    const bool ok = mode == kWrite ? appendToMonth(recNo, monthKey) : readMonth(mode, recNo, monthKey);
    if (!ok) recNo = MonthHistory::kErrorValue;
}

void MonthHistory::openMonth(QByteArrayView key, std::optional<MonthHistoryReader>& a,
                             std::optional<MonthHistoryReader>& b, std::optional<MonthHistoryReader>& c,
                             FileSteps& step) const {
    // The three references can be held together because they come from the same key; a different
    // key would refill the cache under them.
    const QString &aPath = monthPath(kHistory, key), &bPath = monthPath(kNominalSide, key),
                  &cPath = monthPath(kWeighSide, key);
    // Each file has its own step, so one that fails to open leaves its optional empty while the
    // others are still tried.
    step([&] { a.emplace(readerOf(aPath, LineRecord::kLength)); });
    step([&] { b.emplace(readerOf(bPath, NominalAmountsRecord::kLength)); });
    step([&] { c.emplace(readerOf(cPath, WeighResultsRecord::kLength)); });
}

void MonthHistory::countMonth(const std::optional<MonthHistoryReader>& a, int32_t& recNo, FileSteps& step) const {
    // Without a history reader recNo is left alone here; the failed open is already noted in
    // step.ok, from which the callers set the error value.
    if (a) step([&] { recNo = int32_t(std::min<int64_t>(a->count(), std::numeric_limits<int32_t>::max())); });
}

void MonthHistory::readRecord(const std::optional<MonthHistoryReader>& a, const std::optional<MonthHistoryReader>& b,
                              const std::optional<MonthHistoryReader>& c, int32_t recNo, QByteArrayView key,
                              FileSteps& step) {
    // A number of 0 or below is treated like a history file that is not open: both clear the
    // buffers and fail, while a number past the end does neither.
    bool inRange = false, readFailed = !a || recNo <= 0;
    if (!readFailed) {
        try {
            // A whole record in the file lies within the count; a short one
            // is there when the rounded count says so.
            const qsizetype got = a->read(recNo, scratch_, ' ');
            inRange = got == LineRecord::kLength || (got > 0 && recNo <= a->count());
            if (inRange) lineBuffer.assign(scratch_);
        } catch (const FileError& e) {
            readFailed = true;
            qCWarning(lcStore) << "month history" << key.toByteArray() << ":" << e.what();
        }
    }
    if (readFailed) {
        step.ok = false;
        // All three buffers are cleared so that the previous record cannot pass for the one asked
        // for.
        lineBuffer = LineRecord();
        nominalAmountsBuffer = NominalAmountsRecord();
        weighResultsBuffer = WeighResultsRecord();
        return;
    }
    if (!inRange) return;  // above the count the buffers stay as they are
    // A side record missing from its file reads as zeros.
    nominalAmountsBuffer = NominalAmountsRecord();
    // The buffer is zeroed before the read, so a side file that is absent or fails leaves zeros
    // and not the amounts of the previous record.
    if (b) step([&] {
            b->read(recNo, scratch_, '\0');
            nominalAmountsBuffer = NominalAmountsRecord::decode(scratch_);
        });
    weighResultsBuffer = WeighResultsRecord();
    if (c) step([&] {
            c->read(recNo, scratch_, '\0');
            weighResultsBuffer = WeighResultsRecord::decode(scratch_);
        });
}

bool MonthHistory::readMonth(int16_t mode, int32_t& recNo, QByteArrayView key) {
    FileSteps step("month history", key);
    std::optional<MonthHistoryReader> a, b, c;
    openMonth(key, a, b, c, step);
    if (mode == kCount) countMonth(a, recNo, step);
    if (mode == kRead) readRecord(a, b, c, recNo, key, step);
    // The readers are closed before the deletion, since a platform such as Windows can refuse to
    // delete an open file.
    a.reset();
    b.reset();
    c.reset();
    if (mode == kDelete) {
        // The history and the weighing side file are removed; the nominal side file stays.
        const QString &aPath = monthPath(kHistory, key), &cPath = monthPath(kWeighSide, key);
        step([&] { removeFile(placeOf(aPath)); });
        step([&] { removeFile(placeOf(cPath)); });
        // The remembered places go too, so the next access maps these paths again.
        forget(aPath);
        forget(cPath);
    }
    return step.ok;
}

MonthHistoryPass MonthHistory::openPass(QByteArrayView monthKey) { return MonthHistoryPass(*this, monthKey); }

MonthHistoryPass::MonthHistoryPass(MonthHistory& history, QByteArrayView key)
    : history_(history), key_(key.toByteArray()), keyOk_(MonthHistory::isMonthKey(key)) {
    if (!keyOk_) {
        qCWarning(lcStore) << "month history: bad month key" << key_;
        return;
    }
    FileSteps step("month history", key_);
    history_.openMonth(key_, a_, b_, c_, step);
    // Kept because each count and read starts a new FileSteps, which knows nothing of the failed
    // open.
    opened_ = step.ok;
    // A walk reads record after record: a block of them per system call.
    for (auto* f : {&a_, &b_, &c_})
        if (*f) (*f)->readAhead(kPassBlock);
}

void MonthHistoryPass::count(int32_t& recNo) const {
    if (!keyOk_) {
        recNo = MonthHistory::kErrorValue;
        return;
    }
    FileSteps step("month history", key_);
    // A side file that did not open makes even the count report an error, just as readMonth does.
    step.ok = opened_;
    history_.countMonth(a_, recNo, step);
    if (!step.ok) recNo = MonthHistory::kErrorValue;
}

void MonthHistoryPass::read(int32_t& recNo) {
    if (!keyOk_) {
        recNo = MonthHistory::kErrorValue;
        return;
    }
    FileSteps step("month history", key_);
    step.ok = opened_;  // a file that failed to open fails every read, as it would each call
    history_.readRecord(a_, b_, c_, recNo, key_, step);
    // recNo can report an error although lineBuffer holds the record: a missing side file fails
    // the step, but the history line is still read.
    if (!step.ok) recNo = MonthHistory::kErrorValue;
}

// Overwrites the line's date and time fields with zero-padded text, so March becomes "03", and
// sets the end mark of the record.
void MonthHistory::stamp(LineRecord& line, const DateParts& at) {
    line.year = formatPicture(double(at.year), "0000");
    line.month = formatPicture(double(at.month), "00");
    line.day = formatPicture(double(at.day), "00");
    line.hour = formatPicture(double(at.hour), "00");
    line.minute = formatPicture(double(at.minute), "00");
    line.setEndOfRecord();
}

bool MonthHistory::appendToMonth(int32_t& recNo, QByteArrayView key) {
    const QString &aPath = monthPath(kHistory, key), &bPath = monthPath(kNominalSide, key),
                  &cPath = monthPath(kWeighSide, key);
    std::optional<RecordFile> a, b, c;
    int64_t count = -1;
    bool aNew = false, bNew = false, cNew = false;
    try {
        a.emplace(placeOf(aPath), LineRecord::kLength);
        count = a->count();
        // Noted before anything is written, because closeWritten needs to know whether the file
        // started out empty.
        aNew = a->byteSize() == 0;
    } catch (const FileError& e) {
        // Without the history's count there is no safe record number: a side
        // record written now could overwrite another recipe's.
        qCWarning(lcStore) << "month history" << key.toByteArray() << ": nothing written:" << e.what();
        return false;
    }
    FileSteps step("month history", key);
    step([&] {
        b.emplace(placeOf(bPath), NominalAmountsRecord::kLength);
        bNew = b->byteSize() == 0;
    });
    step([&] {
        c.emplace(placeOf(cPath), WeighResultsRecord::kLength);
        cNew = c->byteSize() == 0;
    });

    // 0 asks for a new record: with 41 in the history it becomes 42, and on success the caller
    // finds that number in recNo. A positive number is used as given, replacing that record or
    // extending the file.
    if (recNo == 0) recNo = int32_t(count + 1);
    if (recNo < 0) return false;
    // Stamped at the moment of writing, so whatever time the caller left in lineBuffer is lost,
    // also when an old record is rewritten.
    stamp(lineBuffer, clock_.parts());
    // Side records first: the history file's length is what says a record exists.
    step([&] {
        // Throwing inside the step turns a file that is not open into a failure of this step
        // alone, and the steps after it still run.
        if (!b) throw FileError(QStringLiteral("%1 is not open").arg(bPath));
        // The '\0' is the same filler that readRecord uses for the side files, where missing data
        // counts as zeros.
        b->write(recNo, nominalAmountsBuffer.encode(), '\0');
        closeWritten(*b, bNew);
    });
    step([&] {
        if (!c) throw FileError(QStringLiteral("%1 is not open").arg(cPath));
        c->write(recNo, weighResultsBuffer.encode(), '\0');
        closeWritten(*c, cNew);
    });
    step([&] {
        // The history line is written even when a side step failed. recNo then comes back as the
        // error value although the record exists, so a retry with 0 would add a second one.
        putLine(*a, recNo, lineBuffer.encode());
        closeWritten(*a, aNew);
    });
    return step.ok;
}

}  // namespace qv
