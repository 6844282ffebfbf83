#pragma once

#include "reports/BottleChoiceCache.h"
#include "reports/ScanRunner.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

class DataRoot;
class MonthHistory;
class MonthHistoryReader;
class MonthHistoryPass;
struct LineRecord;

// The most hits a search shows.
constexpr int kSearchHits = 40;

// Record reads of a scan, each as the accessor's mode 1 gives it, with the
// month's files opened once per slice: read() opens them, pause() (the end
// of a slice) closes them.
class MonthWalk {
public:
    MonthWalk(MonthHistory& history, QByteArray monthKey);
    ~MonthWalk();
    // Record r into the history's buffers; false when the read failed.
    bool read(int32_t r);
    void pause();
    MonthHistory& history() const { return history_; }
    const QByteArray& monthKey() const { return monthKey_; }

private:
    MonthHistory& history_;
    QByteArray monthKey_;
    std::unique_ptr<MonthHistoryPass> pass_;
};

// Records of a month whose trimmed recipe code begins with the key (exact,
// case included), newest first, at most 40. Reads the month history file
// itself, one record at a time; a missing file or an empty month finds nothing.
class CodeSearch final : public HistoryScan {
public:
    CodeSearch(const DataRoot& root, QByteArray monthKey, QByteArray key, int32_t count);
    ~CodeSearch() override;
    bool step() override;
    void pause() override;
    const std::vector<int32_t>& hits() const { return hits_; }

private:
    const DataRoot& root_;
    QByteArray monthKey_, key_;
    int32_t next_;
    std::vector<int32_t> hits_;
    std::unique_ptr<MonthHistoryReader> file_;
    QByteArray bytes_;
};

// Records of a month whose trimmed technician equals the name (exact) and
// whose day is the day (0 = every day), newest first, at most 40.
class TechnicianSearch final : public HistoryScan {
public:
    TechnicianSearch(MonthHistory& history, QByteArray monthKey, QByteArray technician, int day);
    bool step() override;
    void pause() override { walk_.pause(); }
    const std::vector<int32_t>& hits() const { return hits_; }

private:
    MonthWalk walk_;
    QByteArray technician_;
    int day_;
    int32_t next_ = 0;
    std::vector<int32_t> hits_;
};

// Use of each bottle over a month: lines and grams of solution, for the
// dispensed and the nominal amounts, the bottle chosen for the nominal one.
struct BottleUse {
    int32_t count = 0;
    float realGrams = 0;
    float nominalGrams = 0;
    void add(float real, float nominal) {
        ++count;
        realGrams += real;
        nominalGrams += nominal;
    }
};

class BottleStatistics final : public HistoryScan {
public:
    static constexpr int kBottles = 180;
    BottleStatistics(MonthHistory& history, BottleChoiceCache choice, QByteArray monthKey);
    bool step() override;
    void pause() override { walk_.pause(); }
    int32_t progress() const override;
    int32_t recordCount() const { return count_; }

    // Row 0: lines for which no bottle was found; 1..180 the bottles.
    std::array<BottleUse, kBottles + 1> table{};
    // Lines whose bottle lies outside 0..180.
    BottleUse other;

private:
    MonthWalk walk_;
    BottleChoiceCache choice_;
    int32_t count_ = 0, next_ = 1;
};

// Records in which a line dispensed from the chosen bottle deviates from
// its nominal grams by at least the threshold in percent, newest first, one
// hit per record, at most 180.
struct DeviationHit {
    int32_t record = 0;
    float realGrams = 0;
    float nominalGrams = 0;
};

class DeviationCheck final : public HistoryScan {
public:
    static constexpr int kMaxHits = 180;
    DeviationCheck(MonthHistory& history, BottleChoiceCache choice, QByteArray monthKey, int16_t bottle,
                   double thresholdPercent);
    bool step() override;
    void pause() override { walk_.pause(); }
    int32_t progress() const override;
    int32_t recordCount() const { return count_; }
    const std::vector<DeviationHit>& hits() const { return hits_; }

private:
    MonthWalk walk_;
    BottleChoiceCache choice_;
    int16_t bottle_;
    double threshold_;
    int32_t count_ = 0, next_ = 0;
    std::vector<DeviationHit> hits_;
};

// Records per technician of a month, optionally of one day and one name, in
// the order each name first occurs from the newest record back; at most 20
// names, records of further names not counted.
class TechnicianCount final : public HistoryScan {
public:
    static constexpr int kNames = 20;
    TechnicianCount(MonthHistory& history, QByteArray monthKey, int day, QByteArray nameFilter);
    bool step() override;
    void pause() override { walk_.pause(); }
    int32_t recordCount() const { return count_; }

    std::vector<QByteArray> names;             // rows 1..n
    std::array<int32_t, kNames + 1> counts{};  // row 0: records without a technician

private:
    MonthWalk walk_;
    QByteArray nameFilter_;
    int day_;
    int32_t count_ = 0, next_ = 0;
};

// Record count of a month through the accessor; 0 when it cannot be counted.
int32_t monthRecordCount(MonthHistory& history, const QByteArray& monthKey);
// Reads record r into the accessor's buffers; false when the read failed
// (the buffers are then blank).
bool readMonthRecord(MonthHistory& history, const QByteArray& monthKey, int32_t r);
// Fabric weight and bath of a record as numbers; garbage reads as 0.
float recordNumber(const QByteArray& field);
// The day of the month a record holds, 0 when it holds none.
int recordDay(const LineRecord& line);

}  // namespace qv
