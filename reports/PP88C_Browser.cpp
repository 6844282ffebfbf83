/*
 * Shows a month's recipe records, collects record numbers for printing and prints a batch of
 * labels on a timer. A year pick leads to a month pick, which sets browseMonthKey and fills the
 * list; a list click then reads one record into the buffers of lines_, copies it to the cells and
 * draws the preview from those same buffers. A batch starts in lprint1, advances one record per
 * tick of Timer1 and ends in endBatch. Browsing and printing share lines_ and preview, so each
 * reads its record immediately before drawing it.
 */
#include "reports/PP88C.h"

#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/Values.h"
#include "reports/AccuracyColour.h"
#include "reports/PrintLayout.h"
#include "store/MachineTables.h"
#include "store/Store.h"

#include <QStringList>
#include <cmath>
#include <exception>

namespace qv {

// ---- year, month, list -----------------------------------------------------

int32_t PP88C::monthCount(const QByteArray& monthKey) {
    // The count comes back through n, and a negative one becomes 0, so callers can test a record
    // number against the result without a separate failure check.
    int32_t n = 0, cumulative = 0;
    lines_.accessLineFiles(MonthHistory::kCount, n, monthKey, cumulative);
    return std::max(n, 0);
}

// index is one of the year labels 91 to 94. The last two digits of a four-digit year begin each
// month key: 2011 and month 3 give 1103, because the month is padded to two digits.
void PP88C::pickYear(int index) {
    for (int k = 91; k <= 94; ++k) Label1[k].setBackColor(k == index ? 9 : 0);
    yearText = recordBytes(trimBlanks(Label1[index].caption()));
    const QByteArray yy = yearText.mid(2, 2);
    for (int m = 1; m <= 12; ++m) Label1[106 + m].setCaption(pictureText(monthCount(yy + formatPicture(double(m), "00")), "####0"));
    // The current calendar month is opened whichever year was picked; in March this is label 109.
    pickMonth(106 + clock.parts().month);
}

// index runs from 107 to 118 for months 1 to 12. The key is set before the record access below,
// which uses it, and clearing the selection at the end also leaves a log entry that was being
// viewed.
void PP88C::pickMonth(int index) {
    for (int k = 107; k <= 118; ++k) Label1[k].setBackColor(k == index ? 12 : 0);
    browseMonthKey = yearText.mid(2, 2) + formatPicture(double(index - 106), "00");
    PRINT2(0);
    int32_t n = 0, cumulative = 0;
    lines_.accessLineFiles(MonthHistory::kCount, n, browseMonthKey, cumulative);
    // The same counting call delivers this second figure through its last argument, so no further
    // access is needed for it.
    Label2[19].setCaption(pictureText(cumulative, "####0"));
    clearSelection();
}

// Highest record first: with 50 records the top row shows 50 and the next 49. Rows that would fall
// below record 1 are blank, and Label3_Click takes a blank row as no record.
void PP88C::PRINT2(int16_t) {
    const int32_t count = monthCount();
    for (int k = 0; k < kListRows; ++k) Label3[k].setCaption(count - k >= 1 ? pictureText(count - k, "#######") : QString());
}

// Index 2 pages towards higher numbers, 3 towards lower ones, and another index goes to the newest
// page. The position is taken from the caption of the top row, so no separate page number is kept.
// The 64-bit top keeps the addition of a page from overflowing.
void PP88C::pageList(int index) {
    const int32_t count = monthCount();
    int64_t top = wholeValue(Label3[0].caption());
    if (index == 2) top += kListRows;
    else if (index == 3) top -= kListRows;
    else top = count;
    // Paging below record 1 stops at the page that ends with record 1. The next test then brings
    // top down to count in a month shorter than a page; in an empty month it becomes 0 and the
    // rows are all blank.
    if (top < 1) top = kListRows;
    if (top > count) top = count;
    for (int k = 0; k < kListRows; ++k) Label3[k].setCaption(top - k >= 1 ? pictureText(double(top - k), "#######") : QString());
    Label3_Click(0);
}

// One click serves three purposes: it fills the range boxes, shows the record and, in selection
// mode, adds it to the selection list. The first click of a range sets both ends and moves to side
// 2, later ones move the upper end: clicks on 12 and then 20 give 12 to 20.
void PP88C::Label3_Click(int index) {
    if (!Label3.contains(index)) return;
    recordShown = 1;
    paintOnly(Label3, index, 12, 0);
    const int32_t rec = wholeValue(Label3[index].caption());
    emptyLineCells();
    // A blank row clears the line cells but leaves the range and the selection as they were.
    if (rec <= 0) return;
    if (rangeSide == 1) {
        Text1[38].setText(pictureText(rec, "#####0"));
        Text1[39].setText(pictureText(rec, "#####0"));
        selectRangeSide(2);
    } else {
        Text1[39].setText(pictureText(rec, "#####0"));
    }
    // LIST opens for the next batch only once this one is over.
    if (autoMode == 0 && printingBatch == 0) Command1[5].setEnabled(true);
    // Leaving here keeps an unreadable record out of the selection list. PRINT5 has to follow
    // print99, since it draws what print99 left in the buffers.
    if (!print99(rec, browseMonthKey)) return;
    PRINT5();
    if (selectionMode == 1 && selectionTakesFrom(browseMonthKey)) {
        Label8[selectionCursor].setCaption(Label3[index].caption());
        // After the last entry the cursor returns to entry 0, so further clicks overwrite the list
        // from its start.
        selectionCursor = int16_t(selectionCursor >= kSelectionEntries - 1 ? 0 : selectionCursor + 1);
        Label7_Click(selectionCursor);
    }
}

// Fifteen ingredient lines of four cells each: 31 + 15 * 4 - 1 = 90.
void PP88C::emptyLineCells() {
    for (int k = 31; k <= 90; ++k) Label1[k].setCaption(QString());
}

// Fills the record view from record rec of the given month and returns false if it could not be
// read. The month is a parameter because a logged job may belong to another month than the one
// browsed.
bool PP88C::print99(int32_t rec, const QByteArray& monthKey) {
    emptyLineCells();
    // A record that cannot be read shows as such, never as the record read before it.
    lines_.lineBuffer = LineRecord();
    lines_.nominalAmountsBuffer = NominalAmountsRecord();
    int32_t r = rec, cumulative = 0;
    // The range test comes first, so a number outside 1 to the month's count does not reach the
    // file access. r is a copy because the access takes its number by reference.
    const bool read = rec >= 1 && rec <= monthCount(monthKey) &&
                      lines_.accessLineFiles(MonthHistory::kRead, r, monthKey, cumulative);
    if (!read) {
        // The header values, price and date are blanked along with the preview, leaving just the
        // message and the record number on view.
        for (int k = 5; k <= 10; ++k) Label2[k].setCaption(QString());
        Label1[123].setCaption(QString());
        Label2[4].setCaption(text(kRecordUnreadable) + QStringLiteral(" (%1)").arg(rec));
        preview.clear();
        Picture1[0].refresh();
        return false;
    }
    const LineRecord& line = lines_.lineBuffer;
    for (int a = 0; a < LineRecord::kLines; ++a) {
        const double amount = lineAmount(line, a);
        // Written as a negated comparison so that an amount that is not a number is skipped as
        // well as zero and negative ones. Skipped lines keep their place: line index 2 uses cells
        // 39 to 42 even if index 1 is blank.
        if (!(amount > 0)) continue;
        const int cell = 31 + 4 * a;
        Label1[cell].setCaption(lineFieldText(tables.recordText, line.ingredientCodes[size_t(a)]));
        Label1[cell + 1].setCaption(pictureText(amount, "###0.0###"));
        Label1[cell + 2].setCaption(lineUnitText(line, a));
        Label1[cell + 3].setCaption(lineFieldText(tables.recordText, line.kinds.mid(qsizetype(a), 1)));
    }
    float price = 0;
    // The price is worked out from the captions written in the loop above, so this call must stay
    // after it.
    code(price);
    Label2[10].setCaption(pictureText(double(price), "##0.00"));
    Label2[4].setCaption(lineFieldText(tables.recordText, line.code));
    Label2[5].setCaption(lineFieldText(tables.recordText, line.material));
    Label2[6].setCaption(lineFieldText(tables.recordText, line.technician));
    const auto number = [](const QByteArray& f) {
        const double v = leadingValue(f);
        // A field whose value is infinite or not a number is shown as zero.
        return std::isfinite(v) ? v : 0.0;
    };
    Label2[7].setCaption(pictureText(number(line.liquorRatio), "##0"));
    Label2[8].setCaption(pictureText(number(line.totalBath), "####0"));
    Label2[9].setCaption(pictureText(number(line.fabricWeight), "####0.0"));
    Label1[123].setCaption(lineDateText(tables.recordText, line));
    return true;
}

// ---- range and selection ---------------------------------------------------

void PP88C::selectRangeSide(int side) {
    // The side decides which range box the next list click fills; the highlight on NO.1 or NO.2
    // shows it.
    rangeSide = int16_t(side);
    Label1[119].setBackColor(side == 1 ? 9 : 0);
    Label1[120].setBackColor(side == 1 ? 0 : 9);
}

// Refuses a range with an end above the month's count, an upper end below the lower one, or too
// many records. An empty upper box reads as 0 and is let through, which lprint1 later takes as a
// single record. The difference is formed in 64 bits so that extreme entries cannot overflow.
void PP88C::checkRange(int index) {
    const int32_t a = wholeValue(Text1[38].text()), d = wholeValue(Text1[39].text());
    const int32_t count = monthCount();
    if (count < a || count < d || (d > 0 && d < a) || int64_t(d) - a > kMaxBatchRecords - 1)
        emptyBox(index);
    else if (autoMode == 0 && printingBatch == 0)
        Command1[5].setEnabled(true);
}

// While a logged job is viewed, a click shows that entry's record and does not start editing.
// Otherwise it turns selection mode on and makes this entry the one the next list click fills.
void PP88C::Label7_Click(int index) {
    if (!Label7.contains(index)) return;
    if (viewedLogEntry > 0) {
        loggedJobEntryClick(index);
        return;
    }
    selectionMode = 1;
    paintOnly(Label7, index, 11, 7);
    selectionCursor = int16_t(index);
}

// Empties the entry and makes it the target for the next list click. The log view is tested first,
// because there a click must leave the logged job's numbers intact.
void PP88C::Label8_Click(int index) {
    if (!Label8.contains(index)) return;
    if (viewedLogEntry > 0) {
        loggedJobEntryClick(index);
        return;
    }
    Label8[index].setCaption(QString());
    Label7_Click(index);
}

// The month keys go together with the numbers they belong to; a key left behind would tie the next
// selection to the old month. selectionCursor needs no reset, since Label7_Click sets it as it
// turns selection mode on.
void PP88C::clearSelection() {
    viewedLogEntry = 0;
    viewedLogMonthKey.clear();
    selectionMonthKey.clear();
    Label9.forEach([](Label& l) { l.setBackColor(0); });
    selectionMode = 0;
    Label7.forEach([](Label& l) { l.setBackColor(7); });
    Label8.forEach([](Label& l) { l.setCaption(QString()); });
}

// ---- preview ---------------------------------------------------------------

LabelRenderer::Input PP88C::renderInput() const {
    // line and nominal point into the shared buffers, so the input describes whichever record was
    // read last and must be used before the next read. The offsets are taken from the boxes at
    // each call, so an edit during a batch shows from the next label on.
    LabelRenderer::Input in;
    in.line = &lines_.lineBuffer;
    in.nominal = &lines_.nominalAmountsBuffer;
    in.realRecipeFlag = tables.realRecipeFlag;
    in.xOffset = wholeValue(Text1[44].text());
    in.yOffset = wholeValue(Text1[45].text());
    in.linesPerLabel = wholeValue(Text1[41].text());
    in.printMode = printMode;
    in.labelYOffset = labelYOffset;
    in.pageYOffset = pageYOffset;
    return in;
}

// The null printer makes this a drawing for the screen alone; the batch passes its printer to the
// same renderer, so both follow one layout.
void PP88C::PRINT5() {
    try {
        renderer_.PRINT5(renderInput(), preview, nullptr);
    } catch (const std::exception& e) {
        report(QStringLiteral("QV80.DAT: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    Picture1[0].refresh();
}

// Puts a description of the record layout in place of the label, with its byte positions. A line
// with a message number gets that text in front of its fixed part, or nothing if the message is
// not found.
void PP88C::print9() {
    struct HelpLine {
        int16_t message;
        const char* fixed;
    };
    static const HelpLine help[] = {
        {862, "  String * 30   < 1 ~ 30 >"},
        {863, "  String * 30   < 31 ~ 60 > "},
        {868, "  (1 TO 15) As String * 20  < 61 ~ 360 >"},
        {869, "  (1 TO 15) As String * 10  (0000.00000)  < 361 ~ 510 >"},
        {0, " % or g/l  (1 To 15) As String * 3   < 511 - 555 > "},
        {0, " D or A  (1 To 15) As String * 1   < 556 - 570 >"},
        {879, "  String * 3   (000)  < 571 - 573 > "},
        {880, "  String * 5   (00.00) < 574 - 578 >"},
        {863, "  String * 7   (0000.00) < 579 - 585 >"},
        {864, "  String * 20        <  586 - 605 >"},
        {0, "Year  String * 4   (0000)  < 606 - 609 > "},
        {0, "Month  String * 2   (0000)   < 610 - 611 >"},
        {0, "Day  String * 2   (0000)  < 612 - 613 > "},
        {0, "Hour  String * 2   (0000)  < 614 - 615 >"},
        {0, "Minute  String * 2   (0000)  < 616 - 617 > "},
        {1386, "  String * 5        <  618 - 622 >"},
        {0, "Space  String * 16   (0000)  < 623 - 638 >"},
        {0, " chr(13)+chr(10)   String * 2    < 639 - 640 > "},
    };
    preview.clear(rgb(220, 220, 220));
    int line = 0;
    for (const HelpLine& h : help) {
        const QString head = h.message > 0 ? message(h.message).value_or(QString()) : QString();
        preview.texts.push_back({100, 100.0 + 400 * line++, 12, 0, head + QString::fromLatin1(h.fixed)});
    }
    preview.texts.push_back({100, 7300, 20, 9, QStringLiteral(" 2011/03   =   C:\\LINE5\\QV1103.DAT")});
    preview.texts.push_back({100, 7900, 20, 12, QStringLiteral("C:\\LINE5\\QVLINE.DAT ( >10000  Del  Auto )")});
    Picture1[0].refresh();
}

// ---- batch printing --------------------------------------------------------

void PP88C::lprint1() {
    // Both ends are brought within the month: with 50 records, 45 to 60 becomes 45 to 50, and an
    // empty upper box prints the first record alone.
    int32_t first = wholeValue(Text1[38].text());
    if (first < 1 || printingBatch == 1) return;
    const int32_t count = monthCount();
    if (first > count) first = count;
    int32_t last = wholeValue(Text1[39].text());
    if (last < first) last = first;
    if (last > count) last = count;
    // One limit with the range boxes: a longer range is refused, not cut short unseen.
    if (int64_t(last) - first + 1 > kMaxBatchRecords) {
        report(text(kRangeTooLong));
        return;
    }
    Text1[38].setText(pictureText(first, "#####"));
    Text1[39].setText(pictureText(last, "#####"));
    // In an empty month first was lowered to the count of 0, so no batch starts.
    if (first < 1) return;
    // The batch is filled in completely before the timer is started on the last line, so the first
    // tick finds its month and range ready. The printer is opened in that tick, not here.
    printingBatch = 1;
    Command1[5].setEnabled(false);
    Command1[6].setEnabled(true);
    selectRangeSide(1);
    labelYOffset = 0;
    pageCount = 0;
    pageYOffset = 0;
    batch_ = Batch();
    batch_.monthKey = browseMonthKey;
    batch_.first = first;
    batch_.last = last;
    batch_.next = first;
    Timer1.setInterval(1);
}

// Printing one record per tick lets the screen respond between labels, so a batch can be stopped
// and other records browsed while it runs.
void PP88C::Timer1_Timer() {
    if (printingBatch == 0) {
        Timer1.setInterval(0);
        return;
    }
    if (!batch_.started) {
        batch_.started = true;
        const int32_t length = wholeValue(Text1[49].text()), width = wholeValue(Text1[50].text());
        // The paper is changed when both sizes are above 10 and at most 30000, which also keeps
        // the conversion to 16 bits in range. Otherwise paper_ stays as it was.
        if (length > 10 && width > 10 && length <= 30000 && width <= 30000)
            setPrinterPaper(paper_, 1, int16_t(length), int16_t(width));
        // Step, pitch and labels per page are read once, so later edits of these boxes do not
        // disturb the page count of a running batch.
        batch_.pageStep = wholeValue(Text1[46].text());
        batch_.labelPitch = wholeValue(Text1[43].text());
        batch_.labelsPerPage = wholeValue(Text1[42].text());
        batch_.printer = std::make_unique<Printer>(printerTarget_, paper_, QStringLiteral("labels"));
        if (!batch_.printer->begin()) {
            report(text(kBatchFailed) + QLatin1Char(' ') + batch_.printer->error());
            endBatch(false);
            return;
        }
    }
    // Each record at least 1 s after the one before; the first at once.
    const float now = clock.secondsSinceMidnight();
    // The absolute difference carries the wait over midnight, when the clock falls back to 0: from
    // 86399.5 to 0.3 it is 86399.2, so the batch goes on.
    if (batch_.next > batch_.first && std::fabs(now - batch_.lastTime) <= 1.0f) return;
    try {
        printBatchRecord(batch_.next);
    } catch (const std::exception& e) {
        report(text(kBatchFailed) + QLatin1Char(' ') + QString::fromLocal8Bit(e.what()));
        endBatch(false);
        return;
    }
    // A skipped record advances the batch too, so one unreadable record does not hold it up.
    ++batch_.next;
    batch_.lastTime = now;
    if (batch_.next > batch_.last) endBatch(false);
}

void PP88C::printBatchRecord(int32_t rec) {
    int32_t r = rec, cumulative = 0;
    lines_.lineBuffer = LineRecord();
    lines_.nominalAmountsBuffer = NominalAmountsRecord();
    // The batch's own month, whatever month the list shows meanwhile.
    const QByteArray& key = batch_.monthKey;
    const bool read = rec <= monthCount(key) && lines_.accessLineFiles(MonthHistory::kRead, r, key, cumulative);
    if (!read) {
        // Never a label of the record read before it.
        qCWarning(lcApp) << "PP88C: batch record" << rec << "of" << key << "not read; not printed";
        batch_.skipped.push_back(rec);
        return;
    }
    // A page is started only for a label that goes on it, so the last page is never blank.
    if (batch_.newPagePending) {
        batch_.printer->newPage();
        batch_.newPagePending = false;
    }
    // One call draws the label on the page and in the preview.
    renderer_.PRINT5(renderInput(), preview, batch_.printer.get());
    Picture1[0].refresh();
    ++batch_.printed;
    // With a pitch of 1000 and 6 labels per page, labels start at 0, 1000 and so on to 5000; after
    // the sixth the offset returns to 0 and a new page is due. With 0 or fewer labels per page no
    // page change is made.
    labelYOffset += batch_.labelPitch;
    ++batch_.labelsOnPage;
    if (batch_.labelsPerPage > 0 && batch_.labelsOnPage >= batch_.labelsPerPage) {
        labelYOffset = 0;
        ++pageCount;
        // The product is formed in 64 bits and limited, since a large step times many pages could
        // exceed 32 bits.
        pageYOffset = int32_t(std::clamp<int64_t>(int64_t(batch_.pageStep) * pageCount, INT32_MIN, INT32_MAX));
        batch_.newPagePending = true;
        batch_.labelsOnPage = 0;
    }
}

// Finishing, failing and stopping all end here, and a second call returns at once because
// printingBatch is already 0. The timer is stopped before anything is reported, so no further
// record is started.
void PP88C::endBatch(bool cancelled) {
    if (printingBatch == 0) return;
    Timer1.setInterval(0);
    printingBatch = 0;
    if (CommandButton* stop = Command1.get(6)) stop->setEnabled(false);
    QString failure;
    if (batch_.printer && batch_.printer->isOpen()) {
        if (!batch_.printer->endDoc()) failure = batch_.printer->error();
        // The output name has to be taken before the printer object is released below.
        lastBatchOutput_ = batch_.printer->outputFile();
    }
    batch_.printer.reset();
    QStringList said;
    if (!failure.isEmpty()) said << text(kBatchFailed) + QLatin1Char(' ') + failure;
    if (!batch_.skipped.empty()) {
        QStringList numbers;
        for (int32_t r : batch_.skipped) numbers << QString::number(r);
        said << text(kRecordSkipped) + QLatin1Char(' ') + numbers.join(QStringLiteral(", "));
    }
    if (cancelled) said << text(kBatchCancelled) + QLatin1Char(' ') + QString::number(batch_.printed);
    // A batch that printed everything without trouble ends without a message.
    if (said.isEmpty()) return;
    // Closing the screen ends a batch too: then the log says it.
    if (!closing_)
        report(said.join(QLatin1Char('\n')));
    else
        qCWarning(lcApp).noquote() << "PP88C:" << said.join(QStringLiteral("; "));
}

}  // namespace qv
