#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace qv {

class MonthHistory;
class Printer;
class TextCodec;
struct LineRecord;

// One side of a report block: a record of a month (0 = the side is empty).
struct ReportSide {
    int32_t record = 0;
    QByteArray monthKey;
};
using ReportPair = std::array<ReportSide, 2>;

// The pairs the report prints. With batchRecords[0] >= 1 the batch, in
// pairs, up to the first pair of two empty entries. Otherwise the range
// first..last of the month of year and month: last settled to first..first+47
// within the month, and first returned past the pairs taken; first is -999
// when the range holds no record of the month (below 1, beyond the count, a
// bad month), and nothing is to be printed.
std::vector<ReportPair> historyReportPairs(MonthHistory& history, int32_t& first, int32_t& last, int32_t year,
                                           int16_t month, const std::vector<int32_t>& batchRecords,
                                           const std::vector<QByteArray>& batchMonthKeys);

// The lines of one block, 78 characters each: the left record from column
// 1, the right one from column 39. Line 0 the code, then every ingredient
// line with a code and an amount, then the date on the next line. A block is
// short (lines 0..7) when both sides end by line 7, else long (lines 0..15);
// a side with 15 ingredient lines has its date on line 16, one line more.
std::vector<QByteArray> reportBlock(const LineRecord* left, const LineRecord* right);

// The report's font: fixed pitch, as its columns are characters.
constexpr const char* kReportFont = "DejaVu Sans Mono";

// Prints the pairs, a block never split over two pages, and ends the
// document. Record text is decoded with `text`, the records' code page,
// field by field, and each field stands at its column, so a code in a
// multi-byte code page keeps the columns after it in place. A side whose
// record cannot be read prints its number and `unreadable`; those sides
// are returned ("record/month").
std::vector<QString> printHistoryReport(Printer& printer, MonthHistory& history, const std::vector<ReportPair>& pairs,
                                        double fontSize, const QString& unreadable, const TextCodec& text);

}  // namespace qv
