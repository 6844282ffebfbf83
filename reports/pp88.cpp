/*
 * Browses one month of history. Choosing a year chooses a month, which builds browserMonthKey,
 * fills the list through PRINTSS and selects its first row, and that loads the detail panel.
 * listMode decides what the rows hold: 0 for records, 58 for bottle statistics, 59 for the
 * deviation check, so row and paging handlers test it first. Searches run as scans on runner_ and
 * deliver their hits in callbacks. Reads go through the buffers of history_, which hold one record
 * at a time, so a record must be used before the next is read.
 */
#include "reports/pp88.h"

#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/Values.h"
#include "platform/forms/ScreenRegistry.h"
#include "reports/AccuracyColour.h"
#include "reports/PrintLayout.h"
#include "store/MachineTables.h"
#include "store/RecordBytes.h"
#include "store/Store.h"

#include <QHash>
#include <cmath>
#include <exception>
#include <limits>

namespace qv {

namespace {

// English stand-ins for the texts this screen adds, when the message file lacks them.
QString fallbackText(int16_t n) {
    switch (n) {
    case pp88::kUnreadable: return QStringLiteral("unreadable");
    case pp88::kConfirmTestRecord: return QStringLiteral("Write a test record into the history of month");
    case pp88::kConfirmKill: return QStringLiteral("Delete the whole history of month");
    case pp88::kPrintingNotAvailable: return QStringLiteral("Printing is not available yet.");
    case pp88::kOtherBottles: return QStringLiteral("other bottles");
    case pp88::kKillFailed: return QStringLiteral("The history of the month could not be deleted completely.");
    case pp88::kTestRecordFailed: return QStringLiteral("The test record could not be written.");
    case pp88::kScanFailed: return QStringLiteral("The search of the month ended on an error.");
    default: return pp88::printingFallbackText(n);
    }
}

}  // namespace

pp88::pp88(WindowManager& windows, const ReportServices& services)
    : SetupScreen(windows, QStringLiteral("pp88"), services.setup),
      handBack_(services.handBack),
      hooks_(services.hooks),
      history_(services.setup.store.root, services.setup.clock, services.setup.tables) {
    usePattern({.boxes = &Text2, .buttons = &Command1, .lastBoxes = {51}, .lastEnter = LastEnter::FirstBox,
                .keepsOldText = true, .saveButton = 8, .endButton = 4, .codeUnlocks = {}});
    onLoad([this] { Form_Load(); });
    onActivate([this] { Form_Activate(); });
    Command1.onClick([this](int i) { Command1_Click(i); });
    Label1.onClick([this](int i) { Label1_Click(i); });
    Label7.onClick([this](int i) { Label7_Click(i); });
    Label8.onClick([this](int i) { Label8_Click(i); });
    Label11.onClick([this](int i) { Label11_Click(i); });
    Label12.onClick([this](int i) { Label12_Click(i); });
    Label13.onClick([this](int i) { Label13_Click(i); });
    // The month counts in Label14 lie on the same indexes as the months in Label13, so a click on
    // either chooses the month.
    Label14.onClick([this](int i) { Label13_Click(i); });
    Label15.onClick([this](int i) { Label15_Click(i); });
    Label19.onClick([this](int i) { Label19_Click(i); });
    ScanTimer.onTimer([this] { runner_.slice(); });
    connectLabelPanel();
    Label17.onClick([this](int i) { Label18_Click(i); });
    Label18.onClick([this](int i) { Label18_Click(i); });
    Timer1.onTimer([this] { Timer1_Timer(); });
    runner_.failed = [this](const QString& why) { report(text(kScanFailed) + QStringLiteral(" (") + why + QLatin1Char(')')); };
}

// The callbacks of a running scan hold this screen's pointer and its scan may use history_, so the
// scan ends before the members go.
pp88::~pp88() { runner_.cancel(); }

QString pp88::text(int16_t n) {
    const auto t = message(n);
    return t && !t->isEmpty() ? *t : fallbackText(n);
}

// Text that gives no finite number, or one beyond the int32 range, comes back as 0, which the
// callers treat as no record. Fractions are cut, not rounded: 12.7 gives 12.
int32_t pp88::wholeValue(const QString& s) {
    const double v = valueOf(s);
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<int32_t>::max()) return 0;
    return toInt32Or(std::trunc(v), 0);
}

