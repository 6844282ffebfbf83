/*
 * Drives the browser form with clicks and timer ticks, then checks the slot files, the job log,
 * the range boxes and the alerts. A test stores the label mode, gives the month a line file with a
 * known record count, opens the form, fills the first and last number and clicks a control whose
 * index is one below the slot number. The form and `jobs` work on the same files, so a job queued
 * through `jobs` acts as a write made behind the form's back. The form shows counts from its last
 * refresh, while the files hold the current state, and several tests turn on that difference.
 */
#include "platform/forms/FormView.h"
#include "reports/PrintJobSlots.h"
#include "store/LineRecord.h"
#include "tests/platform/OperatorInput.h"
#include "tests/reports/HistoryRig.h"

#include <QDir>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace qv {
namespace {

using test::upTo15;

// The browser's job slots in automatic label mode, with `n` records in the
// line file of this month.
class JobSlotPanel : public test::HistoryRig {
protected:
    // The records are all blanks: what matters to these tests is the file length, n times the
    // record length, which sets the highest number a range can reach.
    void lineRecords(int n, const char* month = kMonth) {
        writeBytes(QStringLiteral("C:\\LINE5\\QV%1.dat").arg(QLatin1String(month)), QByteArray(n * LineRecord::kLength, ' '));
    }
    // The form reads this setting at the click, so a test may change it while the form is open.
    void mode(const QByteArray& record39) { write(80, 39, record39); }
    void range(pp88& s, const QString& first, const QString& last) {
        s.Text2[43].setText(first);
        s.Text2[44].setText(last);
    }
    PrintJobSlots jobs{store.printJobs, root};
    std::vector<int32_t> numbers(int slot) { return test::slotNumbers(jobs, slot); }
    static PrintJobRecord otherJob() { return test::job("2603", {7}); }
};

TEST_F(JobSlotPanel, ARangeGoesIntoAnEmptySlotWithOneClick) {
    mode("AUTO2");
    lineRecords(40);
    pp88& s = browser();
    FormView view(s);
    view.show();
    // The click below goes through the real window, which has to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    range(s, QStringLiteral("20"), QStringLiteral("50"));
    test::clickOnScreen(view, s.Label18[2]);
    // The month has 40 records, so 50 is out of reach, and 20 to 40 would still be 21 numbers. A
    // job takes 15, hence 20 to 34.
    EXPECT_EQ(numbers(3), upTo15({20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34}));
    EXPECT_EQ(jobs.slotJob(3)->monthKey, QByteArray("2603"));
    ASSERT_EQ(jobs.logCount(), 1);
    EXPECT_EQ(jobs.logJob(1)->lineRecordNumbers, jobs.slotJob(3)->lineRecordNumbers);
    EXPECT_TRUE(s.Text2[43].text().isEmpty());
    EXPECT_TRUE(s.Text2[44].text().isEmpty());
    EXPECT_TRUE(alerts().shown().empty()) << alerts().lastText().toStdString();
    // The tick brings the count up to date and flush carries the caption to the widget, whose own
    // text is then read.
    s.Timer1.fire();
    view.flush();
    EXPECT_EQ(qobject_cast<QLabel*>(view.widgetOf(s.Label18[2]))->text(), QStringLiteral("15"));
    // A click on the slot number does the same, into its own slot.
    range(s, QStringLiteral("30"), QStringLiteral("31"));
    s.Label17.click(6);
    EXPECT_EQ(numbers(7), upTo15({30, 31}));
}

TEST_F(JobSlotPanel, CountsRefreshAfterMoreThanTwoSecondsEitherWay) {
    lineRecords(5);
    pp88& s = browser();
    jobs.queue(2, otherJob());
    s.Timer1.fire();  // the first tick after opening refreshes
    EXPECT_EQ(s.Label18[1].caption(), QStringLiteral("1"));
    EXPECT_TRUE(s.Label18[0].caption().isEmpty());
    jobs.queue(1, PrintJobSlots::rangeJob("2603", 1, 4));
    // Exactly 2.0 s since the last refresh is still too early. The further 0.1 s below makes it
    // 2.1 s, and the four numbers of slot 1 appear.
    clock.advance(2.0);
    s.Timer1.fire();
    EXPECT_TRUE(s.Label18[0].caption().isEmpty()) << "2 s are not more than 2 s";
    clock.advance(0.1);
    s.Timer1.fire();
    EXPECT_EQ(s.Label18[0].caption(), QStringLiteral("4"));
    // Past midnight the difference is negative: half a second later it refreshes as well.
    jobs.clearAll();
    clock.set(QDateTime(QDate(2026, 3, 14), QTime(23, 59, 59, 500)));
    s.Timer1.fire();
    EXPECT_TRUE(s.Label18[0].caption().isEmpty());
    jobs.queue(4, otherJob());
    // The clock goes from 23:59:59.5 to 00:00:00.5. In seconds of the day that is 0.5 - 86399.5 =
    // -86399, whose size exceeds 2 although one second has passed.
    clock.advance(1.0);
    s.Timer1.fire();
    EXPECT_EQ(s.Label18[3].caption(), QStringLiteral("1"));
}

TEST_F(JobSlotPanel, ASlotFilledSinceTheLastRefreshKeepsItsJob) {
    mode("AUTO1");
    lineRecords(40);
    pp88& s = browser();
    s.Timer1.fire();
    ASSERT_TRUE(s.Label18[2].caption().isEmpty());
    // The main screen queues a run into slot 3 between two refreshes.
    ASSERT_EQ(jobs.queue(3, otherJob()), SlotWrite::kQueued);
    const QByteArray before = bytesOf(PrintJobFiles::systemPath(3));
    range(s, QStringLiteral("10"), QStringLiteral("12"));
    // The caption is still empty, so the form takes the slot for free. The refusal has to come
    // from the check on the file at the moment of writing.
    s.Label18_Click(2);
    EXPECT_EQ(bytesOf(PrintJobFiles::systemPath(3)), before);
    EXPECT_EQ(jobs.logCount(), 1) << "nothing appended for the refused job";
    EXPECT_EQ(s.Text2[43].text(), QStringLiteral("10")) << "the range stays for another slot";
    EXPECT_EQ(alerts().lastText(), QStringLiteral("Slot 3 already holds a job: nothing was written."));
}

TEST_F(JobSlotPanel, ClicksThatWriteNothing) {
    lineRecords(40);
    struct Case {
        const char* name;
        QByteArray record39;
        QString first, last;
        QString firstAfter, lastAfter;
    };
    // The last case shows an order of steps: the last number is raised from 30 to 35 to meet the
    // first, and only then does the shown count stop the click.
    const Case cases[] = {
        {"manual mode", "", QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("5"), QStringLiteral("6")},
        {"other text", "MANUAL", QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("5"), QStringLiteral("6")},
        {"no first", "AUTO2", QString(), QStringLiteral("6"), QString(), QStringLiteral("6")},
        {"letters", "AUTO2", QStringLiteral("ab"), QStringLiteral("6"), QStringLiteral("ab"), QStringLiteral("6")},
        {"slot shows a count", "AUTO2", QStringLiteral("35"), QStringLiteral("30"), QStringLiteral("35"), QStringLiteral("35")},
    };
    pp88& s = browser();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mode(c.record39);
        // No slot file stands behind this caption, so the click is stopped by what the label
        // shows. The name is compared as a std::string because two char pointers would compare
        // addresses.
        s.Label18[4].setCaption(c.name == std::string("slot shows a count") ? QStringLiteral(" 4") : QString());
        range(s, c.first, c.last);
        s.Label18_Click(4);
        EXPECT_EQ(s.Text2[43].text().trimmed(), c.firstAfter);
        EXPECT_EQ(s.Text2[44].text().trimmed(), c.lastAfter);
        // Queueing creates a missing folder, so its absence proves that neither a slot nor the log
        // was touched.
        EXPECT_FALSE(PrintJobFiles::folderExists(root));
    }
    EXPECT_TRUE(alerts().shown().empty());
}

