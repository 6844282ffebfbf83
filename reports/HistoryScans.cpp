/*
 * Goes through the records of one month for searches, bottle statistics and counts. Each step()
 * handles at most one record and returns whether more remain, so the work can be interrupted
 * between records. pause() closes the files, while position and results stay in the scan and the
 * next read opens the files again. CodeSearch reads the history file itself; the other scans go
 * through MonthWalk, which fills the buffers of the shared MonthHistory, so a step has to use a
 * record before anything else reads through that history.
 */
#include "reports/HistoryScans.h"

#include "platform/DataRoot.h"
#include "platform/Values.h"
#include "reports/AccuracyColour.h"
#include "store/MonthHistory.h"
#include "store/MonthHistoryReader.h"
#include "store/RecordBytes.h"

#include <cmath>

namespace qv {

int32_t monthRecordCount(MonthHistory& history, const QByteArray& monthKey) {
    int32_t n = 0;
    // The accessor answers through n, where a negative value reports a failure.
    history.accessMonthHistory(MonthHistory::kCount, n, monthKey);
    return n < 0 ? 0 : n;
}

bool readMonthRecord(MonthHistory& history, const QByteArray& monthKey, int32_t r) {
    // The accessor gets a copy of the number and changes it on failure, so an unchanged number
    // means the record was read.
    int32_t rec = r;
    history.accessMonthHistory(MonthHistory::kRead, rec, monthKey);
    return rec == r;
}

MonthWalk::MonthWalk(MonthHistory& history, QByteArray monthKey)
    : history_(history), monthKey_(std::move(monthKey)) {}

MonthWalk::~MonthWalk() = default;

bool MonthWalk::read(int32_t r) {
    // Opened on the first read and again on the first one after pause(), so callers need no
    // separate opening step.
    if (!pass_) pass_ = std::make_unique<MonthHistoryPass>(history_.openPass(monthKey_));
    int32_t rec = r;
    pass_->read(rec);
    return rec == r;
}

void MonthWalk::pause() { pass_.reset(); }

// The test for finite values comes after the conversion, since a large double may become infinite
// only as a float.
float recordNumber(const QByteArray& field) { return finiteOrZero(float(leadingValue(field))); }

int recordDay(const LineRecord& line) {
    const double d = leadingValue(line.day);
    // Only whole days count: 12 gives 12, while 12.5, 0 and 32 give 0. A search for a given day
    // therefore never matches a record without a valid one.
    return d >= 1 && d <= 31 && d == std::floor(d) ? int(d) : 0;
}

namespace {

// One dispensed line of a record, as the evaluations read it.
struct DispensedLine {
    // Refers into the history's lineBuffer, so it holds only during the call and not past the next
    // read.
    const QByteArray& code;
    double amount;  // dispensed
    float nominal;
    float weight, bath;  // of the record
};

// Runs f on every line with an amount of record r; a record that cannot be
// read has none.
template <class F>
void forEachDispensedLine(MonthWalk& walk, int32_t r, F f) {
    if (!walk.read(r)) return;
    const MonthHistory& history = walk.history();
    const LineRecord& line = history.lineBuffer;
    const float weight = recordNumber(line.fabricWeight), bath = recordNumber(line.totalBath);
    for (int i = 0; i < LineRecord::kLines; ++i) {
        const double a = lineAmount(line, i);
        if (!(a > 0)) continue;
        // f returns false to leave the rest of the record out. A line whose nominal amount is 0
        // still reaches f, which has to cope with it.
        if (!f(DispensedLine{line.ingredientCodes[size_t(i)], a,
                             finiteOrZero(history.nominalAmountsBuffer.amounts[size_t(i)]), weight, bath}))
            return;
    }
}

}  // namespace

// ---- code search ---------------------------------------------------------

CodeSearch::CodeSearch(const DataRoot& root, QByteArray monthKey, QByteArray key, int32_t count)
    : root_(root), monthKey_(std::move(monthKey)), key_(std::move(key)), next_(count) {}

CodeSearch::~CodeSearch() = default;

bool CodeSearch::step() {
    if (next_ < 1 || int(hits_.size()) >= kSearchHits || !MonthHistory::isMonthKey(monthKey_)) return false;
    if (!file_) {
        auto opened = MonthHistoryReader::openExisting(root_.map(MonthHistory::historyPath(monthKey_)), LineRecord::kLength);
        // Ends the scan with the hits found so far, which is none when the file does not exist.
        if (!opened) return false;
        file_ = std::make_unique<MonthHistoryReader>(std::move(*opened));
        file_->readAhead(64);  // newest first, record after record
    }
    // Moved on before the read, so a record that cannot be read is passed over and not tried
    // again.
    const int32_t r = next_--;
    if (file_->read(r, bytes_, ' ') > 0) {
        // The first 30 bytes of a record hold its code. An empty key matches every record that can
        // be read.
        const QByteArray code = bytes::trimBlanks(QByteArrayView(bytes_).first(30));
        if (code.startsWith(key_)) hits_.push_back(r);
    }
    return next_ >= 1 && int(hits_.size()) < kSearchHits;
}

void CodeSearch::pause() { file_.reset(); }

// ---- technician search ---------------------------------------------------

TechnicianSearch::TechnicianSearch(MonthHistory& history, QByteArray monthKey, QByteArray technician, int day)
    : walk_(history, std::move(monthKey)), technician_(std::move(technician)), day_(day) {
    // Asks walk_ for the key because the parameter has already been moved into it. The count is
    // taken once, so records added during the search are not visited.
    next_ = monthRecordCount(history, walk_.monthKey());
}

bool TechnicianSearch::step() {
    if (next_ < 1 || int(hits_.size()) >= kSearchHits) return false;
    const int32_t r = next_--;
    if (walk_.read(r)) {
        const LineRecord& line = walk_.history().lineBuffer;
        // Only the record's name is trimmed here, so the name searched for must come without
        // surrounding blanks. An empty one finds the records without a technician.
        if (bytes::trimBlanks(line.technician) == technician_ && (day_ == 0 || recordDay(line) == day_))
            hits_.push_back(r);
    }
    return next_ >= 1 && int(hits_.size()) < kSearchHits;
}

// ---- bottle statistics ---------------------------------------------------

BottleStatistics::BottleStatistics(MonthHistory& history, BottleChoiceCache choice, QByteArray monthKey)
    : walk_(history, std::move(monthKey)), choice_(std::move(choice)) {
    count_ = monthRecordCount(history, walk_.monthKey());
}

int32_t BottleStatistics::progress() const { return count_ - next_; }

bool BottleStatistics::step() {
    if (next_ > count_) return false;
    forEachDispensedLine(walk_, next_++, [&](const DispensedLine& l) {
        const float real = finiteOrZero(choice_.choose(l.code, float(l.amount), l.weight, l.bath).grams);
        // The nominal amount alone selects the row. If the dispensed amount leads to bottle 5 and
        // the nominal one to bottle 7, both grams are added to row 7 and the line counts once.
        const BottleChoice nominal = choice_.choose(l.code, l.nominal, l.weight, l.bath);
        const float nominalGrams = finiteOrZero(nominal.grams);
        // The bottle number comes from the ingredient database, which allows
        // numbers the table has no row for.
        if (nominal.bottle >= 0 && nominal.bottle <= kBottles)
            table[size_t(nominal.bottle)].add(real, nominalGrams);
        else
            other.add(real, nominalGrams);
        return true;
    });
    return next_ <= count_;
}

// ---- deviation check -----------------------------------------------------

DeviationCheck::DeviationCheck(MonthHistory& history, BottleChoiceCache choice, QByteArray monthKey, int16_t bottle,
                               double thresholdPercent)
    : walk_(history, std::move(monthKey)), choice_(std::move(choice)), bottle_(bottle), threshold_(thresholdPercent) {
    count_ = monthRecordCount(history, walk_.monthKey());
    next_ = count_;
}

// With 100 records this runs from 0 before the first step to 100 after the last.
int32_t DeviationCheck::progress() const { return count_ - next_; }

bool DeviationCheck::step() {
    if (next_ < 1 || int(hits_.size()) >= kMaxHits) return false;
    const int32_t r = next_--;
    forEachDispensedLine(walk_, r, [&](const DispensedLine& l) {
        const BottleChoice real = choice_.choose(l.code, float(l.amount), l.weight, l.bath);
        // Here the bottle for the dispensed amount decides, unlike in the statistics, which go by
        // the nominal one.
        if (real.bottle != bottle_) return true;
        const float g2 = finiteOrZero(choice_.choose(l.code, l.nominal, l.weight, l.bath).grams);
        // Without nominal grams there is nothing to divide by, so the line cannot be a hit.
        if (!(g2 > 0)) return true;
        const float g1 = finiteOrZero(real.grams);
        // 10.6 g against a nominal 10 g is 6 percent, a hit at a threshold of 5; 9.4 g is one as
        // well. A deviation equal to the threshold counts.
        if (std::fabs((double(g1) - g2) / g2 * 100.0) < threshold_) return true;
        hits_.push_back({r, g1, g2});
        return false;  // one hit per record
    });
    return next_ >= 1 && int(hits_.size()) < kMaxHits;
}

// ---- technician count ----------------------------------------------------

TechnicianCount::TechnicianCount(MonthHistory& history, QByteArray monthKey, int day, QByteArray nameFilter)
    : walk_(history, std::move(monthKey)), nameFilter_(std::move(nameFilter)), day_(day) {
    count_ = monthRecordCount(history, walk_.monthKey());
    next_ = count_;
}

bool TechnicianCount::step() {
    if (next_ < 1) return false;
    const int32_t r = next_--;
    if (walk_.read(r)) {
        const LineRecord& line = walk_.history().lineBuffer;
        const QByteArray name = bytes::trimBlanks(line.technician);
        const bool passes = (day_ == 0 || recordDay(line) == day_) && (nameFilter_.isEmpty() || name == nameFilter_);
        if (passes) {
            if (name.isEmpty()) {
                // Reached only without a name filter, since a blank name never equals a filter
                // that is set.
                ++counts[0];
            } else {
                const auto at = std::find(names.begin(), names.end(), name);
                if (at != names.end())
                    ++counts[size_t(at - names.begin()) + 1];
                else if (int(names.size()) < kNames) {
                    // Once 20 names are held, a new one is dropped, while those already listed go
                    // on being counted.
                    names.push_back(name);
                    // names[k] belongs to counts[k + 1], as row 0 is taken. After the push the
                    // size is the row itself: the third name gets counts[3].
                    counts[names.size()] = 1;
                }
            }
        }
    }
    return next_ >= 1;
}

}  // namespace qv
