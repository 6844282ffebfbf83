/*
 * Runs two step sequences on the four balances, a repeat test and an automatic check, and shows
 * readings, results and logged records. Timer1_Timer drives both: a sequence runs while the kStep
 * cell of its state array is above 0, and starting one sets the other's step to 0. Both work
 * through the gantry and transfer sequence cells in the shared tables, so a start waits until
 * runsIdle. auto33 logs a result and get666 shows it again. Leaving goes through endScreen, which
 * may hide the screen until the motion has ended; Form_Unload then puts the changed machine
 * settings back.
 */
#include "setup/QV09A5.h"

#include "platform/Clock.h"
#include "platform/Values.h"
#include "setup/BalanceLogText.h"
#include "editing/SetupLog.h"
#include "platform/forms/ScreenRegistry.h"
#include "station/MainScreenPlugins.h"
#include "store/MachineTables.h"
#include "store/SequenceCells.h"
#include "store/Store.h"

#include <cmath>
#include <exception>

namespace qv {

namespace {

// The right-hand part starts behind four head columns: 1800 + 4 x 1560 + 240 = 8280.
constexpr int kColumnLeft = 1800, kColumnPitch = 1560, kColumnWidth = 1500;
constexpr int kGridTop = 480, kGridPitch = 420, kGridHeight = 390;
constexpr int kRightLeft = kColumnLeft + 4 * kColumnPitch + 240;

using balancelog::shown;

// A whole status from 0 to 15 is used as the colour number itself; anything else, NaN included,
// shows as colour 12. So 7 gives colour 7, while 7.5 and 16 give 12. The range is tested before
// the cast, since converting a float outside the range of int is undefined.
Colour statusColour(float status) {
    return status >= 0 && status <= 15 && status == std::floor(status) ? Colour(int(status)) : Colour(12);
}

}  // namespace

// The stored callback holds a reference to the screen registry, so the registry must outlive the
// last use of the callback.
void plugScheduledBalanceCheck(MainScreenPlugins& plugins, ScreenRegistry& screens) {
    plugins.showBalanceCheck = [&screens] { screens.show(QStringLiteral("QV09A5")); };
}

QV09A5::QV09A5(WindowManager& windows, const SetupServices& services)
    : SetupScreen(windows, QStringLiteral("QV09A5"), services) {
    // The "save" button of the pattern is here button 1, which starts the repeat test. The code
    // unlocks button 4, the automatic check.
    usePattern({.boxes = &Text1,
                .buttons = &Command1,
                .codeBox = kCodeBox,
                .lastBoxes = {kCyclesBox},
                .lastEnter = LastEnter::SaveIfEnabled,
                .saveButton = 1,
                .codeUnlocks = {4}});
    onLoad([this] { Form_Load(); });
    // Shown again while END waits for a run to end: it stays open.
    onActivate([this] { closing_ = false; });
    Timer1.onTimer([this] { Timer1_Timer(); });
    Command1.onClick([this](int i) { Command1_Click(i); });
    Command2.onClick([this](int i) { Command2_Click(i); });
    Command3.onClick([this](int i) { Command3_Click(i); });
    Label1.onClick([this](int i) { Label1_Click(i); });
    Label2.onClick([this](int i) { Label2_Click(i); });
    Label3.onClick([this](int i) { Label3_Click(i); });
    // Returning false keeps the close box from closing the screen by itself; endScreen decides
    // whether it unloads now or waits for a run.
    onQueryClose([this] {
        endScreen();
        return false;
    });
}

void QV09A5::design() {
    setCaption(QStringLiteral("QV09A5"));
    setGeometry(0, 0, kRightLeft + 4200, 9000);
    const char* rows[] = {"", "g", "Tare", "Weight", "%", "Sum"};
    for (int r = 1; r < 6; ++r)
        Label2.create(18 + r, ControlSpec::at(120, kGridTop + r * kGridPitch, 1560, kGridHeight).withCaption(QString::fromLatin1(rows[r])));
    // Label1 is a grid of four heads per row, index (h - 1) + 4 x row: 0..3 headings, 4..7 live
    // readings, 8..11 tare, 12..15 weight, 16..19 per cent, 20..23 sum. Weight of head 3 is
    // therefore 2 + 12 = 14. The other methods use these numbers directly.
    for (int h = 1; h <= 4; ++h) {
        const int left = kColumnLeft + (h - 1) * kColumnPitch;
        Label1.create(h - 1, ControlSpec::at(left, kGridTop, kColumnWidth, kGridHeight).withCaption(QString::number(h)).withBack(0).withFore(15).aligned(Alignment::Center));
        Label1.create(h + 3, ControlSpec::at(left, kGridTop + kGridPitch, kColumnWidth, kGridHeight).withFore(15).aligned(Alignment::Right));
        for (int r = 2; r < 6; ++r)
            Label1.create(h - 1 + 4 * r, ControlSpec::at(left, kGridTop + r * kGridPitch, kColumnWidth, kGridHeight).aligned(Alignment::Right));
        Label3.create(h - 1, ControlSpec::at(left, kGridTop + 6 * kGridPitch + 120, kColumnWidth, kGridHeight).withCaption(QString::number(h)).withBack(0).withFore(15).aligned(Alignment::Center));
    }
    const int lampTop = kGridTop + 7 * kGridPitch + 240;
    for (int k = 9; k <= 13; ++k)
        Label2.create(k, ControlSpec::at(kColumnLeft + (k - 9) * 1260, lampTop, 1200, kGridHeight).withBack(8));
    const int logTop = lampTop + 600;
    Command3.create(0, ControlSpec::at(120, logTop, 480, 390).withCaption(QStringLiteral("-")));
    Command3.create(1, ControlSpec::at(660, logTop, 480, 390).withCaption(QStringLiteral("+")));
    Command3.create(2, ControlSpec::at(1200, logTop, 480, 390).withCaption(QStringLiteral("0")));
    Label1.create(24, ControlSpec::at(1800, logTop, 900, 390).aligned(Alignment::Right));
    Label2.create(4, ControlSpec::at(2820, logTop, 2400, 390));
    Label2.create(17, ControlSpec::at(5400, logTop, 2400, 390));
    Label4.create(0, ControlSpec::at(120, logTop + 540, kRightLeft - 240, 390));

    // Right side: the boxes, the start and cancel buttons, the steps.
    int top = 480;
    // Returns the current top and then moves it down by h. row(0) leaves it where it is, so a
    // label lands on the same line as the control created next; the order of the calls is the
    // layout.
    const auto row = [&top](int h = 450) { const int t = top; top += h; return t; };
    Label2.create(5, ControlSpec::at(kRightLeft, row(0), 1800, 360));
    Text1.create(kBottleBox, ControlSpec::at(kRightLeft + 1860, row(), 900, 360));
    Label2.create(6, ControlSpec::at(kRightLeft, row(0), 1800, 360));
    Text1.create(kPositionBox, ControlSpec::at(kRightLeft + 1860, row(), 900, 360));
    Text1.create(kWeightBox, ControlSpec::at(kRightLeft + 1860, row(), 900, 360).withCaption(QStringLiteral("1000")));
    Label2.create(2, ControlSpec::at(kRightLeft, row(0), 1800, 360));
    Text1.create(kCyclesBox, ControlSpec::at(kRightLeft + 1860, row(), 900, 360).withCaption(QStringLiteral("30")));
    Text1.create(kCodeBox, codeBox(ControlSpec::at(kRightLeft + 1860, row(), 1500, 360)));
    Label2.create(3, ControlSpec::at(kRightLeft, row(0), 1800, 360));
    Command1.create(1, ControlSpec::at(kRightLeft + 1860, row(540), 1800, 480).withCaption(QStringLiteral("TEST")).disabled());
    Command1.create(3, ControlSpec::at(kRightLeft + 1860, row(540), 1800, 480).withCaption(QStringLiteral("CANCEL")).disabled());
    Label2.create(16, ControlSpec::at(kRightLeft, row(0), 1800, 360));
    Command1.create(4, ControlSpec::at(kRightLeft + 1860, row(540), 1800, 480).withCaption(QStringLiteral("CHECK")).disabled());
    Command2.create(0, ControlSpec::at(kRightLeft + 1860, row(540), 1800, 480).withCaption(QStringLiteral("CANCEL")).disabled());
    // The five OK buttons share one line and read top directly; the row call after the loop makes
    // the single step down.
    for (int i = 1; i <= 5; ++i)
        Command2.create(i, ControlSpec::at(kRightLeft + (i - 1) * 720, top, 690, 420).withCaption(QStringLiteral("OK")).disabled());
    row(540);
    Command2.create(6, ControlSpec::at(kRightLeft, row(540), 1800, 480).withCaption(QStringLiteral("REDO")).disabled());
    // row has already moved past the REDO button, so top - 540 brings this button back onto that
    // line. Another row call in between would shift it.
    Command1.create(5, ControlSpec::at(kRightLeft + 1860, top - 540, 900, 480).withCaption(QStringLiteral("+1")).disabled());
    Label2.create(7, ControlSpec::at(kRightLeft, row(0), 1800, 360).withBack(0).withFore(15));
    Label2.create(8, ControlSpec::at(kRightLeft + 1860, row(), 1800, 360).withBack(0).withFore(15));
    Label2.create(0, ControlSpec::at(kRightLeft, row(0), 900, 360).aligned(Alignment::Right));
    Label2.create(1, ControlSpec::at(kRightLeft + 960, row(0), 900, 360).aligned(Alignment::Right));
    Label2.create(15, ControlSpec::at(kRightLeft + 1920, row(), 900, 360).aligned(Alignment::Right));
    Command1.create(2, ControlSpec::at(kRightLeft + 1860, row(540), 900, 480).withCaption(QStringLiteral("~")).disabled());
    Command1.create(0, ControlSpec::at(kRightLeft + 1860, row(), 1800, 480).withCaption(QStringLiteral("END")));
}

void QV09A5::Form_Load() {
    centre();
    closing_ = false;
    rampParked_ = false;
    // One character per head, four in all. If the record can't be read, four blanks take part in
    // no check, and the screen still opens.
    try {
        headMask = store.settings.readText(44, 9).left(4);
    } catch (const std::exception& e) {
        headMask = QByteArray(4, ' ');
        report(QStringLiteral("QV44.DAT record 9 could not be read (%1): no head takes part in the automatic check.")
                   .arg(QString::fromLocal8Bit(e.what())));
    }
    Timer1.setInterval(10);
    // Selects head 1 for the check and, through Label1_Click, as the reference; the next call sets
    // manual mode off. Both leave the labels and the state cells in agreement.
    Label3_Click(0);
    Label2_Click(8);
    try {
        get666(0);
    } catch (const std::exception& e) {
        report(QStringLiteral("The balance logs could not be read (%1).").arg(QString::fromLocal8Bit(e.what())));
    }
    // putSettingsBack undoes these two settings when the screen unloads, so a further setting
    // changed here needs its counterpart there.
    tables.plcWriteMailbox[plcWord::kCommand] = 1;
    tables.targetZMode = 0;
    repeatTestState[seqcell::kStep] = 0;
    autoCheckState[seqcell::kStep] = 0;
    pvbvb();
    // Stays 0 when the record can't be read or holds no number, and 0 fails the range test below,
    // so no check starts by itself.
    int32_t p = 0;
    try {
        p = toInt32Or(leadingValue(store.settings.readText(44, 16), 3), 0);
    } catch (const std::exception& e) {
        qCWarning(lcSetup) << "QV09A5: QV44.DAT record 16 not read:" << e.what();
    }
    // Starts the check without a key press, when the launch cell holds 9 and the stored position
    // lies within 1..kLastPosition. The button must be enabled first, because Command1_Click
    // ignores a disabled one.
    if (p > 0 && p <= kLastPosition && tables.balanceCheckLaunch == 9) {
        Text1[kPositionBox].setText(shown(double(p), "##0"));
        Command1[4].setEnabled(true);
        Command1_Click(4);
    }
}

void QV09A5::pvbvb() {
    try {
        store.messages.adoptStoredLanguage();
    } catch (const std::exception&) {
        // the current language stays
    }
    // Without a stored text the caption given in design stays.
    if (const auto t = message(1112)) setCaption(*t);
    captionFrom(Command1, 0, 80);
    captionFrom(Command1, 1, 1753);
    captionFrom(Command1, 3, 342);
    captionFrom(Command1, 4, 1065);
    captionFrom(Command2, 0, 342);
    for (int i = 1; i <= 5; ++i) captionFrom(Command2, i, 343);
    captionFrom(Command2, 6, 1295);
    captionFrom(Label2, 7, 174);
    captionFrom(Label2, 8, 173);
    captionFrom(Label2, 3, 287);
    captionFrom(Label2, 16, 287);
    captionFrom(Label2, 9, 912);
    captionFrom(Label2, 2, 13);
    captionFrom(Label2, 5, 13);
    captionFrom(Label2, 6, 2066);
    captionFrom(Label2, 10, 622);
    captionFrom(Label2, 11, 1065);
    captionFrom(Label2, 12, 1755);
    captionFrom(Label2, 13, 1212);
}

QString QV09A5::cell(int index) const { return Label1[index].caption(); }
void QV09A5::setCell(int index, const QString& text) { Label1[index].setCaption(text); }
QString QV09A5::text(int box) const { return Text1[box].text(); }
void QV09A5::setText(int box, const QString& t) { Text1[box].setText(t); }

// Idle means that neither sequence has a step above 0; a step of 0 or below counts as ended. It
// gates new starts, the unloading and the return of the ramp.
bool QV09A5::runsIdle() const { return !(tables.gantrySequence[gantry::kStep] > 0) && !(tables.transferSequence[transfer::kStep] > 0); }

void QV09A5::Timer1_Timer() {
    // While the automatic check is still running, this block is passed over and the timer goes on
    // driving it on the hidden screen. The return after unload keeps the rest of the tick from
    // working on a screen that has been left.
    if (closing_ && !(autoCheckState[seqcell::kStep] > 0)) {
        // END during a run: the run ends first, then the settings go back.
        if (!runsIdle()) return;
        unload();
        return;
    }
    // Balances count from 1, so balance b shows in Label1 b + 3, the row 4..7.
    for (int b = 1; b <= 4; ++b) {
        Label1[b + 3].setCaption(shown(tables.balanceCell(b, balance::kReading), "####0.00#"));
        Label1[b + 3].setBackColor(statusColour(tables.balanceCell(b, balance::kStatus)));
    }
    // An exception inside a step ends the test: cancelTest sets the step to 0, so the next tick
    // doesn't run into the same failure again.
    if (repeatTestState[seqcell::kStep] > 0) {
        try {
            AA11();
        } catch (const std::exception& e) {
            cancelTest();
            report(QStringLiteral("The repeat test was stopped: %1").arg(QString::fromLocal8Bit(e.what())));
        }
    }
    if (autoCheckState[seqcell::kStep] > 0) {
        try {
            ttwwtts();
        } catch (const std::exception& e) {
            Command2_Click(0);
            report(QStringLiteral("The automatic balance check was stopped: %1").arg(QString::fromLocal8Bit(e.what())));
        }
    }
    // Read after the steps above have run, so a sequence that ended in this very tick already
    // counts as stopped and the ramp can go back at once if the motion is idle too.
    const bool running = repeatTestState[seqcell::kStep] > 0 || autoCheckState[seqcell::kStep] > 0;
    if (repeatTestState[seqcell::kStep] > 0) Label4[0].setCaption(repeat_.waiting());
    // A set-down cut short by a cancel: its run ends first, then the ramp goes back.
    if (!running && rampParked_ && runsIdle()) restoreRamp();
}

// Hands the tick to the check object with this screen as its context; without one the tick does
// nothing.
void QV09A5::ttwwtts() {
    if (check_) check_->ttwwtts(*this);
}

// An index without a button counts as disabled. Calls from code pass the same gate as key presses,
// so they need the button enabled beforehand.
bool QV09A5::press(ButtonArray& array, int index) const {
    const CommandButton* b = array.get(index);
    return b && b->enabled();
}

void QV09A5::Command1_Click(int index) {
    if (!press(Command1, index)) return;
    switch (index) {
    case 0: endScreen(); break;
    case 1:
        // The sequences share the gantry cells, so clearing the targets during a run would take
        // them away from the motion under way.
        if (!runsIdle()) return;
        for (int i = 8; i <= 23; ++i) Label1[i].setCaption(QString());
        clearGantryTargets();
        // The order matters: fill also clears the head cell, which Label1_Click(0) then sets to 1.
        // The step is set after the fields are cleared and the buttons switched, because a step
        // above 0 is what makes the timer run the test.
        repeatTestState.fill(0);
        Label4[0].setCaption(QString());
        Label1_Click(0);
        Command1[1].setEnabled(false);
        Command1[3].setEnabled(true);
        Command1[4].setEnabled(false);
        repeatTestState[seqcell::kStep] = 1;
        autoCheckState[seqcell::kStep] = 0;
        break;
    case 2: open(QStringLiteral("QV09F"), Modality::Modal); break;
    case 3: cancelTest(); break;
    case 4:
        // Not over a check still bringing its weight back.
        if (!runsIdle() || autoCheckState[seqcell::kStep] > 0) return;
        // Tested before anything is cleared, so without a check object the results and buttons
        // stay as they were.
        if (!check_) {
            qCWarning(lcSetup) << "QV09A5: the automatic balance check is not available";
            Label2[0].setCaption(QStringLiteral("---"));
            return;
        }
        for (int i = 8; i <= 23; ++i) Label1[i].setCaption(QString());
        clearGantryTargets();
        // As with the repeat test, the state is cleared before Label3_Click(0) writes head 1 into
        // it, and the step comes after the buttons.
        autoCheckState.fill(0);
        Label3_Click(0);
        Command1[1].setEnabled(false);
        Command1[2].setEnabled(false);
        Command1[4].setEnabled(false);
        Command2[0].setEnabled(true);
        autoCheckState[seqcell::kStep] = 1;
        repeatTestState[seqcell::kStep] = 0;
        break;
    // The head number is an index into the request cells, so values outside 1..4 are dropped. A
    // request is placed just when the cell is 0; pressing again while one is pending changes
    // nothing.
    case 5: {
        const int h = int(autoCheckState[seqcell::kHead]);
        if (h < 1 || h > 4) return;
        if (tables.balanceCalibrateRequests[h] == 0) {
            tables.balanceCalibrateRequests[h] = 0.5f;
            tables.balanceZeroRequests[balanceRequest::kSend] = float(h);
        }
        break;
    }
    default: break;
    }
}

// END and the close box.
void QV09A5::endScreen() {
    tables.plcWriteMailbox[plcWord::kCommand] = 0;
    repeatTestState[seqcell::kStep] = 0;
    // stop answers whether the check still has work to do. If so its step must survive, as the
    // timer needs it to carry on; otherwise it is set to 0 here.
    const bool checkGoesOn = check_ && autoCheckState[seqcell::kStep] > 0 && check_->stop(*this, CheckStop::End);
    if (!checkGoesOn) autoCheckState[seqcell::kStep] = 0;
    // With nothing moving the screen unloads at once. Otherwise it hides with closing_ set, and
    // Timer1_Timer unloads it when the check and both sequences have ended.
    if (!checkGoesOn && runsIdle()) {
        unload();
    } else {
        closing_ = true;
        hide();
    }
}

// Stops the step sequence and resets the buttons, but leaves a gantry or transfer run already
// started to finish. A parked ramp is put back by the timer after that.
void QV09A5::cancelTest() {
    Label4[0].setCaption(QString());
    Command1[1].setEnabled(true);
    Command1[3].setEnabled(false);
    Command1[4].setEnabled(true);
    repeatTestState[seqcell::kStep] = 0;
}

void QV09A5::Command2_Click(int index) {
    if (!press(Command2, index)) return;
    // The step each button leads to, by its index: CANCEL (0) gives 0, the OK buttons 1..5 give 2,
    // 4, 6, 7 and 9, REDO (6) gives 88. The numbers must match the steps of the automatic check.
    static constexpr float kNext[] = {0, 2, 4, 6, 7, 9, 88};
    if (index < 0 || index > 6) return;
    autoCheckState[seqcell::kStep] = kNext[index];
    switch (index) {
    case 0:
        for (int i : {4, 1, 2}) Command1[i].setEnabled(true);
        for (int i = 0; i <= 5; ++i) Command2[i].setEnabled(false);
        // Called after the step has been set to 0 and the buttons reset, so that whatever step
        // stop leaves behind stands.
        if (check_) check_->stop(*this, CheckStop::Cancel);
        break;
    case 1:
        Command2[1].setEnabled(false);
        Command2[0].setEnabled(true);
        break;
    // The last OK and REDO are two answers to one question; either one locks both.
    case 5:
    case 6:
        Command2[5].setEnabled(false);
        Command2[6].setEnabled(false);
        break;
    default: Command2[index].setEnabled(false); break;
    }
}

// Moves through log 10: "-" one back, "+" one on, "0" to the newest. Mode 0 of accessBalanceLog
// puts the number of records into n.
void QV09A5::Command3_Click(int index) {
    if (index < 0 || index > 2) return;
    try {
        int32_t n = 0;
        store.balanceLogs.accessBalanceLog(0, n, 10);
        int32_t k = toInt32Or(valueOf(Label1[24].caption()), 0);
        if (index == 0) k -= 1;
        if (index == 1) k += 1;
        if (index == 2) k = n;
        // The lower limit comes first and the upper one last, so an empty log ends at 0 rather
        // than 1. With 12 records, "+" at 12 gives 13 and comes back to 12; with none, k becomes 1
        // and then 0.
        if (k < 1) k = 1;
        if (k > n) k = n;
        get666(k);
    } catch (const std::exception& e) {
        report(QStringLiteral("Balance log 10 could not be read (%1).").arg(QString::fromLocal8Bit(e.what())));
    }
}

// Shows record k of the repeat test logs; 0 stands for the newest, whose number the call puts into
// k. If k is still 0 the log is empty and the result fields keep what they show.
void QV09A5::get666(int32_t k) {
    BalanceLogs& logs = store.balanceLogs;
    if (k == 0) logs.accessBalanceLog(0, k, 10);
    Label1[24].setCaption(shown(double(k), "###0"));
    if (k > 0) {
        int32_t rec = k;
        logs.accessBalanceLog(1, rec, 10);
        // Both reads go through the one shared buffer, so the record is copied before the next
        // read replaces it.
        const QByteArray r = logs.balanceLogBuffer;
        Label2[4].setCaption(balancelog::shownStamp(r));
        // Four characters per head from position 13 on: the third head (h = 2) is at 21..24.
        for (int h = 0; h < 4; ++h)
            Label1[16 + h].setCaption(QString::fromLatin1(balancelog::field(r, 13 + 4 * h, 16 + 4 * h)));
        // Log 11 holds the weights under the same record number as log 10, seven characters per
        // head: the third head is at 15..21. rec is set anew because the call takes it by
        // reference.
        rec = k;
        logs.accessBalanceLog(1, rec, 11);
        const QByteArray w = logs.balanceLogBuffer;
        for (int h = 0; h < 4; ++h)
            Label1[12 + h].setCaption(shown(leadingValue(balancelog::field(w, 1 + 7 * h, 7 + 7 * h)), "###0.00"));
    }
    // The time of the newest automatic check is shown whatever k is; an empty log leaves the label
    // as it was.
    int32_t n = 0;
    logs.accessBalanceLog(0, n, BalanceLogs::kAutomaticCheckLog);
    if (n > 0) {
        logs.accessBalanceLog(1, n, BalanceLogs::kAutomaticCheckLog);
        Label2[17].setCaption(balancelog::shownStamp(logs.balanceLogBuffer));
    }
}

// The result replaces sum; nothing is added to the value passed in.
void QV09A5::AUADD(float& sum, int16_t reference) { sum = evaluation::deviations(*this, reference); }

// Picks the reference head and logs the result. Kind 1 goes into logs 10 and 11, kind 2 into the
// automatic check log, and kind 0 or below writes nothing. Without a best reference kind 1 isn't
// logged either.
void QV09A5::auto33(int16_t kind) {
    int best = evaluation::bestReference(*this);
    if (kind <= 0) return;
    // A completed automatic check is always logged, so that the scheduler
    // sees it done, also when its heads agree exactly or only one took part.
    if (best == 0 && kind == 2) best = evaluation::firstUsableHead(*this);
    if (best == 0 && kind != 2) return;
    // Selecting the reference recomputes the deviations for it, so this comes before the record is
    // built. With no reference the per cent row is blanked, so that figures of an earlier choice
    // don't stay.
    if (best > 0)
        Label1_Click(best - 1);
    else
        for (int k = 16; k <= 19; ++k) Label1[k].setCaption(QString());
    BalanceLogs& logs = store.balanceLogs;
    // The record has to be in the shared buffer before the call with mode 2, which writes it.
    logs.balanceLogBuffer = evaluation::deviationRecord(*this);
    int32_t n = 0;
    logs.accessBalanceLog(2, n, kind == 1 ? int16_t(10) : BalanceLogs::kAutomaticCheckLog);
    // Each logged repeat test writes one record to both logs, which keeps their numbers equal;
    // get666 relies on that when it reads both with one number.
    if (kind == 1) {
        logs.balanceLogBuffer = evaluation::weightRecord(*this);
        logs.accessBalanceLog(2, n, 11);
    }
    get666(0);
}

// Makes one of the four heads the reference and recomputes the deviations. The handler serves the
// whole array, so clicks on the result rows and the log number (4 and up) are dropped. Heads count
// from 1 in referenceHead and in the state cell.
void QV09A5::Label1_Click(int index) {
    if (index < 0 || index > 3) return;
    for (int i = 0; i <= 3; ++i) Label1[i].setBackColor(0);
    Label1[index].setBackColor(9);
    referenceHead = int16_t(index + 1);
    repeatTestState[seqcell::kHead] = float(index + 1);
    float sum = 0;
    AUADD(sum, referenceHead);
}

// Chooses the head for the automatic check and makes it the reference as well; Label1_Click alone
// moves the reference and leaves checkHead as it is.
void QV09A5::Label3_Click(int index) {
    if (index < 0 || index > 3) return;
    for (int i = 0; i <= 3; ++i) Label3[i].setBackColor(0);
    Label3[index].setBackColor(9);
    checkHead = int16_t(index + 1);
    autoCheckState[seqcell::kHead] = float(index + 1);
    Label1_Click(index);
}

// Some labels act as keys. 7 and 8 switch manual mode on and off, with the colours showing which
// one holds; switching it on needs the Settings code in the code box, switching it off doesn't.
void QV09A5::Label2_Click(int index) {
    switch (index) {
    case 3: enableButtons({1}); break;
    case 7:
        if (codes.opens(AccessCode::Settings, Text1[kCodeBox].text())) {
            manualMode = 1;
            Label2[7].setBackColor(9);
            Label2[8].setBackColor(0);
        }
        break;
    case 8:
        manualMode = 0;
        Label2[7].setBackColor(0);
        Label2[8].setBackColor(9);
        break;
    case 9: enableButtons({2}); break;
    case 16: enableButtons({4}); break;
    default: break;
    }
}

void QV09A5::checkEntry(int index, const QString& s) {
    switch (index) {
    case kCodeBox: emptyBox(index); break;  // a right code never gets here
    case kBottleBox:
    case kPositionBox:
        // Length counts as well as value: "0012" is emptied for its four characters although it
        // reads as 12.
        if (s.size() >= 4 || valueOf(s) > kLastPosition) emptyBox(index);
        break;
    case kWeightBox:
        // The weight is fixed at 1000, and any other value is replaced by it. "1000.0" stays,
        // being six characters long and equal to 1000.
        if (s.size() > 6 || valueOf(s) != 1000) setBoxText(index, QStringLiteral("1000"));
        break;
    default: break;
    }
}

// Each place has six records in settings file 66, of which the first four are read here. Place 3
// has base 12, so X, Y, Z1 and Z2 come from records 13 to 16. p counts from 1; a field without a
// usable number gives 0, and a failed read throws to the caller.
QV09A5::Position QV09A5::position(int p) {
    Position out;
    const int16_t base = int16_t((p - 1) * 6);
    const auto value = [&](int k) { return toInt32Or(leadingValue(store.settings.readText(66, int16_t(base + k)), 7), 0); };
    out.x = value(1);
    out.y = value(2);
    out.z1 = value(3);
    out.z2 = value(4);
    return out;
}

int32_t QV09A5::turntableTarget(int16_t rec) { return toInt32Or(leadingValue(store.settings.readText(55, rec), 6), 0); }

// first is the cell for X; Y and Z lie at fixed offsets from it, so source and destination can
// share this method. The height is Z1; Z2 isn't used.
void QV09A5::setFirstHand(int first, const Position& p) {
    tables.gantrySequence[first] = float(p.x);
    tables.gantrySequence[first + gantry::kOffsetY] = float(p.y);
    tables.gantrySequence[first + gantry::kOffsetZ] = float(p.z1);
}

// Clears two inclusive ranges of cells, which relies on the order of the gantry constants: a cell
// put between the ends of a range is zeroed too.
void QV09A5::clearGantryTargets() {
    for (int c = gantry::kFirstSourceX; c <= gantry::kFirstDestinationZ; ++c) tables.gantrySequence[c] = 0;
    for (int c = gantry::kSecondSourceX; c <= gantry::kSecondDestinationZ; ++c) tables.gantrySequence[c] = 0;
}

// The end code is written before the step, because a step above 0 marks the run as started and the
// end code must be in place by then.
void QV09A5::startGantryRun(float start, float stop) {
    tables.gantrySequence[gantry::kEndCode] = stop;
    tables.gantrySequence[gantry::kStep] = start;
}

// Clears the cells of the previous run and takes the hand height from the gantry's travel height,
// which must be set before this call. The step comes last, as in startGantryRun.
void QV09A5::startTransferRun() {
    for (int c : {transfer::kSpare, transfer::kTargetY, transfer::kTargetX, transfer::kRetried}) tables.transferSequence[c] = 0;
    tables.transferSequence[transfer::kHandHeight] = tables.gantrySequence[gantry::kTravelHeight];
    tables.transferSequence[transfer::kStep] = 1;
}

// Swaps in the set-down ramp and keeps the old one. Just the first call stores it: with a ramp of
// 50, a second call would otherwise keep kSetDownRamp in place of 50, and the old value would be
// lost.
void QV09A5::parkRamp() {
    float& ramp = tables.unitCell(unit::kZ, unit::kRamp);
    if (!rampParked_) parkedRamp = toInt32Or(ramp, 0);
    ramp = RepeatDispense::kSetDownRamp;
    rampParked_ = true;
}

// Does nothing unless a ramp is parked, so cancelling, the timer and unloading can call it without
// checking first.
void QV09A5::restoreRamp() {
    if (!rampParked_) return;
    tables.unitCell(unit::kZ, unit::kRamp) = float(parkedRamp);
    rampParked_ = false;
}

void QV09A5::putSettingsBack() {
    tables.plcWriteMailbox[plcWord::kCommand] = 0;
    restoreRamp();
    tables.targetZMode = 1;
}

// stop is called while the step still shows a running check; zeroing the step first would skip it.
// The machine settings go back last, after both sequences are off.
void QV09A5::Form_Unload() {
    if (check_ && autoCheckState[seqcell::kStep] > 0) check_->stop(*this, CheckStop::Unload);
    repeatTestState[seqcell::kStep] = 0;
    autoCheckState[seqcell::kStep] = 0;
    closing_ = false;
    putSettingsBack();
}

}  // namespace qv