TEST_F(JobSlotPanel, AMonthWithoutLineRecordsQueuesNothing) {
    mode("AUTO2");
    pp88& s = browser();
    range(s, QStringLiteral("20"), QStringLiteral("30"));
    // Without a line file the month has no records, both ends fall to 0, and the job is left
    // without a number above zero, which queueing refuses.
    s.Label18_Click(0);
    EXPECT_FALSE(jobs.slotJob(1));
    EXPECT_EQ(jobs.logCount(), 0);
    EXPECT_TRUE(s.Text2[43].text().trimmed().isEmpty());  // clamped to 0
    EXPECT_EQ(alerts().lastText(), QStringLiteral("The job holds no record number: nothing was written."));
}

TEST_F(JobSlotPanel, TheBrowsedMonthNamesTheJob) {
    mode("AUTO2");
    // The two months differ in length so that the clamp shows which one was used: February's 40
    // records turn 38 to 45 into 38 to 40, which March's 3 could not give.
    lineRecords(40, "2602");
    lineRecords(3);
    pp88& s = browser();
    s.Label13_Click(1);  // February, while the clock says March
    range(s, QStringLiteral("38"), QStringLiteral("45"));
    s.Label18_Click(0);
    ASSERT_TRUE(jobs.slotJob(1));
    EXPECT_EQ(jobs.slotJob(1)->monthKey, QByteArray("2602"));
    EXPECT_EQ(numbers(1), upTo15({38, 39, 40}));
}

TEST_F(JobSlotPanel, AFailedSlotWriteKeepsTheClampedRangeAndSaysSo) {
    mode("AUTO2");
    lineRecords(40);
    pp88& s = browser();
    // A folder with the slot file's name makes opening that file fail.
    QDir(root.mapFolder(QStringLiteral("c:\\qvdats"))).mkdir(QStringLiteral("no02.DAT"));
    range(s, QStringLiteral("20"), QStringLiteral("35"));
    s.Label18_Click(1);
    EXPECT_EQ(s.Text2[43].text().trimmed(), QStringLiteral("20"));
    // The clamp to 15 numbers, 20 + 14 = 34, is written back before the job is queued. The boxes
    // are emptied after a success, so here the clamped range stays for another try.
    EXPECT_EQ(s.Text2[44].text().trimmed(), QStringLiteral("34"));
    EXPECT_EQ(jobs.logCount(), 0);
    EXPECT_EQ(alerts().lastText(), QStringLiteral("Slot 2 could not be written: the job was not queued."));
}

}  // namespace
}  // namespace qv