int32_t pp88::countOfMonth() { return qv::monthRecordCount(history_, browserMonthKey); }

// ---- lifecycle -------------------------------------------------------------

void pp88::Form_Load() {
    setHeight(10900);
    centre();
    previewShown = 0;
    labelPrintFlag = 0;
    detailMode = 0;
    firstActivationDone = 0;
    try {
        store.messages.adoptStoredLanguage();
    } catch (const std::exception& e) {
        qCWarning(lcApp) << "pp88: language not read:" << e.what();
    }
}

void pp88::Form_Unload() { runner_.cancel(); }

void pp88::Form_Activate() {
    // This runs on every activation, because closing the picker brings the screen back here with
    // its request. On the first activation browserMonthKey is still empty, so a request found then
    // is used up without a search.
    startTechnicianSearch();
    if (firstActivationDone != 0) return;
    firstActivationDone = 1;
    Command1_Click(12);
    PUTPP(1);
    slotRefreshTime = 0;
    pvbvb();
    Label10_Click(0);
    const int year = clock.parts().year;
    // The ten captions end with the current year: in 2024 they run from 2015 to 2024. Index 9,
    // clicked next, is therefore this year, and that click goes on to choose the current month and
    // fill the list.
    for (int i = 0; i < 10; ++i) Label12[i].setCaption(pictureText(year - 9 + i, "0000"));
    Label12_Click(9);
    for (int i = 0; i < kBottleButtons; ++i) Label19[i].setCaption(pictureText(i + 1, "###0"));
    Label19_Click(0);
    Timer1.setInterval(1);
}

void pp88::pvbvb() {
    if (const auto t = message(861)) setCaption(*t);
    const std::pair<int, int16_t> labels[] = {
        {0, 862},  {2, 863},  {4, 864},  {6, 865},  {10, 866}, {14, 867}, {20, 868}, {21, 869}, {22, 870},
        {23, 871}, {26, 872}, {46, 873}, {47, 874}, {24, 875}, {27, 876}, {28, 877}, {29, 878}, {30, 879},
        {31, 880}, {8, 880},  {32, 881}, {33, 882}, {36, 883}, {37, 884}, {38, 885}, {39, 886}, {40, 887},
        {41, 888}, {42, 889}, {43, 890}, {54, 890}, {44, 891}, {45, 892}, {48, 900}, {49, 900}};
    for (const auto& [index, n] : labels) captionFrom(Label1, index, n);
    const std::pair<int, int16_t> buttons[] = {{6, 893}, {8, 895}, {0, 896}, {1, 897}, {4, 898}, {7, 899}};
    for (const auto& [index, n] : buttons) captionFrom(Command1, index, n);
    captionFrom(Command1, 9, 899, QStringLiteral("  1 ~ 24     ( 8.17 )"));
}

void pp88::checkEntry(int index, const QString&) {
    // Leaving a range box makes the report printable again.
    if (index == 43 || index == 44)
        if (CommandButton* b = Command1.get(9)) b->setEnabled(true);
}

// ---- buttons ---------------------------------------------------------------

