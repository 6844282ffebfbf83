/*
 * Shows and works six balances through shared request cells in the machine tables, and keeps their
 * calibration logs and intervals. Clicks do not talk to a balance directly: they post a value in
 * the balance's own cell and its number in a shared send cell, and Timer1_Timer watches those
 * cells and the live readings to see what became of the request. Reads and writes of the logs pass
 * through one shared record buffer, so its content must be used before the next access. The
 * selected balance steers the log list, the live reading and the buttons, while a calibration in
 * progress is followed separately and may belong to another balance.
 */
#include "setup/QV09F.h"

#include "platform/Clock.h"
#include "platform/Values.h"
#include "setup/BalanceLogText.h"
#include "editing/SetupLog.h"
#include "store/MachineTables.h"
#include "store/SequenceCells.h"
#include "store/StampHours.h"
#include "store/Store.h"

#include <cmath>
#include <exception>

namespace qv {

namespace {

// Command1_Click pages the list with its own literal 12, and the click index 71 in Label7_Click is
// the last cell of 12 rows of six, so a change here must be carried to both.
constexpr int kLogRows = 12;
constexpr int kRowTop = 600, kRowPitch = 330, kRowHeight = 300;
constexpr int kBalanceLeft = 5400;

using balancelog::shown;

}  // namespace

QV09F::QV09F(WindowManager& windows, const SetupServices& services)
    : SetupScreen(windows, QStringLiteral("QV09F"), services) {
    // codeUnlocks is left empty because boxLostFocus compares the typed code itself and enables a
    // different set of buttons for each code.
    usePattern({.boxes = &Text1,
                .buttons = &Command1,
                .codeBox = kCodeBox,
                .lastBoxes = {kCodeBox},
                .lastEnter = LastEnter::SaveElseFirstBox,
                .saveButton = 4,
                .codeUnlocks = {}});
    onLoad([this] { Form_Load(); });
    Timer1.onTimer([this] { Timer1_Timer(); });
    Label1.onClick([this](int i) { Label1_Click(i); });
    Label2.onClick([this](int i) { Label2_Click(i); });
    Label4.onClick([this](int i) { Label4_Click(i); });
    Label7.onClick([this](int i) { Label7_Click(i); });
    Command1.onClick([this](int i) { Command1_Click(i); });
}

void QV09F::design() {
    setCaption(QStringLiteral("QV09F"));
    setGeometry(0, 0, 10200, 10500);
    const char* headers[] = {"Year", "Month", "Day", "Hour", "g  or  kg"};
    for (int c = 0; c < 5; ++c)
        Label2.create(c, ControlSpec::at(720 + c * 840, 240, 810, kRowHeight).withCaption(QString::fromLatin1(headers[c])));
    for (int r = 0; r < kLogRows; ++r) {
        const int top = kRowTop + r * kRowPitch;
        Label6.create(r, ControlSpec::at(120, top, 570, kRowHeight).aligned(Alignment::Right));
        // Cells are numbered row * 6 + column, 0 to 71 in all. PRINTWSS fills columns 0 to 4 and
        // leaves the narrow column 5 without text.
        for (int c = 0; c < 6; ++c)
            Label7.create(r * 6 + c, ControlSpec::at(720 + c * 840, top, c == 5 ? 300 : 810, kRowHeight));
    }
    const int pageTop = kRowTop + kLogRows * kRowPitch + 60;
    Command1.create(5, ControlSpec::at(720, pageTop, 600, 360).withCaption(QStringLiteral("+")));
    Command1.create(6, ControlSpec::at(1380, pageTop, 600, 360).withCaption(QStringLiteral("-")));
    Command1.create(7, ControlSpec::at(2040, pageTop, 600, 360).withCaption(QStringLiteral("0")));

    Label2.create(7, ControlSpec::at(kBalanceLeft, 240, 600, kRowHeight).withCaption(QStringLiteral("---")));
    Label2.create(5, ControlSpec::at(kBalanceLeft + 1500, 240, 700, kRowHeight).withCaption(QStringLiteral("Day")));
    Label2.create(6, ControlSpec::at(kBalanceLeft + 2250, 240, 700, kRowHeight).withCaption(QStringLiteral("---")));
    // Balance d has its selector at Label1[d], but its interval box, stored interval and days at
    // index d - 1. Label1 needs the shift because 0, 7 and 8 of the same array are the live
    // reading, the reference and the difference.
    for (int d = 1; d <= 6; ++d) {
        const int top = kRowTop + (d - 1) * 420;
        Label1.create(d, ControlSpec::at(kBalanceLeft, top, 600, 360).withCaption(QString::number(d)).withBack(8).withFore(15));
        Text1.create(d - 1, ControlSpec::at(kBalanceLeft + 660, top, 780, 360));
        Label3.create(d - 1, ControlSpec::at(kBalanceLeft + 1500, top, 700, 360).aligned(Alignment::Right));
        Label5.create(d - 1, ControlSpec::at(kBalanceLeft + 2250, top, 900, 360).aligned(Alignment::Right));
    }
    for (int g = 0; g < 8; ++g)
        Label4.create(g, ControlSpec::at(kBalanceLeft + g * 450, kRowTop + 6 * 420, 420, 360).withCaption(QString::number(g + 1)).withBack(0).withFore(15));
    const int liveTop = kRowTop + 7 * 420 + 120;
    Label1.create(0, ControlSpec::at(kBalanceLeft, liveTop, 1800, 480).withCaption(QStringLiteral("--")).withFore(15).withFont(14, true));
    Label1.create(7, ControlSpec::at(kBalanceLeft, liveTop + 540, 1800, 420).withCaption(QStringLiteral("--")));
    Label1.create(8, ControlSpec::at(kBalanceLeft + 1920, liveTop + 540, 1800, 420).withCaption(QStringLiteral("--")).withFore(15));
    const int buttonTop = liveTop + 1140;
    Command1.create(1, ControlSpec::at(kBalanceLeft, buttonTop, 1800, 480).withCaption(QStringLiteral("CALIBRATE")).disabled());
    Command1.create(2, ControlSpec::at(kBalanceLeft + 1920, buttonTop, 900, 480).withCaption(QStringLiteral("+ 1")).disabled());
    Command1.create(3, ControlSpec::at(kBalanceLeft + 2880, buttonTop, 900, 480).withCaption(QStringLiteral("0")));
    Text1.create(kCodeBox, codeBox(ControlSpec::at(kBalanceLeft, buttonTop + 600, 1800, 360)));
    Command1.create(4, ControlSpec::at(kBalanceLeft, buttonTop + 1080, 1800, 480).withCaption(QStringLiteral("SAVE")).disabled());
    Command1.create(0, ControlSpec::at(kBalanceLeft + 1920, buttonTop + 1080, 1800, 480).withCaption(QStringLiteral("END")));
}

// Puts the screen in its starting state before the timer interval is set, so that ticks begin with
// no reference and no calibration in progress. Label4_Click fills the balance columns and ends by
// selecting balance 1.
void QV09F::Form_Load() {
    setHeight(10500);
    centre();
    referenceState_ = 0;
    sentFor_ = 0;
    Label1_Click(1);
    Label4_Click(0);
    // Logging a calibration does not clear this cell, so without the reset a balance number left
    // in it would be followed as a new calibration as soon as the screen opens.
    tables.balanceCalibrateRequests[balanceRequest::kCalibrating] = 0;
    Timer1.setInterval(10);
    pvbvb();
}

void QV09F::pvbvb() {
    try {
        store.messages.adoptStoredLanguage();
    } catch (const std::exception&) {
        // the current language stays
    }
    if (const auto t = message(100)) setCaption(*t);
    captionFrom(Command1, 1, 100);
    captionFrom(Command1, 4, 41);
    captionFrom(Command1, 0, 80);
}

// Mode 0 of accessBalanceLog hands back the number of records through its second argument. Errors
// are not caught here; callers catch them and choose how to report them.
int32_t QV09F::logCount(int16_t log) {
    int32_t n = 0;
    store.balanceLogs.accessBalanceLog(0, n, log);
    return n;
}

// Measures from the stamp of record number count, the newest one, so callers first make sure that
// count is above 0. The age comes back in hours: 36 hours give 1.5 days.
float QV09F::daysSinceLast(int16_t log, int32_t count) {
    float hours = 0;
    hoursSinceStamp(clock, store.balanceLogs, store.bottles.bottleBuffer, count, log, hours);
    return hours / 24.0f;
}

void QV09F::Label1_Click(int index) {
    // Only marks that a reference is wanted. Timer1_Timer takes it from the selected balance once
    // the reading is no longer unstable.
    if (index == 7) {
        referenceState_ = 1;
        return;
    }
    if (index < 1 || index > 6) return;
    for (int d = 1; d <= 6; ++d) Label1[d].setBackColor(8);
    Label1[index].setBackColor(9);
    selectedBalance_ = toInt16Or(valueOf(Label1[index].caption()), 1);
    // The send cell holds a single balance number, so selecting a balance overwrites one that is
    // still waiting there. Timer1_Timer posts a calibration again when this has happened.
    tables.balanceZeroRequests[balanceRequest::kSend] = float(selectedBalance_);
    try {
        PRINTWSS(logCount(selectedBalance_));
    } catch (const std::exception& e) {
        report(QStringLiteral("Balance log %1 could not be read (%2).").arg(selectedBalance_).arg(QString::fromLocal8Bit(e.what())));
    }
}

void QV09F::Label4_Click(int index) {
    if (index != 0) return;
    for (int g = 0; g < 8; ++g) Label4[g].setBackColor(0);
    Label4[0].setBackColor(9);
    for (int d = 1; d <= 6; ++d) {
        Label1[d].setCaption(shown(double(d), "##0"));
        try {
            int32_t rec = d;
            store.balanceLogs.accessBalanceLog(1, rec, kIntervalLog);
            // Record d of the interval log belongs to balance d, with the days in characters 13 to
            // 16, where save puts them.
            const double v = leadingValue(balancelog::field(store.balanceLogs.balanceLogBuffer, 13, 16));
            Label3[d - 1].setCaption(v > 0 ? shown(v, "###0") : QStringLiteral("-"));
            if (const int32_t n = logCount(int16_t(d)); n > 0) Label5[d - 1].setCaption(shown(daysSinceLast(int16_t(d), n), "###0.0"));
        } catch (const std::exception& e) {
            report(QStringLiteral("Balance logs of balance %1 could not be read (%2).").arg(d).arg(QString::fromLocal8Bit(e.what())));
        }
    }
    // Label5 now holds the days since the last calibration. Setting the refresh time back to 0
    // makes the timer replace them with the days left as soon as the clock is more than 60 seconds
    // past midnight.
    lastDaysRefresh_ = 0;
    Label1_Click(1);
}

// Lists records downwards from n, one a row. With n = 14 the rows show 14 to 3; with n = 5 they
// show 5 to 1 and the other seven get a dash and empty cells. Label6[0] thus holds the top record
// number, which the paging buttons read back.
void QV09F::PRINTWSS(int32_t n) {
    for (int r = 0; r < kLogRows; ++r, --n) {
        Label6[r].setCaption(n > 0 ? shown(double(n), "####0") : QStringLiteral("-"));
        if (n < 1) {
            for (int c = 0; c < 5; ++c) Label7[r * 6 + c].setCaption(QString());
            continue;
        }
        // The access takes its record number by reference, so a copy keeps the loop's own counter
        // out of its reach.
        int32_t rec = n;
        store.balanceLogs.accessBalanceLog(1, rec, selectedBalance_);
        const QByteArray& b = store.balanceLogs.balanceLogBuffer;
        Label7[r * 6 + 0].setCaption(QString::fromLatin1(balancelog::field(b, 1, 4)));
        Label7[r * 6 + 1].setCaption(QString::fromLatin1(balancelog::field(b, 5, 6)));
        Label7[r * 6 + 2].setCaption(QString::fromLatin1(balancelog::field(b, 7, 8)));
        Label7[r * 6 + 3].setCaption(QString::fromLatin1(balancelog::field(b, 9, 10)));
        const double v = roundHalfEven(leadingValue(balancelog::field(b, 13, 22)));
        Label7[r * 6 + 4].setCaption(v > 0 ? shown(v, "####0.0#") : QString());
    }
}

void QV09F::Command1_Click(int index) {
    if (!enabledButton(index)) return;
    const int b = selectedBalance_;
    switch (index) {
    case 0: unload(); break;
    case 1:
        // A cell that is not 0 still holds a request waiting to be sent, and a second click must
        // not overwrite it.
        if (tables.balanceCalibrateRequests[b] == 0) {
            tables.balanceCalibrateRequests[b] = 4;
            Command1[1].setEnabled(false);
            tables.balanceCalibrateRequests[balanceRequest::kCalibrating] = float(b);
            tables.balanceZeroRequests[balanceRequest::kSend] = float(b);
            // Forgets an earlier calibration of the same balance. Otherwise the timer would skip
            // the wait for sending and could log a reading taken before this request went out.
            sentFor_ = 0;
        }
        break;
    case 2:
        if (tables.balanceCalibrateRequests[b] == 0) {
            tables.balanceCalibrateRequests[b] = 0.5f;
            tables.balanceZeroRequests[balanceRequest::kSend] = float(b);
        }
        break;
    case 3:
        if (tables.balanceZeroRequests[b] == 0) {
            tables.balanceZeroRequests[b] = 0.5f;
            tables.balanceZeroRequests[balanceRequest::kSend] = float(b);
        }
        break;
    case 4: save(); break;
    case 5:
    case 6:
    case 7: {
        try {
            const int32_t count = logCount(int16_t(b));
            int32_t n = toInt32Or(valueOf(Label6[0].caption()), 0);
            if (index == 5) n += 12;
            if (index == 6) n -= 12;
            if (index == 7) n = count;
            // The order of the two limits matters: the lower one keeps a full page, then the count
            // wins for short logs. With 30 records, "-" goes from 30 to 18, then 6 is raised to
            // 12; "+" goes to 24, then 36 is cut to 30. With 5 records the 12 is cut to 5, and an
            // empty log gives 0 and a page of dashes.
            if (n < 12) n = 12;
            if (n > count) n = count;
            PRINTWSS(n);
        } catch (const std::exception& e) {
            report(QStringLiteral("Balance log %1 could not be read (%2).").arg(b).arg(QString::fromLocal8Bit(e.what())));
        }
        break;
    }
    default: break;
    }
}

// Writes the six intervals one record at a time and stops at the first failure. SAVE is disabled
// only after the last write, so after a failure it can be pressed again, which rewrites all six.
void QV09F::save() {
    for (int i = 1; i <= 6; ++i) {
        const int16_t d = toInt16Or(valueOf(Label1[i].caption()), int16_t(i));
        const QString s = trimBlanks(Text1[i - 1].text());
        double v = roundHalfEven(valueOf(s));
        // An interval that is no number of days is refused like one too large.
        if (v > 9999 || v < 0 || (!s.isEmpty() && !balancelog::hasLeadingNumber(s))) {
            v = 0;
            Text1[i - 1].setText(QString());
        }
        QByteArray rec(30, ' ');
        // Offset 12 is character 13, where Label4_Click reads the interval: 45 days are stored as
        // 0045, the rest of the record being blanks.
        rec.replace(12, 4, formatPicture(v, "0000"));
        try {
            store.balanceLogs.balanceLogBuffer = rec;
            int32_t n = d;
            store.balanceLogs.accessBalanceLog(2, n, kIntervalLog);
        } catch (const std::exception& e) {
            report(QStringLiteral("SAVE FAILED: the interval of balance %1 was not written (%2); balances before it were "
                                  "written. Save again once the fault is cleared.")
                       .arg(d)
                       .arg(QString::fromLocal8Bit(e.what())));
            return;
        }
    }
    Command1[4].setEnabled(false);
}

void QV09F::Label2_Click(int index) {
    if (index != 2) return;
    fillCodeBox(AccessCode::Calibration);
    enableButtons({1, 2});
}

void QV09F::Label7_Click(int index) {
    if (index == 71) enableButtons({4});
}

// The code box is handled here alone and does not reach the base class. The settings code enables
// SAVE and CALIBRATE, the calibration code CALIBRATE and "+ 1"; a code that opens neither leaves
// the buttons as they were.
void QV09F::boxLostFocus(int index) {
    if (index != kCodeBox) {
        SetupScreen::boxLostFocus(index);
        return;
    }
    const QString typed = Text1[kCodeBox].text();
    if (codes.opens(AccessCode::Settings, typed)) enableButtons({4, 1});
    if (codes.opens(AccessCode::Calibration, typed)) enableButtons({1, 2});
}

// Accepts at most four characters, which keeps an entry within the four digits save stores.
// Fractions are rounded half to even, so 12.5 becomes 12 and 13.5 becomes 14.
void QV09F::checkEntry(int index, const QString& s) {
    if (index < 0 || index > 5) return;
    if (s.size() >= 5 || valueOf(s) < 0 || (!s.isEmpty() && !balancelog::hasLeadingNumber(s))) {
        emptyBox(index);
        return;
    }
    setBoxText(index, shown(roundHalfEven(valueOf(s)), "####0"));
}

// The cell is a float, and the result is used as a table index, so only the whole numbers 1 to 6
// pass; 0, 2.5 or 7 give 0.
int QV09F::calibratingBalance() const {
    const float c = tables.balanceCalibrateRequests[balanceRequest::kCalibrating];
    return c >= 1 && c <= 6 && c == std::floor(c) ? int(c) : 0;
}

// Builds the record PRINTWSS reads back: the stamp from character 1, the reading in characters 13
// to 22, so 100.25 is stored as 0000100.25. The buffer must be filled just before the write, since
// other accesses share it.
void QV09F::logCalibration(int b) {
    QByteArray rec(30, ' ');
    rec.replace(0, 12, balancelog::stamp(clock));
    rec.replace(12, 10, formatPicture(tables.balanceCell(b, balance::kReading), "0000000.00"));
    store.balanceLogs.balanceLogBuffer = rec;
    int32_t n = 0;
    store.balanceLogs.accessBalanceLog(2, n, int16_t(b));
}

void QV09F::Timer1_Timer() {
    const int b = selectedBalance_;
    const float reading = tables.balanceCell(b, balance::kReading);
    const float status = tables.balanceCell(b, balance::kStatus);
    // The status doubles as a colour number when it is whole and between 0 and 15; anything else
    // is shown in colour 12.
    const Colour statusColour = status >= 0 && status <= 15 && status == std::floor(status) ? Colour(int(status)) : Colour(12);
    if (tables.balanceCalibrateRequests[b] != 0) {
        Label1[0].setCaption(QStringLiteral("====="));
        Label1[0].setBackColor(12);
    } else {
        Label1[0].setCaption(shown(reading, "####0.00#"));
        Label1[0].setBackColor(statusColour);
    }

    // The calibration of balance c (posted here or by the automatic check):
    // once the controller has sent it, the readings before it no longer
    // count; its result is the first stable reading above 50 g after that.
    if (const int c = calibratingBalance(); c > 0) {
        // Works in two steps on separate ticks. First the request cell must return to 0, whereupon
        // the old readings are reset and sentFor_ is set; only later ticks look for the result, so
        // a reading from before the request cannot be logged.
        if (sentFor_ != c) {
            if (tables.balanceCalibrateRequests[c] == 0) {
                resetBalanceReadings(tables, c);
                sentFor_ = c;
            } else if (tables.balanceZeroRequests[balanceRequest::kSend] == 0) {
                // Another balance's selection took the controller's cell
                // before the calibration went out: post it again.
                tables.balanceZeroRequests[balanceRequest::kSend] = float(c);
            }
        } else if (tables.balanceCell(c, balance::kStatus) == balance::kStable &&
                   tables.balanceCell(c, balance::kReading) > kLoggedAbove) {
            try {
                logCalibration(c);
            } catch (const std::exception& e) {
                report(QStringLiteral("The calibration of balance %1 could not be logged (%2).").arg(c).arg(QString::fromLocal8Bit(e.what())));
            }
            // The screen closes even if the log write failed, after that was reported. The return
            // keeps the rest of the tick from working on a closed screen.
            unload();
            return;
        }
    }

    const float now = clock.secondsSinceMidnight();
    // The absolute difference also covers midnight, when the seconds start again: from 86390 to 5
    // it is 86385, so the refresh still takes place.
    if (std::fabs(now - lastDaysRefresh_) > 60) {
        for (int k = 1; k <= 6; ++k) {
            const int16_t d = toInt16Or(valueOf(Label1[k].caption()), int16_t(k));
            try {
                // Interval minus age: 30 days with the last calibration 12.25 days ago shows
                // 17.75, and an overdue balance shows a negative number.
                if (const int32_t n = logCount(d); n > 0)
                    Label5[k - 1].setCaption(shown(float(valueOf(Label3[k - 1].caption())) - daysSinceLast(d, n), "##0.00"));
            } catch (const std::exception& e) {
                // Goes to the log instead of the operator, because this refresh repeats about
                // every minute. The refresh time is set after a failure too, so the next attempt
                // waits as long.
                qCWarning(lcSetup) << "QV09F: balance log" << d << "not read:" << e.what();
            }
        }
        lastDaysRefresh_ = now;
    }

    if (referenceState_ == 1) {
        Label1[7].setCaption(QStringLiteral("---"));
        // Ends the whole tick while the balance is unstable, so anything added below would be
        // skipped until the reference is taken.
        if (status == balance::kUnstable) return;
        Label1[7].setCaption(shown(reading, "####0.00#"));
        referenceState_ = 2;
    }
    if (referenceState_ == 2) {
        // Subtracts the reference as displayed: with 100.25 shown and a reading of 150.75 the
        // difference is 50.50. It follows the selected balance, so the reference stays from the
        // earlier one if the selection changes.
        Label1[8].setCaption(shown(reading - float(valueOf(Label1[7].caption())), "####0.00#"));
        Label1[8].setBackColor(statusColour);
    }
}

}  // namespace qv
