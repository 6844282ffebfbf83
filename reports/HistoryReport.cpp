/*
 * Turns month records into a two-column report on paper. historyReportPairs decides which records
 * stand side by side, taking them from a batch list or from a range of one month.
 * printHistoryReport then reads the two sides of each pair, lets blockOf arrange them as lines of
 * text and prints the block field by field. The arranging is done on bytes in the records' own
 * code page; decoding comes last, when each field is already tied to its column.
 */
#include "reports/HistoryReport.h"

#include "platform/TextCodec.h"
#include "platform/Values.h"
#include "platform/printing/Printer.h"
#include "reports/AccuracyColour.h"
#include "reports/HistoryScans.h"
#include "store/LineRecord.h"
#include "store/MonthHistory.h"
#include "store/RecordBytes.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace qv {

namespace {

constexpr int kLineWidth = 78;
constexpr int kRightColumn = 39;
constexpr int32_t kMostRecords = 48;
constexpr int kBatchEntries = 24;
// Where the printable area of a sheet begins, in twips from its edges.
constexpr double kMargin = 360;

// The lines of a block and, per line, the columns where a field was written.
struct Block {
    std::vector<QByteArray> lines;
    std::vector<std::set<int>> starts;

    // Writes text into line n from 1-based column c, over what stands there.
    void put(size_t n, int c, const QByteArray& text) {
        if (lines.size() <= n) lines.resize(n + 1, QByteArray(kLineWidth, ' ')), starts.resize(n + 1);
        for (qsizetype i = 0; i < text.size() && c - 1 + i < kLineWidth; ++i) lines[n][c - 1 + i] = text[i];
        // An empty text leaves no start, so the field before it runs on to the next column that
        // was really written.
        if (!text.isEmpty()) starts[n].insert(c);
    }
};

// Fills one side from column c; returns its height, the last line used.
int fillSide(Block& b, const LineRecord& r, int c) {
    b.put(0, c, bytes::trimBlanks(r.code));
    size_t used = 0;
    for (int j = 0; j < LineRecord::kLines; ++j) {
        const QByteArray code = bytes::trimBlanks(r.ingredientCodes[size_t(j)]);
        const double amount = lineAmount(r, j);
        // Skipped lines leave no gap, as used counts only the lines written. The negated test
        // drops an amount that is not a number along with zero and negative ones.
        if (code.isEmpty() || !(amount > 0)) continue;
        ++used;
        b.put(used, c, code);
        // The amount is written after the code, so a code longer than 12 bytes loses its tail to
        // it. For the right side, with c = 39, the amount begins at column 51 and the kind at 61.
        b.put(used, c + 12, formatPicture(amount, "0.0000"));
        b.put(used, c + 22, bytes::trimBlanks(r.kinds.mid(j, 1)));
    }
    // Fifteen lines leave no line of the block for the date: it takes one more.
    b.put(used + 1, c, r.year + "-" + r.month + "-" + r.day + "  " + r.hour + ":" + r.minute);
    return int(used) + 1;
}

Block blockOf(const LineRecord* left, const LineRecord* right) {
    Block b;
    b.lines.assign(16, QByteArray(kLineWidth, ' '));
    b.starts.resize(16);
    const int leftHeight = left ? fillSide(b, *left, 1) : 0;
    const int rightHeight = right ? fillSide(b, *right, kRightColumn) : 0;
    if (leftHeight <= 7 && rightHeight <= 7) b.lines.resize(8), b.starts.resize(8);
    return b;
}

}  // namespace

std::vector<ReportPair> historyReportPairs(MonthHistory& history, int32_t& first, int32_t& last, int32_t year,
                                           int16_t month, const std::vector<int32_t>& batch,
                                           const std::vector<QByteArray>& keys) {
    std::vector<ReportPair> pairs;
    // An index past the end of either list reads as an empty side, so the lists may be short or of
    // different lengths.
    auto entry = [&](int i) {
        const size_t k = size_t(i);
        return ReportSide{k < batch.size() ? batch[k] : 0, k < keys.size() ? keys[k] : QByteArray()};
    };
    // Element 0 only switches the batch on. The entries start at 1 and are taken as (1, 2), (3, 4)
    // up to (23, 24), which makes at most 12 pairs.
    if (!batch.empty() && batch[0] >= 1) {
        for (int i = 1; i < kBatchEntries; i += 2) {
            const ReportPair pair{entry(i), entry(i + 1)};
            if (pair[0].record == 0 && pair[1].record == 0) break;
            pairs.push_back(pair);
        }
        return pairs;
    }
    const QByteArray key = month >= 1 && month <= 12 && year >= 0 ? MonthHistory::monthKeyOf(year, month) : QByteArray();
    const int32_t count = MonthHistory::isMonthKey(key) ? monthRecordCount(history, key) : 0;
    if (first < 1 || first > count || count <= 0) {
        first = MonthHistory::kErrorValue;
        return pairs;
    }
    // An end before the start or beyond the month falls back to the single record first, not to
    // the month's last record.
    if (last < first || last > count) last = first;
    // With first = 10 and last = 100 in a month of 100 records, last becomes 57: 48 records in 24
    // pairs.
    if (last - first > kMostRecords - 1) last = first + kMostRecords - 1;
    // A range of 5 to 7 gives the pairs (5, 6) and (7, empty) and leaves first at 9.
    for (; first <= last; first += 2)
        pairs.push_back({ReportSide{first, key}, ReportSide{first + 1 <= last ? first + 1 : 0, key}});
    return pairs;
}