void pp88::Command1_Click(int index) {
    if (!enabledButton(index)) return;
    switch (index) {
    case 0:
    case 1: pageList(index == 0 ? +60 : -60); break;
    case 2:
        j8889();
        break;
    case 3: writeTestRecord(); break;
    case 4:
        // With the preview open, this button only closes it; the next click leaves the screen.
        if (previewShown == 1) {
            PUTPP(1);
        } else {
            unload();
        }
        break;
    case 5: killMonth(); break;
    case 6:
        labelPrintFlag = 0;
        PUTPP(0);
        break;
    case 7:
        // The button stays off until a record or a range is chosen again, so a second click does
        // not repeat the print run.
        Command1[7].setEnabled(false);
        labelPrintFlag = 1;
        // A sheet that did not go out keeps its range for the next try.
        if (PUTPP(0)) {
            Text2[43].setText(QString());
            Text2[44].setText(QString());
        }
        break;
    case 8: lisepp(2); break;
    case 9: printReport(); break;
    case 10: addToBatch(); break;
    case 11:
        // Steps to the next older record. From the last row, 59, it turns the page instead, and
        // PRINTSS then selects row 0 of the new page.
        if (listRow <= 58)
            Label7_Click(listRow + 1);
        else
            Command1_Click(1);
        break;
    case 12: clearBatch(); break;
    case 13:
        // Prints the record last read into the panel, with the month it came from, and not
        // whatever number Label1(56) shows. Label15_Click turns the button on again.
        hooks_.printRecordPage(*this, pageRecord_, pageMonthKey_);
        Command1[13].setEnabled(false);
        break;
    default: break;
    }
}

void pp88::pageList(int delta) {
    if (listMode == 58) {
        // The first row's caption is the only memory of the page position, so it is read before
        // the rows are emptied. The limit of 121 keeps a full page inside the table: 121 to 180 is
        // 60 rows.
        const int32_t first = std::clamp(wholeValue(Label7[0].caption()) + delta, 1, 121);
        emptyListRows();
        Label7[0].setCaption(pictureText(first, "##0"));
        print11b();
        return;
    }
    if (listMode == 59) {
        firstHitIndex = int16_t(std::clamp(firstHitIndex + delta, 1, 121));
        emptyListRows();
        print22b();
        return;
    }
    const int32_t count = countOfMonth();
    // The sum is made in 64 bits, since the box may hold a number close to the int32 limit.
    int64_t top = int64_t(wholeValue(Text1[0].text())) + delta;
    // The lower limit comes first so that the count has the last word. With 150 records the pages
    // start at 150, 90 and then 60, as 30 is raised to a full page. With 40 records the top is
    // raised to 60 and then cut back to 40.
    if (top < 60) top = 60;
    if (top > count) top = count;
    Text1[0].setText(pictureText(double(top), "####0"));
    PRINTSS(1);
}

// ---- year, month, list -----------------------------------------------------

void pp88::Label12_Click(int index) {
    if (!Label12.contains(index)) return;
    paintOnly(Label12, index, 9);
    // The month keys use the last two digits of this text: "2024" gives "2401" to "2412" for the
    // twelve counts below.
    browserYear = recordBytes(trimBlanks(Label12[index].caption()));
    const QByteArray yy = browserYear.right(2);
    for (int m = 1; m <= 12; ++m)
        Label14[m - 1].setCaption(
            pictureText(qv::monthRecordCount(history_, yy + formatPicture(double(m), "00")), "####0"));
    // Whatever year is clicked, the list opens at the current calendar month of that year.
    Label13_Click(clock.parts().month - 1);
}

void pp88::leaveEvaluations() {
    // A scan of the list shown before would put its result over the month's list.
    runner_.cancel();
    listMode = 0;
    Label1[58].setBackColor(0);
    Label1[59].setBackColor(0);
    Label20[0].setVisible(false);
}

void pp88::Label13_Click(int index) {
    if (index < 0 || index > 11) return;
    // This has to come before PRINTSS, which ends in Label7_Click(0): in mode 58 that call returns
    // at once, and the panel would keep its old record.
    leaveEvaluations();
    paintOnly(Label13, index, 9);
    browserMonth = int16_t(index + 1);
    // Year "2024" and index 2 give browserMonth 3 and the key "2403". Searches, batch entries and
    // the picker all name the month by this key.
    browserMonthKey = browserYear.right(2) + formatPicture(double(browserMonth), "00");
    Label1[46].setCaption(QString::fromLatin1(browserMonthKey));
    // The slots hold bare record numbers without a month, so picks kept from another month would
    // mark and print the wrong records.
    multiSelection.fill(0);
    Label1[51].setCaption(QStringLiteral("0"));
    // PRINTSS turns it on again through Label7_Click when the month has a record in the first row.
    Command1[7].setEnabled(false);
    PRINTSS(0);
}

