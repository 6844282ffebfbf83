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
#include <iterator>

namespace qv {

namespace {

constexpr int kLineWidth = 78;
constexpr int kRightColumn = 39;
constexpr int32_t kMostRecords = 48;
constexpr int kBatchEntries = 24;
// Where the fields of a block line begin: code, amount and kind of each side.
constexpr int kFieldColumns[] = {1, 13, 23, kRightColumn, kRightColumn + 12, kRightColumn + 22};
// Where the printable area of a sheet begins, in twips from its edges.
constexpr double kMargin = 360;

// Writes text into the line from 1-based column c, over what stands there.
void put(QByteArray& line, int c, const QByteArray& text) {
    for (qsizetype i = 0; i < text.size() && c - 1 + i < kLineWidth; ++i) line[c - 1 + i] = text[i];
}

// Fills one side from column c; returns its height, the last line used.
int fillSide(std::vector<QByteArray>& lines, const LineRecord& r, int c) {
    put(lines[0], c, bytes::trimBlanks(r.code));
    int used = 0;
    for (int j = 0; j < LineRecord::kLines; ++j) {
        const QByteArray code = bytes::trimBlanks(r.ingredientCodes[size_t(j)]);
        const double amount = lineAmount(r, j);
        if (code.isEmpty() || !(amount > 0)) continue;
        QByteArray& line = lines[size_t(++used)];
        put(line, c, code);
        put(line, c + 12, formatPicture(amount, "0.0000"));
        put(line, c + 22, bytes::trimBlanks(r.kinds.mid(j, 1)));
    }
    // Fifteen lines leave no line of the block for the date: it takes one more.
    if (lines.size() < size_t(used + 2)) lines.resize(size_t(used + 2), QByteArray(kLineWidth, ' '));
    put(lines[size_t(used + 1)], c, r.year + "-" + r.month + "-" + r.day + "  " + r.hour + ":" + r.minute);
    return used + 1;
}

}  // namespace

std::vector<ReportPair> historyReportPairs(MonthHistory& history, int32_t& first, int32_t& last, int32_t year,
                                           int16_t month, const std::vector<int32_t>& batch,
                                           const std::vector<QByteArray>& keys) {
    std::vector<ReportPair> pairs;
    auto entry = [&](int i) {
        const size_t k = size_t(i);
        return ReportSide{k < batch.size() ? batch[k] : 0, k < keys.size() ? keys[k] : QByteArray()};
    };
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
    if (last < first || last > count) last = first;
    if (last - first > kMostRecords - 1) last = first + kMostRecords - 1;
    for (; first <= last; first += 2)
        pairs.push_back({ReportSide{first, key}, ReportSide{first + 1 <= last ? first + 1 : 0, key}});
    return pairs;
}

std::vector<QByteArray> reportBlock(const LineRecord* left, const LineRecord* right) {
    std::vector<QByteArray> lines(16, QByteArray(kLineWidth, ' '));
    const int leftHeight = left ? fillSide(lines, *left, 1) : 0;
    const int rightHeight = right ? fillSide(lines, *right, kRightColumn) : 0;
    if (leftHeight <= 7 && rightHeight <= 7) lines.resize(8);
    return lines;
}

std::vector<QString> printHistoryReport(Printer& p, MonthHistory& history, const std::vector<ReportPair>& pairs,
                                        double fontSize, const QString& unreadable, const TextCodec& text) {
    if (!(fontSize >= 5 && fontSize <= 24)) fontSize = 8;
    std::vector<QString> failed;
    p.setFontName(QString::fromLatin1(kReportFont));
    double y = kMargin;
    const double bottom = p.pageHeight() - kMargin;
    for (const ReportPair& pair : pairs) {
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
        const std::vector<QByteArray> lines = reportBlock(sides[0], sides[1]);
        const bool shortBlock = lines.size() == 8;
        p.setFontSize(shortBlock ? 2 : 4);
        const double separatorHeight = p.textHeight();
        const QString separator(shortBlock ? 183 : 97, QLatin1Char('-'));
        p.setFontSize(fontSize);
        const double lineHeight = p.textHeight();
        // A block stays on one page; the report goes on to the next one.
        if (y > kMargin && y + separatorHeight + double(lines.size()) * lineHeight > bottom) {
            p.newPage();
            y = kMargin;
        }
        p.setFontSize(shortBlock ? 2 : 4);
        p.printAt(kMargin, y, separator);
        y += separatorHeight;
        p.setFontSize(fontSize);
        const double advance = p.textWidth(QString(kLineWidth, QLatin1Char('0'))) / kLineWidth;
        for (const QByteArray& line : lines) {
            for (size_t f = 0; f < std::size(kFieldColumns); ++f) {
                const int from = kFieldColumns[f], to = f + 1 < std::size(kFieldColumns) ? kFieldColumns[f + 1] : kLineWidth + 1;
                QByteArray bytes = line.mid(from - 1, to - from);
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