std::vector<QByteArray> reportBlock(const LineRecord* left, const LineRecord* right) { return blockOf(left, right).lines; }

std::vector<QString> printHistoryReport(Printer& p, MonthHistory& history, const std::vector<ReportPair>& pairs,
                                        double fontSize, const QString& unreadable, const TextCodec& text) {
    // Written as a negated range so that a size that is not a number also falls back to 8.
    if (!(fontSize >= 5 && fontSize <= 24)) fontSize = 8;
    std::vector<QString> failed;
    p.setFontName(QString::fromLatin1(kReportFont));
    double y = kMargin;
    const double bottom = p.pageHeight() - kMargin;
    for (const ReportPair& pair : pairs) {
        // Copies, because both sides are read through the history's one lineBuffer and the second
        // read replaces the first record.
        std::array<LineRecord, 2> records;
        std::array<const LineRecord*, 2> sides{};
        for (size_t s = 0; s < 2; ++s) {
            const ReportSide& side = pair[s];
            if (side.record <= 0) continue;
            // A record beyond its month's end would print what the buffers held before.
            const bool readable = MonthHistory::isMonthKey(side.monthKey) &&
                                  side.record <= monthRecordCount(history, side.monthKey) &&
                                  readMonthRecord(history, side.monthKey, side.record);
            if (readable) {
                records[s] = history.lineBuffer;
            } else {
                records[s] = LineRecord();
                records[s].code = QByteArray::number(side.record) + " " + text.encode(unreadable);
                failed.push_back(QStringLiteral("%1/%2").arg(side.record).arg(QString::fromLatin1(side.monthKey)));
            }
            sides[s] = &records[s];
        }
        const Block block = blockOf(sides[0], sides[1]);
        const std::vector<QByteArray>& lines = block.lines;
        const bool shortBlock = lines.size() == 8;
        // The separator is measured in its own small font before the text size is set, since both
        // heights go into the page-break test.
        p.setFontSize(shortBlock ? 2 : 4);
        const double separatorHeight = p.textHeight();
        const QString separator(shortBlock ? 183 : 97, QLatin1Char('-'));
        p.setFontSize(fontSize);
        const double lineHeight = p.textHeight();
        // A block stays on one page; the report goes on to the next one.
        if (y > kMargin && y + separatorHeight + double(lines.size()) * lineHeight > bottom) {
            // At the top of a page the block is printed even if it is too tall, as a feed there
            // would only give an empty page.
            p.newPage();
            y = kMargin;
        }
        p.setFontSize(shortBlock ? 2 : 4);
        p.printAt(kMargin, y, separator);
        y += separatorHeight;
        p.setFontSize(fontSize);
        // The width of one column, averaged over a full line of digits. Column 39 thus stands 38
        // of these widths right of the margin.
        const double advance = p.textWidth(QString(kLineWidth, QLatin1Char('0'))) / kLineWidth;
        for (size_t n = 0; n < lines.size(); ++n) {
            // Each field from where it was written to where the next one was.
            const std::vector<int> starts(block.starts[n].begin(), block.starts[n].end());
            for (size_t f = 0; f < starts.size(); ++f) {
                // With starts 1, 13 and 23 the fields cover columns 1 to 12, 13 to 22 and 23 to
                // 78.
                const int from = starts[f], to = f + 1 < starts.size() ? starts[f + 1] : kLineWidth + 1;
                QByteArray bytes = lines[n].mid(from - 1, to - from);
                while (bytes.endsWith(' ')) bytes.chop(1);
                const QString field = text.decode(bytes);
                if (!field.isEmpty()) p.printAt(kMargin + (from - 1) * advance, y, field);
            }
            y += lineHeight;
        }
    }
    // The feed at the end, as far as the page goes.
    for (int n = 0; n < 20 && y + p.textHeight() <= bottom; ++n, y += p.textHeight()) p.printAt(kMargin, y, QStringLiteral("      "));
    p.endDoc();
    return failed;
}

}  // namespace qv