void pp88::PRINTSS(int16_t s) {
    const int32_t count = countOfMonth();
    if (s == 0) {
        Label1[25].setCaption(pictureText(count, "####0"));
        Text1[0].setText(pictureText(count, "####0"));
    }
    // A page top beyond the month would show records that are not there.
    int32_t top = std::min(wholeValue(Text1[0].text()), count);
    // Record numbers fall from row to row. A top of 150 fills the page with 150 to 91; a top of 40
    // fills rows 0 to 39 and blanks the rest. An empty month starts at 0 and blanks every row.
    for (int r = 0; r < kRows; ++r, --top) {
        if (top < 1) {
            Label7[r].setCaption(QString());
            Label8[r].setCaption(QString());
            continue;
        }
        Label7[r].setCaption(pictureText(top, "####0"));
        if (readMonthRecord(history_, browserMonthKey, top)) {
            Label8[r].setCaption(recordString(bytes::trimBlanks(history_.lineBuffer.code)));
            // The colour comes from the buffers the read above has just filled, so it must be
            // worked out before the next row's read replaces them.
            Label8[r].setForeColor(recordAccuracyColour(history_.lineBuffer, history_.nominalAmountsBuffer,
                                                        history_.weighResultsBuffer));
        } else {
            Label8[r].setCaption(text(kUnreadable));
            Label8[r].setForeColor(8);
        }
    }
    Label7_Click(0);
    paintSelection();
}

void pp88::emptyListRows() {
    for (int r = 0; r < kRows; ++r) {
        Label7[r].setCaption(QString());
        Label8[r].setCaption(QString());
    }
}

void pp88::paintSelection() {
    // Slots 1 to n are filled without gaps, which Label8_Click keeps true, so the count in the
    // caption is enough to bound the search. Rows without a number have rec 0 and never match.
    const int n = std::clamp(wholeValue(Label1[51].caption()), 0, kMultiSlots);
    for (int r = 0; r < kRows; ++r) {
        const int32_t rec = wholeValue(Label7[r].caption());
        bool picked = false;
        for (int j = 1; j <= n && rec > 0 && !picked; ++j) picked = multiSelection[size_t(j)] == rec;
        Label8[r].setBackColor(picked ? 9 : 0);
    }
}

void pp88::Label7_Click(int index) {
    if (listMode == 58 || index < 0 || index >= kRows) return;
    Label7.forEach([](Label& l) { l.setBackColor(8); });
    Label7[index].setBackColor(12);
    // A row without a number still becomes the selected row and empties the panel through
    // PRINTS2(0), but the print range keeps its earlier values.
    const int32_t rec = wholeValue(Label7[index].caption());
    // addToBatch takes its record from this caption, so the caption has to follow the selection.
    Label1[56].setCaption(pictureText(rec, "###0"));
    if (rec > 0) {
        Text2[43].setText(pictureText(rec, "####0"));
        Text2[44].setText(pictureText(rec, "####0"));
        Command1[7].setEnabled(true);
    }
    listRow = int16_t(index);
    PRINTS2(rec);
}

