/*
 * Edits calibration seconds and grams for each bottle, one record per bottle. The boxes hold all
 * seconds first, then all grams, and changed_ keeps one flag for each of them. Typing and fill set
 * the flags, while loading_ keeps Form_Load's own texts from doing so. save puts only flagged
 * values into the records and, bottle by bottle, passes the result on to the machine tables, so a
 * value that was never touched is not rewritten from its rounded display text.
 */
#include "setup/QV09J.h"
#include "store/SettingsLoader.h"

#include "platform/Values.h"
#include "store/MachineTables.h"
#include "store/Store.h"

#include <cmath>
#include <exception>

namespace qv {

namespace {

// Layout (twips): columns of 30 bottles, each a number, seconds and grams.
constexpr int kPerColumn = 30;
constexpr int kTop = 120, kRowPitch = 270, kRowHeight = 255;
constexpr int kNumberWidth = 420, kSecondsWidth = 480, kGramsWidth = 720;
// The sum is 420 + 480 + 720 + 120 = 1740 twips, the last 120 being the gap before the next
// column.
constexpr int kColumnWidth = kNumberWidth + kSecondsWidth + kGramsWidth + 120;
// Takes the bottle number counted from 1: bottles 1 to 30 start at 120 and bottle 31 at 1860.
// rowTop puts bottle 31 back at 120 and bottle 32 at 390.
constexpr int columnLeft(int n) { return 120 + ((n - 1) / kPerColumn) * kColumnWidth; }
constexpr int rowTop(int n) { return kTop + ((n - 1) % kPerColumn) * kRowPitch; }
constexpr int kBottomTop = kTop + kPerColumn * kRowPitch + 180;

}  // namespace

QV09J::QV09J(WindowManager& windows, const SetupServices& services)
    : SetupScreen(windows, QStringLiteral("QV09J"), services) {
    usePattern({.boxes = &Text1,
                .buttons = &Command1,
                .codeBox = kCodeBox,
                .lastBoxes = {kCodeBox},
                .lastEnter = LastEnter::SaveIfEnabled,
                .keepsOldText = true,
                .codeUnlocks = {1}});
    onLoad([this] { Form_Load(); });
    Label1.onClick([this](int i) { Label1_Click(i); });
    Command1.onClick([this](int i) { Command1_Click(i); });
    Text1.onChange([this](int i) {
        // The two fill boxes and the code box lie outside the range: they are inputs to an action,
        // not values of a bottle, and have no flag.
        if (!loading_ && i >= 0 && i < kFillSecondsBox) changed_[size_t(i)] = true;
    });
}

void QV09J::design() {
    setCaption(QStringLiteral("Bottle number  -  seconds  -  amount"));
    setGeometry(0, 0, columnLeft(kBottles) + kColumnWidth + 240, kBottomTop + 1500);
    for (int n = 1; n <= kBottles; ++n) {
        const int left = columnLeft(n), top = rowTop(n);
        Label1.create(n - 1, ControlSpec::at(left, top, kNumberWidth - 30, kRowHeight).aligned(Alignment::Right));
        Text1.create(n - 1, ControlSpec::at(left + kNumberWidth, top, kSecondsWidth - 30, kRowHeight));
    }
    for (int n = 1; n <= kBottles; ++n)
        Text1.create(kFirstGramsBox - 1 + n,
                     ControlSpec::at(columnLeft(n) + kNumberWidth + kSecondsWidth, rowTop(n), kGramsWidth - 30, kRowHeight));
    const int left = columnLeft(kBottles);
    Text1.create(kFillSecondsBox, ControlSpec::at(left + kNumberWidth, kBottomTop, kSecondsWidth - 30, 300));
    Text1.create(kFillGramsBox, ControlSpec::at(left + kNumberWidth + kSecondsWidth, kBottomTop, kGramsWidth - 30, 300));
    Text1.create(kCodeBox, codeBox(ControlSpec::at(columnLeft(1), kBottomTop + 480, 1500, 345)));
    Command1.create(2, ControlSpec::at(left + kNumberWidth, kBottomTop + 330, kSecondsWidth - 30, 330).withCaption(QStringLiteral("~")));
    Command1.create(3, ControlSpec::at(left + kNumberWidth + kSecondsWidth, kBottomTop + 330, kGramsWidth - 30, 330)
                           .withCaption(QStringLiteral("~")));
    Command1.create(1, ControlSpec::at(columnLeft(31), kBottomTop + 420, 1500, 480).withCaption(QStringLiteral("SAVE")).disabled());
    Command1.create(0, ControlSpec::at(columnLeft(91), kBottomTop + 420, 1500, 480).withCaption(QStringLiteral("END")));
}

void QV09J::Form_Load() {
    centre();
    changed_.fill(false);
    // Must be set before the first setText, or the change handler would flag each loaded box as
    // edited.
    loading_ = true;
    int failures = 0;
    QString firstFailure;
    for (int16_t n = 1; n <= kBottles; ++n) {
        Label1[n - 1].setCaption(QString::fromLatin1(formatPicture(double(n), "##0")));
        try {
            int16_t rec = n;
            store.bottleCal.accessBottleCalFile(1, rec);
            const BottleCalRecord& r = store.bottleCal.bottleCalBuffer;
            Text1[n - 1].setText(QString::fromLatin1(formatPicture(double(r.calibrationSeconds), "##0")));
            Text1[kFirstGramsBox - 1 + n].setText(QString::fromLatin1(formatPicture(r.calibrationGrams, "##0.0")));
        } catch (const std::exception& e) {
            // The loop goes on after a failed bottle and keeps only the first reason, so many
            // failures give one report. The failed boxes stay unflagged, so save does not write
            // their empty text over the record.
            if (failures++ == 0) firstFailure = QStringLiteral("bottle %1: %2").arg(n).arg(QString::fromLocal8Bit(e.what()));
        }
    }
    loading_ = false;
    if (failures > 0)
        report(QStringLiteral("W190.DAT: %1 bottle(s) could not be read and are shown empty (%2).").arg(failures).arg(firstFailure));
}

void QV09J::boxGotFocus(int index) {
    SetupScreen::boxGotFocus(index);
    // Notes whether the box already held an edit when it was entered; checkEntry needs this after
    // a refusal.
    changedAtFocus_ = changed(index);
}

void QV09J::checkEntry(int index, const QString& s) {
    const double v = valueOf(s);
    const bool seconds = index < kFirstGramsBox;
    const bool grams = index >= kFirstGramsBox && index < kFillSecondsBox;
    // The length limit holds for every box, the value limits only for bottle boxes. A typed 30 or
    // 3000 still passes, whereas fill accepts only values below them.
    if (s.size() >= 6 || (seconds && v > 30) || (grams && v > 3000)) {
        // The old text goes back first and the flag after it, because putting the text back can
        // itself raise the change event and set the flag.
        restoreOldText(index);
        // Put back, the box counts as it did before it was typed into.
        if (index < kFillSecondsBox) changed_[size_t(index)] = changedAtFocus_;
    }
}

void QV09J::Label1_Click(int index) {
    if (index == kBottles - 1) unlockByLabel({1});  // the label "190"
}

void QV09J::Command1_Click(int index) {
    if (!enabledButton(index)) return;
    switch (index) {
    case 0: unload(); break;
    case 1: save(); break;
    // Seconds must have fewer than 4 characters and be below 30, grams fewer than 6 and below
    // 3000. So 29 fills the seconds, but 29.5 has four characters and is ignored.
    case 2: fill(kFillSecondsBox, 0, 4, 30); break;
    case 3: fill(kFillGramsBox, kFirstGramsBox, 6, 3000); break;
    default: break;
    }
}

void QV09J::fill(int fillBox, int firstBox, int shorterThan, double below) {
    const QString f = trimBlanks(Text1[fillBox].text());
    // An unsuitable value ends the call without a message and leaves all boxes alone. The negated
    // comparison also turns away a value that is not a number.
    if (f.isEmpty() || f.size() >= shorterThan || !(valueOf(f) < below)) return;
    for (int i = firstBox; i < firstBox + kBottles; ++i) {
        Text1[i].setText(f);
        // Set directly, so each filled bottle is saved whether or not its text differed from
        // before.
        changed_[size_t(i)] = true;
    }
}

void QV09J::save() {
    // The seconds are a 16-bit whole number in the record: one that does not
    // fit is refused before anything is written, not saved as 0.
    for (int n = 1; n <= kBottles; ++n) {
        // Only edited seconds are checked; an untouched box will not be written, so its text does
        // not matter here.
        if (changed(n - 1) && !tryInt16(valueOf(Text1[n - 1].text()))) {
            report(QStringLiteral("Bottle %1: %2 s does not fit the calibration record. Nothing was saved.")
                       .arg(n)
                       .arg(trimBlanks(Text1[n - 1].text())));
            return;
        }
    }
    int written = 0;
    for (int16_t n = 1; n <= kBottles; ++n) {
        try {
            // The record as the file holds it now: what was not typed or
            // filled, and its spare characters, go back unchanged.
            int16_t rec = n;
            // Mode 1 reads the record into the shared buffer and mode 2 below writes the buffer
            // out. The edit is made on a copy, which has to be put back into the buffer before the
            // write.
            store.bottleCal.accessBottleCalFile(1, rec);
            BottleCalRecord r = store.bottleCal.bottleCalBuffer;
            if (changed(n - 1)) r.calibrationSeconds = tryInt16(valueOf(Text1[n - 1].text())).value_or(r.calibrationSeconds);
            // Tested separately from the seconds, so editing one of the two leaves the other at
            // the file's full precision rather than the one decimal shown.
            if (changed(kFirstGramsBox - 1 + n)) r.calibrationGrams = float(valueOf(Text1[kFirstGramsBox - 1 + n].text()));
            store.bottleCal.bottleCalBuffer = r;
            store.bottleCal.accessBottleCalFile(2, rec);
            // Comes after the write, so a record that fails to reach the file does not change the
            // tables either. The tables get the values after the usable checks, while the file
            // keeps them as entered.
            tables.bottleCalSeconds[n] = usableCalibrationSeconds(r.calibrationSeconds);
            tables.bottleCalGrams[n] = usableCalibrationGrams(r.calibrationGrams);
            ++written;
        } catch (const std::exception& e) {
            // The first failure ends the loop, so the count is also the number of the last bottle
            // written: a fault at bottle 5 reports bottles 1 to 4. The flags stay set, and a
            // second SAVE therefore writes the same edits again from bottle 1.
            const QString done = written == 0 ? QStringLiteral("No bottle was written")
                                              : QStringLiteral("Bottles 1 to %1 were written and are in use").arg(written);
            report(QStringLiteral("SAVE FAILED: W190.DAT bottle %1 was not written (%2). %3; the others keep their "
                                  "previous values. Save again once the fault is cleared.")
                       .arg(n)
                       .arg(QString::fromLocal8Bit(e.what()))
                       .arg(done));
            return;
        }
    }
}

}  // namespace qv
