/*
 * Shows numbered log records on a fixed grid of labels and pages through them. Opening,
 * activation, the paging buttons, a click on either first heading and a confirmed delete all end
 * in akk, which chooses the top record number and has showRecord fill one row at a time from the
 * log's shared anomalyBuffer. No page position is stored: the number shown in Label2[0] is the
 * position, so akk must read it before it writes new numbers. Log errors are caught here and
 * reported, and leave blank cells or the old page.
 */
#include "station/QV09H.h"

#include "platform/Clock.h"
#include "platform/TextCodec.h"
#include "platform/DataRoot.h"
#include "platform/Logging.h"
#include "platform/Values.h"
#include "platform/Yield.h"
#include "store/AnomalyLog.h"
#include "store/LogRotation.h"

#include <QFileInfo>
#include <cmath>
#include <exception>

namespace qv {

namespace {

constexpr int32_t kRowTop = 480;
constexpr int32_t kRowHeight = 240;
// Example: the first cell of a right-half row starts at 840 + 7560 = 8400.
constexpr int32_t kRightHalf = 7560;  // added to a left-half column
constexpr int32_t kButtonTop = 8280;
// Left of the record number, the seven cells and the stamp in the left half.
constexpr int32_t kNumberLeft = 240;
constexpr int32_t kCellLefts[QV09H::kCellsPerRow] = {840, 2040, 2640, 3240, 3720, 4440, 5160};
constexpr int32_t kCellWidths[QV09H::kCellsPerRow] = {1200, 480, 600, 420, 660, 660, 660};
constexpr int32_t kStampLeft = 6120;
const char* const kHeadings[QV09H::kCellsPerRow] = {"---", "Bottle", "D/A", "1-4", "g", "+-g", "+-%"};
// Matches kCellLefts except for the first heading, which starts at 240 so that it also covers the
// record number.
constexpr int32_t kHeadingLefts[QV09H::kCellsPerRow] = {240, 2040, 2640, 3240, 3720, 4440, 5160};
constexpr float kMarkedDeviation = 0.1f;  // g

// A value that is not finite gives an empty text, so damaged numbers in a record leave a blank
// cell.
QString shown(double v, const char* pattern) {
    return std::isfinite(v) ? QString::fromLatin1(formatPicture(v, pattern)) : QString();
}

// Byte ends of the record's fields, to tell which a truncated record holds.
constexpr int kCodeEnd = 12, kBottleEnd = 14, kKindEnd = 15, kBalanceEnd = 16, kTargetEnd = 21, kShotsEnd = 23,
              kGramsEnd = 27, kPercentEnd = 31, kStampEnd = 43, kStartEnd = 51, kReadingEnd = 55;

}  // namespace

QV09H::QV09H(WindowManager& windows, AnomalyLog& log, const DataRoot& root, const Clock& clock, Yielder& yielder,
             const TextCodec& recordText)
    : Form(windows, QStringLiteral("QV09H")), log_(log), root_(root), clock_(clock), yielder_(yielder), recordText_(recordText) {
    onLoad([this] { Form_Load(); });
    onActivate([this] { Form_Activate(); });
    Command1.onClick([this](int i) { Command1_Click(i); });
    Label1.onClick([this](int i) { Label1_Click(i); });
}

void QV09H::design() {
    setCaption(QStringLiteral("計量異常計錄"));
    setBackColor(0);
    setGeometry(left(), top(), 15120, 9000);
    auto cell = [](int32_t left, int32_t top, int32_t width) {
        return ControlSpec::at(left, top, width, kRowHeight).withFore(15).withBack(0).withFont(7.5);
    };
    // Indexes run on from the left half into the right one. Row 33 is the second row of the right
    // half: its top is 480 + 240 * 1 = 720, and its cell 2 is Label3[7 * 33 + 2] = Label3[233].
    for (int half = 0; half < 2; ++half) {
        const int32_t dx = half * kRightHalf;
        for (int k = 0; k < kCellsPerRow; ++k)
            Label1.create(half * kCellsPerRow + k, cell(kHeadingLefts[k] + dx, 180, kCellWidths[k])
                                                       .withCaption(QString::fromLatin1(kHeadings[k]))
                                                       .withFore(14)
                                                       .aligned(k == 0 || k == 2 ? Alignment::Left : Alignment::Right));
        for (int r = half * kHalf; r < (half + 1) * kHalf; ++r) {
            const int32_t top = kRowTop + kRowHeight * (r % kHalf);
            Label2.create(r, cell(kNumberLeft + dx, top, 540).withFore(7).aligned(Alignment::Right));
            for (int k = 0; k < kCellsPerRow; ++k)
                Label3.create(kCellsPerRow * r + k, cell(kCellLefts[k] + dx, top, kCellWidths[k])
                                                        .aligned(k == 0 || k == 2 ? Alignment::Left : Alignment::Right));
            Label8.create(r, cell(kStampLeft + dx, top, 1320).withFore(7));
        }
    }
    // Indexes 0 to 13 are the two sets of headings; 14 holds the record count that Form_Load
    // writes.
    Label1.create(14, cell(6360, 8400, 900).withFore(11));
    auto button = [](int32_t left, const char* caption) {
        return ControlSpec::at(left, kButtonTop, 1020, 420).withCaption(QString::fromLatin1(caption));
    };
    Command1.create(kEnd, button(13800, "END"));
    Command1.create(kOlder, button(7920, "+"));
    Command1.create(kNewer, button(9000, "-"));
    Command1.create(kNewest, button(5160, "0"));
    Command1.create(kDelete, button(240, "Del"));
}

QString QV09H::logPath() const { return root_.map(AnomalyLog::systemPath(clock_.parts().year)); }

// Request 0 hands the count back through the second argument. Exceptions pass through, so callers
// need their own try block.
int32_t QV09H::recordCount() {
    int32_t count = 0;
    log_.accessAnomalyLog(0, count);
    return count;
}

// A failed count is only logged. The form still opens, and akk then makes its own attempt to read
// the log.
void QV09H::Form_Load() {
    move((screenWidth() - width()) / 2, (screenHeight() - height()) / 2);
    try {
        Label1[14].setCaption(shown(recordCount(), "####0"));
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "QV09H: anomaly log not counted:" << e.what();
    }
    akk(kNewestPage);
}

void QV09H::Form_Activate() {
    akk(kNewestPage);
    yielder_.yieldNow();
}

void QV09H::Command1_Click(int index) {
    switch (index) {
    case kEnd: unload(); break;
    case kOlder: akk(kOlderPage); break;
    case kNewer: akk(kNewerPage); break;
    case kNewest: akk(kNewestPage); break;
    case kDelete: deleteLog(); break;
    default: break;
    }
}

// Index 0 and index 7 are the first headings of the two halves; the other labels of the array do
// nothing. The view flips between deviation and readings and returns to the newest records.
void QV09H::Label1_Click(int index) {
    if (index != 0 && index != kCellsPerRow) return;
    anomalyViewReadings = anomalyViewReadings == 0 ? 1 : 0;
    akk(kNewestPage);
}

void QV09H::deleteLog() {
    const int year = clock_.parts().year;
    const QString path = logPath();
    const QString question =
        QStringLiteral("Delete the anomaly log of %1? It is kept as %2.").arg(year).arg(QFileInfo(rotatedLogPath(path)).fileName());
    if (alert(question, AlertButtons::YesNo, caption()) != AlertAnswer::Yes) return;
    try {
        // The log moves aside as its one kept copy; the next anomaly starts it anew.
        rotateBeforeAppend(path, AnomalyRecord::kLength, 0);
        qCInfo(lcStation) << "QV09H: anomaly log of" << year << "kept as" << rotatedLogPath(path) << "and emptied";
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "QV09H: anomaly log not deleted:" << e.what();
        alert(QStringLiteral("The anomaly log could not be deleted: %1").arg(QString::fromLocal8Bit(e.what())));
        // After a failure the page stays as it was, since akk has not cleared it yet.
        return;
    }
    akk(kNewestPage);
}

// Record n goes to row 0 and n - i to row i, so numbers fall down the page. When the log is empty
// or cannot be read, the cells stay blank.
void QV09H::akk(int16_t request) {
    // The numbers in Label2 are left alone on purpose: clearing them here would lose the position
    // that older and newer paging start from.
    Label3.forEach([](Label& l) { l.setCaption(QString()); });
    Label8.forEach([](Label& l) { l.setCaption(QString()); });
    int32_t count = 0;
    int64_t logBytes = 0;
    try {
        count = recordCount();
        logBytes = QFileInfo(logPath()).size();
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "QV09H: anomaly log not read:" << e.what();
        return;
    }
    if (count <= 0) return;

    // A blank or unreadable number counts as 0.
    const int32_t first = toInt32Or(leadingValue(Label2[0].caption().toLatin1()), 0);
    int64_t n = count;
    // Example with 200 records: from 200 the older page starts at 136. From 50 the result would be
    // -14, so it becomes 64 and the last page is full, 64 down to 1. With only 40 records the
    // count caps it at 40.
    if (request == kOlderPage) {
        n = int64_t(first) - kRows;
        if (n < 1) n = kRows;
        n = std::min<int64_t>(n, count);
    } else if (request == kNewerPage) {
        // Capped at the count: with 200 records, 136 leads to 200, and 180 leads to 200 instead of
        // 244.
        n = std::min<int64_t>(int64_t(first) + kRows, count);
    }
    for (int i = 0; i < kRows; ++i) {
        const int64_t recNo = n - i;
        if (recNo < 1) continue;  // its cells are empty; the number stays
        Label2[i].setCaption(shown(double(recNo), "####0"));
        showRecord(i, int32_t(recNo), logBytes);
    }
    yielder_.yieldNow();
}

// Fills one row from one record. The bytes held are the file size less all earlier records: for
// record 3, the size minus two record lengths. With 20 bytes held, the code, bottle, kind and
// balance appear, but the target, which ends at 21, and everything after it stay blank.
void QV09H::showRecord(int row, int32_t recNo, int64_t logBytes) {
    try {
        // The log call takes its number by reference, so it gets a copy.
        int32_t r = recNo;
        log_.accessAnomalyLog(1, r);
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "QV09H: anomaly record" << recNo << "not read:" << e.what();
        return;  // a blank row
    }
    const AnomalyRecord& a = log_.anomalyBuffer;
    // A record cut short shows only the fields it holds.
    const int64_t held = logBytes - int64_t(recNo - 1) * AnomalyRecord::kLength;
    auto holds = [&](int end) { return held >= end; };
    auto cell = [&](int k) -> Label& { return Label3[kCellsPerRow * row + k]; };

    if (holds(kCodeEnd)) cell(0).setCaption(recordText_.decode(a.ingredientCode.trimmed()));
    if (holds(kBottleEnd)) cell(1).setCaption(shown(a.bottle, "##0"));
    // Kind and shots share a cell, for example "A-3". Shots lie behind the kind in the record, so
    // holding them implies the kind is there too; a record that ends between them shows the kind
    // alone.
    if (holds(kShotsEnd)) cell(2).setCaption(QString::fromLatin1(a.kind.trimmed()) + QStringLiteral("-") + shown(a.shots, "#0"));
    else if (holds(kKindEnd)) cell(2).setCaption(QString::fromLatin1(a.kind.trimmed()));
    if (holds(kBalanceEnd)) cell(3).setCaption(shown(leadingValue(a.balance), "0"));
    if (holds(kTargetEnd)) cell(4).setCaption(shown(a.target, "##0.00"));
    if (holds(kGramsEnd)) {
        cell(5).setCaption(shown(a.deviationGrams, "##0.00"));
        // Both colours are set each time because the label is reused from page to page. The sign
        // is ignored: -0.15 g is marked just like 0.15 g.
        cell(5).setForeColor(std::fabs(a.deviationGrams) > kMarkedDeviation ? 12 : 15);
    }
    // The last cell and the stamp label change meaning together. The percentage is shown without
    // its sign; the sign can still be read from the grams beside it.
    if (anomalyViewReadings == 0) {
        if (holds(kPercentEnd)) cell(6).setCaption(shown(std::fabs(a.deviationPercent), "##0.0"));
        if (holds(kStampEnd)) Label8[row].setCaption(QString::fromLatin1(a.stamp));
    } else {
        if (holds(kReadingEnd)) cell(6).setCaption(shown(a.balanceReading, "##0.00"));
        if (holds(kStartEnd)) Label8[row].setCaption(shown(a.startReading, "##0.00"));
    }
}

}  // namespace qv