void pp88::Label8_Click(int index) {
    if (listMode != 0 || index < 0 || index >= kRows) return;
    const int32_t rec = wholeValue(Label7[index].caption());
    if (rec <= 0) return;
    Command1[7].setEnabled(true);
    Command1[6].setEnabled(true);
    // A click toggles the record. If it is found, its slot is cleared and nothing is added;
    // otherwise it goes into the first free slot. With all 100 slots taken freeSlot stays 0 and
    // the selection is unchanged.
    bool found = false;
    int freeSlot = 0;
    for (int j = 1; j <= kMultiSlots; ++j) {
        if (multiSelection[size_t(j)] == rec) {
            multiSelection[size_t(j)] = 0;
            found = true;
        }
        if (multiSelection[size_t(j)] == 0 && freeSlot == 0) freeSlot = j;
    }
    if (!found && freeSlot > 0) multiSelection[size_t(freeSlot)] = rec;
    // Closes the gap a removal leaves. One pass is enough because there is at most one gap: 5, 0,
    // 9 becomes 5, 9, 0. The loop stops one short of the last slot, as it reads slot j + 1.
    for (int j = 1; j < kMultiSlots; ++j)
        if (multiSelection[size_t(j)] == 0) {
            multiSelection[size_t(j)] = multiSelection[size_t(j + 1)];
            multiSelection[size_t(j + 1)] = 0;
        }
    int n = 0;
    for (int j = 1; j <= kMultiSlots; ++j) n += multiSelection[size_t(j)] > 0;
    Label1[51].setCaption(pictureText(n, "##0"));
    paintSelection();
}

void pp88::Label11_Click(int index) {
    if (!Label11.contains(index)) return;
    paintOnly(Label11, index, 9);
    // The statistics rows hold bottle numbers, not records.
    if (listMode == 58) return;
    const int32_t last = std::min(wholeValue(Label7[listRow].caption()), countOfMonth());
    if (last <= 0) return;
    const int32_t n = wholeValue(Label11[index].caption());
    // The range ends at the selected record and reaches back by the number on the button: record
    // 150 with 20 gives 131 to 150. Near the start of the month it is cut, so record 5 with 20
    // gives 1 to 5.
    const int32_t first = std::max(1, last - n + 1);
    Text2[43].setText(pictureText(first, "###0"));
    Text2[44].setText(pictureText(last, "###0"));
    Command1[6].setEnabled(true);
    Command1[7].setEnabled(true);
    Command1[9].setEnabled(true);
    Command1[6].setFocus();
}

// ---- report batch ----------------------------------------------------------

void pp88::addToBatch() {
    const int32_t rec = wholeValue(Label1[56].caption());
    if (rec <= 0 || reportBatchCount >= kBatch) return;
    // Counting up before storing keeps the entries in slots 1 to 24; slot 0 is left for the count
    // that printReport puts there.
    ++reportBatchCount;
    reportBatchRecords[size_t(reportBatchCount)] = rec;
    // The month is stored with each record, because choosing another month does not clear the
    // batch and one batch may span several.
    reportBatchMonthKeys[size_t(reportBatchCount)] = browserMonthKey;
    // Emptying the caption keeps a second click from adding the same record again. Below, the next
    // row is selected and fills it anew, so repeated clicks walk down the page; after the last row
    // it stays empty.
    Label1[56].setCaption(QString());
    Label1[57].setCaption(pictureText(reportBatchCount, "##0"));
    if (listRow < 59) Label7_Click(listRow + 1);
}

void pp88::clearBatch() {
    reportBatchRecords.fill(0);
    reportBatchMonthKeys.fill(QByteArray());
    reportBatchCount = 0;
    Text2[43].setText(QString());
    Text2[44].setText(QString());
    Label1[57].setCaption(QStringLiteral("0"));
}

void pp88::printReport() {
    Command1[9].setEnabled(false);
    Command1[10].setEnabled(false);
    // The report settles the range and the font size itself.
    HistoryReportRequest req;
    req.first = wholeValue(Text2[43].text());
    req.last = wholeValue(Text2[44].text());
    req.year = wholeValue(QString::fromLatin1(browserYear));
    req.month = browserMonth;
    const double size = valueOf(Text2[48].text());
    req.fontSize = std::isfinite(size) ? size : 0.0;
    // Element 0 tells the report how many of the entries that follow are in use.
    reportBatchRecords[0] = reportBatchCount;
    req.batchRecords.assign(reportBatchRecords.begin(), reportBatchRecords.end());
    req.batchMonthKeys.assign(reportBatchMonthKeys.begin(), reportBatchMonthKeys.end());
    hooks_.printHistoryReport(*this, req);
    // The request owns copies of the batch, so the arrays can be emptied here. This also clears
    // the range boxes.
    clearBatch();
}

