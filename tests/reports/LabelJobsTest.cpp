/*
 * Drives the label screen by firing its timer and calling its click handlers, then checks what
 * reached the print job slots, the job log and the settings. Most tests queue jobs through the
 * fixture's jobs object or click on the screen, then read the result back through the other side.
 * The slot counts on screen are a snapshot taken at a Timer2 tick, so several tests let them go
 * stale on purpose. Control indices start at 0 and slots at 1: Label6[2] belongs to slot 3.
 */
#include "platform/forms/FormView.h"
#include "reports/PrintJobSlots.h"
#include "tests/platform/OperatorInput.h"
#include "tests/reports/LabelRig.h"

#include <QDir>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

// The label screen's job slots, job log and line-file choice.
class LabelJobs : public LabelRig {
protected:
    // The mode is written before labels() hands over the screen. Without this setting a range
    // click writes no job, as ManualModeWritesNothing checks.
    PP88C& automatic() {
        write(settings::kPrintLayoutFile, settings::kAutoLabelMode, "AUTO2");
        return labels();
    }
    static void range(PP88C& s, const QString& first, const QString& last) {
        s.Text1[38].setText(first);
        s.Text1[39].setText(last);
    }
    std::vector<int32_t> numbers(int slot) { return slotNumbers(jobs, slot); }
    // Captions are trimmed, so an entry holding just blanks compares equal to an empty QString.
    static std::vector<QString> selection(PP88C& s) {
        std::vector<QString> out;
        for (int i = 0; i < 15; ++i) out.push_back(s.Label8[i].caption().trimmed());
        return out;
    }
    // Built on the same store and root as the rig, so a test can change slots without the screen
    // being told.
    PrintJobSlots jobs{store.printJobs, root};
};

TEST_F(LabelJobs, ARangeIntoAnEmptySlotOnScreen) {
    addLines(40);
    PP88C& s = automatic();
    s.Timer2.fire();
    FormView view(s);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    range(s, QStringLiteral("10"), QStringLiteral("40"));
    clickOnScreen(view, s.Label6[2]);
    // The range 10 to 40 spans 31 numbers but a job takes 15, so it is cut after 24 (10 + 14).
    std::vector<int32_t> expected;
    for (int n = 10; n <= 24; ++n) expected.push_back(n);
    EXPECT_EQ(numbers(3), upTo15(expected));
    EXPECT_EQ(jobs.slotJob(3)->monthKey, QByteArray("2603"));
    ASSERT_EQ(jobs.logCount(), 1);
    EXPECT_EQ(jobs.logJob(1)->lineRecordNumbers, jobs.slotJob(3)->lineRecordNumbers);
    EXPECT_TRUE(s.Text1[38].text().isEmpty());
    EXPECT_TRUE(s.Text1[39].text().isEmpty());
    EXPECT_EQ(s.rangeSide, 1);
    // The counts are refreshed at the next tick, not after 5 s.
    s.Timer2.fire();
    // The check below reads the QLabel widget and not the control's caption, hence the flush after
    // the tick.
    view.flush();
    EXPECT_EQ(qobject_cast<QLabel*>(view.widgetOf(s.Label6[2]))->text(), QStringLiteral("15"));
    EXPECT_TRUE(alerts().shown().empty()) << alerts().lastText().toStdString();
}

TEST_F(LabelJobs, ASlotFilledSinceTheCountsWereShownKeepsItsJob) {
    addLines(40);
    PP88C& s = automatic();
    s.Timer2.fire();
    ASSERT_TRUE(s.Label6[2].caption().isEmpty());
    // The main screen ends a run and queues its records into slot 3.
    ASSERT_EQ(jobs.queue(3, job("2603", {38, 39})), SlotWrite::kQueued);
    // Taken after the direct queueing, so the comparison below covers the click alone.
    const QByteArray before = bytesOf(PrintJobFiles::systemPath(3));
    range(s, QStringLiteral("10"), QStringLiteral("12"));
    s.Label6_Click(2);
    EXPECT_EQ(bytesOf(PrintJobFiles::systemPath(3)), before);
    // The one log entry is that of the directly queued job; the refused click adds none, and the
    // range stays in its box.
    EXPECT_EQ(jobs.logCount(), 1);
    EXPECT_EQ(s.Text1[38].text().trimmed(), QStringLiteral("10"));
    EXPECT_EQ(alerts().lastText(), QStringLiteral("Slot 3 already holds a job: nothing was written."));
    s.Timer2.fire();
    EXPECT_EQ(s.Label6[2].caption(), QStringLiteral("2"));
}

TEST_F(LabelJobs, ASelectionKeepsThePositionsOfItsEntries) {
    addLines(40);
    PP88C& s = automatic();
    s.Label7_Click(0);
    // Entries go to positions 0, 3 and 8 with gaps between them. The job must store the gaps as
    // zeros and not close up.
    s.Label8[0].setCaption(QStringLiteral("12"));
    s.Label8[3].setCaption(QStringLiteral("30"));
    s.Label8[8].setCaption(QStringLiteral("31"));
    s.Label5_Click(6);  // the slot number acts on its slot
    EXPECT_EQ(numbers(7), upTo15({12, 0, 0, 30, 0, 0, 0, 0, 31}));
    EXPECT_EQ(s.selectionMode, 0);
    EXPECT_EQ(selection(s), std::vector<QString>(15));
    s.Timer2.fire();
    // Zeros are not counted: three records, although the last one stands at position 9.
    EXPECT_EQ(s.Label6[6].caption(), QStringLiteral("3"));
}

