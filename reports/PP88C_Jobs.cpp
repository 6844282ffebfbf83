/*
 * Puts label jobs into numbered slots, brings them back for editing, shows logged jobs and keeps
 * the choice of the cumulative line file. Jobs pass through the selection list in Label8, which
 * the month browser also fills, and each carries the key of the month its record numbers belong
 * to. A positive viewedLogEntry changes what clicks on slots and entries do, so it is set before
 * an entry of a logged job is opened. Access to the stored jobs goes through a PrintJobSlots
 * object made anew for each action.
 */
#include "reports/PP88C.h"

// The label screen's print-job slots, job log and cumulative line file choice.

#include "platform/Clock.h"
#include "platform/Launch.h"
#include "platform/Logging.h"
#include "platform/Values.h"
#include "reports/LineFileChoice.h"
#include "reports/PrintJobSlots.h"
#include "reports/PrintLayout.h"
#include "reports/RecipeCost.h"
#include "store/Store.h"

#include <cmath>
#include <exception>

namespace qv {

namespace {

const QString kLabelProgram = QStringLiteral("c:\\kvrsexe\\rowcat.exe");
constexpr double kRefreshSeconds = 5;
// Makes the next tick of Timer2 refresh the counts.
constexpr float kRefreshNow = -555;
// Choice 0 counts too, so there is one more choice than the highest number.
constexpr int kChoices = LineFileChoice::kHighest + 1;

}  // namespace

// ---- slots -----------------------------------------------------------------

void PP88C::Timer2_Timer() {
    // The absolute difference keeps the refresh going over midnight: from 86398 to 2 it is 86396,
    // well above 5 seconds. It also makes the preset -555 act at once, as the clock does not go
    // below 0.
    const float now = clock.secondsSinceMidnight();
    if (std::fabs(double(now) - double(slotRefreshTime)) < kRefreshSeconds) return;
    slotRefreshTime = now;
    PrintJobSlots jobs(store.printJobs, store.root);
    for (int s = 1; s <= kSlots; ++s) Label6[s - 1].setCaption(pictureText(jobs.entryCount(s), "##"));
}

void PP88C::Label5_Click(int index) { Label6_Click(index); }

// Does one of three things, tested in this order: with a logged job in view it writes that job to
// the slot; with a count on the slot it loads the slot's job into the selection list; otherwise it
// queues a new job. In manual mode the slots do not respond.
void PP88C::Label6_Click(int index) {
    if (autoMode == 0 || index < 0 || index >= kSlots) return;
    const int slot = index + 1;
    PrintJobSlots jobs(store.printJobs, store.root);
    const auto say = [&](SlotWrite outcome) {
        // Outcomes for which notice has no text are passed over in silence.
        if (const auto t = PrintJobSlots::notice(outcome, slot, [this](int16_t n) { return message(n); })) report(*t);
    };
    // The entries of the selection list at their own positions.
    const auto selectionJob = [&](const QByteArray& monthKey) {
        PrintJobRecord job;
        job.monthKey = monthKey;
        for (int c = 1; c <= kSelectionEntries; ++c) {
            // Blank captions read as 0 and leave their place in the new record unset, so gaps in
            // the list are kept and not closed up.
            const int32_t n = wholeValue(Label8[c - 1].caption());
            if (n > 0) job.lineRecordNumber(c) = n;
        }
        return job;
    };

    if (viewedLogEntry > 0) {
        // The logged job goes back into the slot as it was logged, job or no job there.
        const PrintJobRecord job = selectionJob(viewedLogMonthKey);
        // A job without a single record number is not written, but the log view ends all the same.
        if (PrintJobSlots::entriesAboveZero(job) > 0) say(jobs.rewrite(slot, job));
        clearSelection();
        return;
    }

    // The count is as old as the last refresh, so the job may have gone meanwhile; slotJob then
    // returns nothing and the selection list stays empty.
    if (wholeValue(Label6[index].caption()) >= 1) {
        // The slot's job into the selection list, to be edited and queued anew.
        clearSelection();
        const std::optional<PrintJobRecord> job = jobs.slotJob(slot);
        if (!job) return;
        for (int c = 1; c <= kSelectionEntries; ++c) {
            const int32_t n = job->lineRecordNumber(c);
            Label8[c - 1].setCaption(n == 0 ? QString() : pictureText(n, "#####"));
        }
        // Its numbers name records of its own month, whatever month is browsed.
        if (job->monthKey != browseMonthKey) selectionMonthKey = job->monthKey;
        // Selection mode is still off at this point. A click on an entry turns it on; until then,
        // a click on an empty slot queues the range and not this list.
        return;
    }

    PrintJobRecord job;
    const bool fromSelection = selectionMode == 1;
    if (fromSelection) {
        // A key remembered from a loaded job comes before the browsed month, since its numbers
        // would name different records in another month.
        job = selectionJob(selectionMonthKey.isEmpty() ? browseMonthKey : selectionMonthKey);
        if (PrintJobSlots::entriesAboveZero(job) == 0) return;
    } else {
        int32_t first = wholeValue(Text1[38].text());
        if (first < 1) return;
        int32_t last = wholeValue(Text1[39].text());
        // The clamped ends are written back to the boxes, so the range shown is the one queued.
        PrintJobSlots::clampRange(first, last, monthCount());
        Text1[38].setText(pictureText(first, "#####"));
        Text1[39].setText(pictureText(last, "#####"));
        job = PrintJobSlots::rangeJob(browseMonthKey, first, last);
    }
    const SlotWrite outcome = jobs.queue(slot, job);
    // In both outcomes the slot has its job, whether or not the log took it, so the inputs are
    // cleared to keep the same range from being queued twice.
    if (outcome == SlotWrite::kQueued || outcome == SlotWrite::kQueuedNotLogged) {
        // A selection not queued stays for another slot.
        if (fromSelection) clearSelection();
        Text1[38].setText(QString());
        Text1[39].setText(QString());
        Command1[5].setEnabled(false);
        Label1_Click(119);
    }
    // Set after a refusal as well, so the next tick shows the slot as it really stands. It comes
    // before the message so that the refresh does not depend on it.
    slotRefreshTime = kRefreshNow;
    say(outcome);
}

// A job has one month key for all its numbers, so a selection must not mix months. An empty key
// means the browsed month. If the list no longer holds a number, the old key is dropped and the
// new month accepted; otherwise the user is told which month the list is tied to.
bool PP88C::selectionTakesFrom(const QByteArray& monthKey) {
    if (selectionMonthKey.isEmpty() || selectionMonthKey == monthKey) return true;
    bool holds = false;
    Label8.forEach([&](Label& l) { holds = holds || wholeValue(l.caption()) > 0; });
    if (!holds) {
        selectionMonthKey.clear();
        return true;
    }
    report(PrintJobSlots::text(PrintJobSlots::kOtherMonthText, [this](int16_t n) { return message(n); })
               .arg(QString::fromLatin1(selectionMonthKey)));
    return false;
}

void PP88C::clearSlots() {
    PrintJobSlots jobs(store.printJobs, store.root);
    // clearAll returns the slots it could not delete. With 2 and 5 left, " 2 5" is added to the
    // message; with none left nothing is said.
    const std::vector<int> left = jobs.clearAll();
    if (left.empty()) return;
    QString list;
    for (int s : left) list += QStringLiteral(" %1").arg(s);
    report(PrintJobSlots::text(PrintJobSlots::kNotDeletedText, [this](int16_t n) { return message(n); }) + list);
}

void PP88C::startLabelProgram() {
    const LaunchResult r = launcher_.launch(kLabelProgram, {QStringLiteral("P")});
    // A successful start is silent; a failed one adds the launcher's own reason on a second line.
    if (!r)
        report(PrintJobSlots::text(PrintJobSlots::kLaunchFailedText, [this](int16_t n) { return message(n); }) +
               QLatin1Char('\n') + r.error);
}

// ---- job log ---------------------------------------------------------------

void PP88C::Label10_Click(int index) { Label9_Click(index); }

// The old selection is cleared first because clearSelection also resets viewedLogEntry, which is
// then set from the caption. An entry without a positive number just leaves the log view.
void PP88C::Label9_Click(int index) {
    if (!Label9.contains(index)) return;
    clearSelection();
    viewedLogEntry = wholeValue(Label9[index].caption());
    viewedLogMonthKey.clear();
    if (viewedLogEntry <= 0) {
        viewedLogEntry = 0;
        return;
    }
    PrintJobSlots jobs(store.printJobs, store.root);
    const std::optional<PrintJobRecord> job = jobs.logJob(viewedLogEntry);
    if (!job) {
        // Gone from the log since the page was filled: nothing to view.
        qCWarning(lcApp) << "PP88C: job log record" << viewedLogEntry << "not read";
        viewedLogEntry = 0;
        return;
    }
    // The highlight waits until the job has been read, so an entry that has gone is not marked as
    // viewed.
    Label9[index].setBackColor(9);
    viewedLogMonthKey = job->monthKey;
    int firstEntry = -1;
    for (int c = 1; c <= kSelectionEntries; ++c) {
        const int32_t n = job->lineRecordNumber(c);
        Label8[c - 1].setCaption(n == 0 ? QString() : pictureText(n, "#####"));
        if (n > 0 && firstEntry < 0) firstEntry = c - 1;
    }
    // Because viewedLogEntry is set, this click shows the record and does not empty the entry as
    // it would in an ordinary selection.
    if (firstEntry >= 0) Label8_Click(firstEntry);
}

// The entry is highlighted even when it is blank or its record cannot be read, so the user sees
// which one was clicked.
void PP88C::loggedJobEntryClick(int index) {
    if (!Label8.contains(index)) return;
    const int32_t rec = wholeValue(Label8[index].caption());
    // The logged month's record, and its label in the preview.
    if (rec > 0 && print99(rec, viewedLogMonthKey)) PRINT5();
    paintOnly(Label7, index, 11, 7);
}

void PP88C::showNewestLogPage() { fillLogPage(PrintJobSlots(store.printJobs, store.root).logCount()); }

// Entry k shows log record top - k. Places below record 1 get a dash for both number and date; a
// record that exists but cannot be read keeps its number and has a dash for its date alone.
void PP88C::fillLogPage(int32_t top) {
    PrintJobSlots jobs(store.printJobs, store.root);
    for (int k = 0; k < kLogEntries; ++k) {
        const int32_t r = top - k;
        const std::optional<PrintJobRecord> job = r >= 1 ? jobs.logJob(r) : std::nullopt;
        Label9[k].setCaption(r >= 1 ? pictureText(r, "###0") : QStringLiteral("-"));
        Label10[k].setCaption(job ? recordString(job->stamp.left(6)) : QStringLiteral("-"));
    }
}

// The top record of the present page is read back from its caption. With 36 entries a page and 100
// logged, the second button leads from 100 to 64 and then, as 28 is too low for a full page, to
// 36, which shows 36 down to 1.
void PP88C::Command2_Click(int index) {
    if (index < 0 || index > 2) return;
    const int32_t count = PrintJobSlots(store.printJobs, store.root).logCount();
    const int32_t a = wholeValue(Label9[0].caption());
    // A dash in the first entry means the page was filled from an empty log, so there is nothing
    // to page from.
    if (a == 0) return;
    int32_t b = index == 0 ? a + kLogEntries : a - kLogEntries;
    if (b < kLogEntries) b = kLogEntries;
    // A top above the log's end falls back to the newest record, which also covers a log shorter
    // than one page.
    fillLogPage(count < b || index == 2 ? count : b);
}

// ---- cumulative line file --------------------------------------------------

void PP88C::showLineFileChoice() {
    // If the stored choice cannot be read, the failure is reported and 0 is marked. Marking does
    // not save, so the setting stays untouched.
    int n = 0;
    try {
        n = LineFileChoice::stored(store.settings);
    } catch (const std::exception& e) {
        report(QStringLiteral("QV95.DAT: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    Label4_Click(n);
}

// A click on a number changes the pick and the path shown, nothing more; a click on 13 saves the
// pick.
void PP88C::Label4_Click(int index) {
    if (index >= 0 && index < kChoices) {
        for (int k = 0; k < kChoices; ++k) Label4[k].setBackColor(k == index ? 9 : 0);
        LineFileChoice choice;
        choice.pick(index);
        lineFileNumber = int16_t(choice.picked());
        Label4[13].setCaption(choice.pickedPath());
        return;
    }
    // Saving is behind the lock.
    if (index != 13 || !enabledButton(1)) return;
    LineFileChoice choice;
    choice.pick(lineFileNumber);
    QString error;
    if (!choice.save(store.settings, tables, error)) {
        report(QStringLiteral("QV95.DAT: %1").arg(error));
        return;
    }
    // After a successful save the screen closes; a failure returns earlier and leaves it open with
    // the pick intact.
    unload();
}

// ---- recipe cost -----------------------------------------------------------

void PP88C::code(float& price) {
    // The cost is taken from the captions of the line table, not from the record, so print99 must
    // fill the cells before calling this. Lines left blank there are passed on as well, with an
    // empty code and the value of an empty amount.
    std::vector<CostLine> lines;
    for (int a = 0; a < kSelectionEntries; ++a) {
        const int cell = 31 + 4 * a;
        lines.push_back({recordBytes(trimBlanks(Label1[cell].caption())), valueOf(Label1[cell + 1].caption())});
    }
    price = recipeCost(store.ingredients, lines);
}

}  // namespace qv