// ---- writing the month -----------------------------------------------------

void pp88::writeTestRecord() {
    // Test records go only where the operator says, and say what they are.
    const QString key = QString::fromLatin1(browserMonthKey);
    // The key is checked first, so the operator is not asked about a month that cannot be written.
    if (!MonthHistory::isMonthKey(browserMonthKey) ||
        alert(text(kConfirmTestRecord) + QLatin1Char(' ') + key + QStringLiteral("?"), AlertButtons::YesNo) != AlertAnswer::Yes)
        return;
    ++testRecordCounter;
    const QByteArray n = QByteArray::number(testRecordCounter);
    LineRecord line;
    line.code = "TEST NAME-" + n;
    line.material = "KIND-" + n;
    NominalAmountsRecord nominal;
    for (int b = 1; b <= LineRecord::kLines; ++b) {
        const size_t i = size_t(b - 1);
        line.ingredientCodes[i] = "K- " + QByteArray::number(b + 100);
        line.amounts[i] = formatPicture(double(b) / 1000.0 + testRecordCounter, "0000.00000");
        nominal.amounts[i] = float(leadingValue(formatPicture(double(b) / 900.0 + testRecordCounter, "0000.00000")));
        line.units[qsizetype(i)] = b <= 9 ? '%' : 'g';
        line.kinds[qsizetype(i)] = b <= 9 ? 'D' : 'A';
    }
    line.liquorRatio = "20";
    line.fabricWeight = "09.99";
    line.totalBath = "1234.56";
    line.technician = "98765432100123456789";
    line.price = "  0.00";
    history_.lineBuffer = line;
    history_.nominalAmountsBuffer = nominal;
    // The buffers still hold the record last read; without this reset its weigh results would be
    // written along with the test record.
    history_.weighResultsBuffer = WeighResultsRecord();
    int32_t rec = 0;
    history_.accessMonthHistory(MonthHistory::kWrite, rec, browserMonthKey);
    // rec goes in as 0 and the accessor reports through it, so a value that is still not positive
    // means no record was written.
    if (rec <= 0) report(text(kTestRecordFailed));
    leaveEvaluations();
    PRINTSS(0);
}

void pp88::killMonth() {
    const QString key = QString::fromLatin1(browserMonthKey);
    if (!MonthHistory::isMonthKey(browserMonthKey) ||
        alert(text(kConfirmKill) + QLatin1Char(' ') + key + QStringLiteral("?"), AlertButtons::YesNo) != AlertAnswer::Yes)
        return;
    // Ends a running scan before the delete: it reads this same month, and its pause closes files
    // it may have open.
    leaveEvaluations();
    int32_t rec = 0;
    history_.accessMonthHistory(MonthHistory::kDelete, rec, browserMonthKey);
    if (rec == MonthHistory::kErrorValue) report(text(kKillFailed));
    PRINTSS(0);
}

// ---- picker hand-back and searches -----------------------------------------

void pp88::Label1_Click(int index) {
    switch (index) {
    case 0: Text3[0].setText(trimBlanks(Label1[1].caption())); break;
    case 4:
        // The four blanks leave the day empty. If the picker closes without a name they stay
        // blank, and startTechnicianSearch then finds no request.
        handBack_.reportDateKey = browserMonthKey + QByteArray(4, ' ');
        open(QStringLiteral("namenn"));
        break;
    case 50:
        detailMode = detailMode == 0 ? 1 : 0;
        Label1[50].setBackColor(detailMode == 1 ? 9 : 0);
        PRINTS2(shownRecord);
        break;
    case 58:
        listMode = 58;
        Label1[58].setBackColor(9);
        Label1[59].setBackColor(0);
        print11();
        break;
    case 59:
        listMode = 59;
        Label1[58].setBackColor(0);
        Label1[59].setBackColor(9);
        runner_.cancel();
        // The results are emptied before the count is tested, so a month without records keeps no
        // hits from an earlier check.
        deviationHits.clear();
        statsTable.fill(BottleUse());
        statsOther = BottleUse();
        Label20[0].setVisible(false);
        monthRecordCount = countOfMonth();
        if (monthRecordCount >= 1) print22();
        break;
    default: break;
    }
}