TEST_F(LabelJobs, ManualModeWritesNothing) {
    addLines(40);
    PP88C& s = labels();
    range(s, QStringLiteral("1"), QStringLiteral("5"));
    s.Label6_Click(0);
    // Not even the job folder is created, and the range typed is left in place.
    EXPECT_FALSE(PrintJobFiles::folderExists(root));
    EXPECT_EQ(s.Text1[38].text(), QStringLiteral("1"));
}

TEST_F(LabelJobs, ASlotsJobOfAnotherMonthKeepsThatMonth) {
    addLines(40);
    PP88C& s = automatic();
    ASSERT_EQ(jobs.queue(2, job("2602", {5, 6, 7})), SlotWrite::kQueued);
    s.Timer2.fire();
    // With no range entered, a click on a filled slot loads its job instead of writing one.
    s.Label6_Click(1);  // shows 3: its job into the selection list
    EXPECT_EQ(selection(s)[2], QStringLiteral("7"));
    s.Label8_Click(2);  // entry 7 out, the selection mode on
    ASSERT_EQ(s.selectionMode, 1);
    // A record of the month browsed cannot join February's numbers.
    s.Label3_Click(0);
    EXPECT_EQ(selection(s)[2], QString());
    EXPECT_EQ(alerts().lastText(), QStringLiteral("Selection holds records of month 2602: CLS before adding others."));
    // The two entries left go to the empty slot 5 under the month they came from, not the month
    // browsed.
    s.Label6_Click(4);
    ASSERT_TRUE(jobs.slotJob(5));
    EXPECT_EQ(jobs.slotJob(5)->monthKey, QByteArray("2602"));
    EXPECT_EQ(numbers(5), upTo15({5, 6}));
    // Cleared, the selection takes this month's records again.
    s.Label7_Click(0);
    s.Label3_Click(0);
    // Row 0 of the record list is the newest record, so 40 of the 40 added.
    EXPECT_EQ(selection(s)[0], QStringLiteral("40"));
    s.Label6_Click(5);
    EXPECT_EQ(jobs.slotJob(6)->monthKey, QByteArray("2603"));
}

TEST_F(LabelJobs, ALoggedJobRewritesAnOccupiedSlotAndIsNotLoggedAgain) {
    addLines(5);
    ASSERT_EQ(jobs.queue(1, job("2511", {120, 121})), SlotWrite::kQueued);
    ASSERT_EQ(jobs.queue(4, job("2603", {1})), SlotWrite::kQueued);
    // Empties the slots but keeps the log, so the next queueing becomes log record 3.
    jobs.clearAll();
    ASSERT_EQ(jobs.queue(4, job("2603", {2, 3})), SlotWrite::kQueued);
    PP88C& s = automatic();
    s.Timer2.fire();
    ASSERT_EQ(s.Label9[0].caption(), QStringLiteral("3"));
    // The log is listed newest first: rows 0, 1 and 2 show records 3, 2 and 1.
    s.Label10_Click(2);  // log record 1
    EXPECT_EQ(s.viewedLogEntry, 1);
    EXPECT_EQ(s.viewedLogMonthKey, QByteArray("2511"));
    EXPECT_EQ(selection(s)[1], QStringLiteral("121"));
    // A job taken from the log may replace a filled slot, unlike a typed range. The log stays at
    // three entries and the viewed entry is reset to 0.
    s.Label6_Click(3);  // slot 4 holds a job: overwritten
    EXPECT_EQ(jobs.slotJob(4)->monthKey, QByteArray("2511"));
    EXPECT_EQ(numbers(4), upTo15({120, 121}));
    EXPECT_EQ(jobs.logCount(), 3);
    EXPECT_EQ(s.viewedLogEntry, 0);
}

TEST_F(LabelJobs, TheLogPageAndItsPaging) {
    for (int i = 1; i <= 5; ++i) {
        clock.set(QDateTime(QDate(2026, 3, 14), QTime(8, i, 30)));
        ASSERT_EQ(jobs.queue(i, job("2603", {i})), SlotWrite::kQueued);
    }
    // No tick is fired in this test: the log page must be filled once labels() returns.
    PP88C& s = labels();
    const auto page = [&] {
        std::vector<QString> out;
        for (int k = 0; k < 36; ++k) out.push_back(s.Label9[k].caption());
        return out;
    };
    std::vector<QString> expected = {QStringLiteral("5"), QStringLiteral("4"), QStringLiteral("3"), QStringLiteral("2"),
                                     QStringLiteral("1")};
    expected.resize(36, QStringLiteral("-"));
    EXPECT_EQ(page(), expected);
    EXPECT_EQ(s.Label10[0].caption(), QStringLiteral("140805"));  // day, hour, minute
    EXPECT_EQ(s.Label10[5].caption(), QStringLiteral("-"));
    // Five entries fit on one page of 36, so none of the paging buttons may change what is shown.
    for (int b : {1, 0, 2}) {
        s.Command2_Click(b);
        EXPECT_EQ(page(), expected) << b;
    }
}

TEST_F(LabelJobs, ClsDeletesTheTenSlotsAndTheCountsFollow) {
    PP88C& s = automatic();
    for (int i = 1; i <= 10; ++i) ASSERT_EQ(jobs.queue(i, job("2603", {i})), SlotWrite::kQueued);
    s.Timer2.fire();
    EXPECT_EQ(s.Label6[9].caption(), QStringLiteral("1"));
    // All ten full: a range click on a slot shown empty still writes nothing.
    s.Label6[9].setCaption(QString());
    range(s, QStringLiteral("1"), QStringLiteral("1"));
    s.Label6_Click(9);
    EXPECT_EQ(numbers(10), upTo15({10}));
    s.Timer2.fire();  // refreshed at once after the attempt
    EXPECT_EQ(s.Label6[9].caption(), QStringLiteral("1"));
    s.Command1_Click(9);
    for (int i = 1; i <= 10; ++i) EXPECT_FALSE(jobs.slotJob(i)) << i;
    EXPECT_EQ(jobs.logCount(), 10);
    // The 5 s run from the refresh after the range attempt, and CLS does not shorten them: 4.9 s
    // is too early, 4.9 + 0.2 = 5.1 s is enough.
    clock.advance(4.9);
    s.Timer2.fire();
    EXPECT_EQ(s.Label6[0].caption(), QStringLiteral("1")) << "within 5 s the counts stand";
    clock.advance(0.2);
    s.Timer2.fire();
    EXPECT_TRUE(s.Label6[0].caption().isEmpty());
}

TEST_F(LabelJobs, TheLabelProgramIsStartedAndAFailureIsShown) {
    PP88C& s = labels();
    s.Label1_Click(0);
    ASSERT_EQ(launcher.launches().size(), 1u);
    EXPECT_EQ(launcher.launches()[0].programPath, QStringLiteral("c:\\kvrsexe\\rowcat.exe"));
    EXPECT_EQ(launcher.launches()[0].arguments, QStringList{QStringLiteral("P")});
    EXPECT_TRUE(alerts().shown().empty());
    // The launcher's reason must appear as the second line of the alert.
    launcher.fail(QStringLiteral("no command configured"));
    s.Label1_Click(0);
    EXPECT_EQ(alerts().lastText(), QStringLiteral("The label program could not be started.\nno command configured"));
}

TEST_F(LabelJobs, TheLineFileChoiceIsSavedOnlyBehindTheLock) {
    write(95, 1, "15");
    tables.cumulativeLinePath = "C:\\LINE5\\QVLINE15.dat";
    PP88C& s = labels();
    // The screen starts at 0, not at the stored 15, and 0 gives a file name without a number.
    EXPECT_EQ(s.lineFileNumber, 0);
    EXPECT_EQ(s.Label4[13].caption(), QStringLiteral("C:\\LINE5\\QVLINE.dat"));
    s.Label4_Click(7);
    EXPECT_EQ(s.Label4[13].caption(), QStringLiteral("C:\\LINE5\\QVLINE7.dat"));
    EXPECT_EQ(s.Label4[7].backColor(), Colour(9));
    EXPECT_EQ(s.Label4[0].backColor(), Colour(0));
    // The choice is already on display, but a locked click must leave both the settings record and
    // the path in use unchanged, and the screen open.
    s.Label4_Click(13);  // locked
    EXPECT_EQ(record(95, 1).trimmed(), QByteArray("15"));
    EXPECT_EQ(tables.cumulativeLinePath, QByteArray("C:\\LINE5\\QVLINE15.dat"));
    ASSERT_TRUE(s.isLoaded());
    s.Label2_Click(13);  // the lock opens
    s.Label4_Click(13);
    // The number is stored padded with blanks to 20 characters. Saving also switches the path in
    // use and unloads the screen.
    EXPECT_EQ(record(95, 1), QByteArray("7").leftJustified(20, ' '));
    EXPECT_EQ(tables.cumulativeLinePath, QByteArray("C:\\LINE5\\QVLINE7.dat"));
    EXPECT_FALSE(s.isLoaded());
}

TEST_F(LabelJobs, TheRecordViewShowsTheRecipeCost) {
    ingredients({{.code = "A", .unit = "%", .price = "50"}, {.code = "B", .unit = "g/l", .price = "5"}});
    // A costs 2 % of 50 = 1.00 and B 40 / 1000 x 5 = 0.20, together 1.20. GONE has no ingredient
    // record and adds nothing.
    addLine({.lines = {{"A", 2.0}, {"B", 40.0, 0, 0, 0, 0, 'g', 'A'}, {"GONE", 3.0}}});
    PP88C& s = labels();
    s.Label3_Click(0);
    EXPECT_EQ(s.Label2[10].caption(), QStringLiteral("1.20"));
}

}  // namespace
}  // namespace qv::test