void pp88::startTechnicianSearch() {
    QByteArray& key = handBack_.reportDateKey;
    if (key.size() < 8) key = fitField(key, 8);
    // The key is four bytes of month, then two of day: "240307" and two blanks ask for 7 March
    // 2024.
    const QByteArray day = key.mid(4, 2);
    if (day == "  ") return;
    const QByteArray month = key.left(4);
    const QByteArray name = handBack_.pickedTechnician;
    // One request per hand-back, whatever it holds.
    key = QByteArray(8, ' ');
    // Both bytes are tested because toInt alone would also accept a sign, such as "+5".
    const bool digits = day.size() == 2 && std::isdigit(uchar(day[0])) && std::isdigit(uchar(day[1]));
    const int d = digits ? day.toInt() : -1;
    // The hits are record numbers of the month shown: a hand-back for a month
    // left meanwhile would name other records.
    if (d < 0 || d > 31 || month != browserMonthKey || name.isEmpty()) return;
    // Day "00" is the picker's all-days setting, where it opens every time: it
    // searches the whole month. Taken as no request, picking a name there
    // would change nothing, and the hits of an earlier search would stand as
    // if they were that technician's.
    Label15.forEach([](Label& l) { l.setCaption(QString()); });
    // start() ends any scan still running, so an earlier search cannot write its hits over these.
    runner_.start(std::make_unique<TechnicianSearch>(history_, month, name, d), [this](HistoryScan& s) {
        showHits(static_cast<TechnicianSearch&>(s).hits(), "#####");
        Label1[4].setBackColor(9);
    });
}

void pp88::j8889() {
    Label15.forEach([](Label& l) { l.setCaption(QString()); });
    const int32_t count = countOfMonth();
    if (count == 0) return;
    // The key in the records' own bytes; a key their code page cannot hold
    // is in no record (it must not match the "?" it would become).
    const std::optional<QByteArray> key = tables.recordText.encodeExactly(trimBlanks(Text3[0].text()));
    // Shared by the search and the case without a usable key. The done callback keeps its own
    // copy, since it runs after this method has returned.
    const auto show = [this](const std::vector<int32_t>& hits) {
        showHits(hits, "####0");
        Label15.forEach([](Label& l) { l.setBackColor(0); });
        Label15_Click(0);
    };
    // An empty list blanks the hit captions, and Label15_Click(0) then empties the panel and
    // stops, as there is no record to show.
    if (!key) return show({});
    runner_.start(std::make_unique<CodeSearch>(store.root, browserMonthKey, *key, count),
                  [show](HistoryScan& s) { show(static_cast<CodeSearch&>(s).hits()); });
}

void pp88::showHits(const std::vector<int32_t>& hits, const char* pattern) {
    // Hits beyond kSearchHits are not shown, and captions left over are blanked.
    for (int i = 0; i < kSearchHits; ++i)
        Label15[i].setCaption(size_t(i) < hits.size() ? pictureText(hits[size_t(i)], pattern) : QString());
}

void pp88::Label15_Click(int index) {
    if (!Label15.contains(index)) return;
    // Empties the panel first, so that a click on a blank hit does not leave the previous record
    // on view.
    PRINTS2(0);
    const int32_t r = wholeValue(Label15[index].caption());
    if (r <= 0) return;
    Text2[43].setText(pictureText(r, "####0"));
    Text2[44].setText(pictureText(r, "####0"));
    Command1[7].setEnabled(true);
    paintOnly(Label15, index, 12);
    Label1[56].setCaption(pictureText(r, "###0"));
    PRINTS2(r);
    // Turned on only after PRINTS2 has run, because the full-page printout takes the record that
    // the panel last read.
    Command1[13].setEnabled(true);
}

}  // namespace qv
