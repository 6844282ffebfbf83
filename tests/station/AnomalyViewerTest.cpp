/*
 * Drives the anomaly log's window through its form objects: a log of numbered sample records is
 * written to the temporary root, the window is shown, and its buttons and headings are clicked
 * while the label captions are read back. The expected values follow from the record number, so a
 * wrong page, row or column shows at once. Each test writes its log before show(), because the
 * first page is checked straight after it. The last test alone puts the form into a real view with
 * widgets.
 */
#include "platform/Clock.h"
#include "platform/TextCodec.h"
#include "platform/Yield.h"
#include "platform/forms/FormView.h"
#include "platform/forms/RecordingWindowManager.h"
#include "station/QV09H.h"
#include "store/AnomalyLog.h"
#include "store/LogRotation.h"
#include "tests/support/TempRoot.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace qv {
namespace {

class AnomalyViewer : public test::TempRoot {
protected:
    // Record n of a sample log: bottle n, a deviation of n / 100 g.
    static AnomalyRecord sample(int n) {
        AnomalyRecord a;
        a.ingredientCode = QByteArray("RED ") + QByteArray::number(n);
        // The bottle is one above n within 1 to 180, so record 11 has bottle 12; that keeps it
        // apart from the record number in the checks.
        a.bottle = int16_t(n % 180 + 1);
        a.kind = "D";
        a.balance = "2";
        a.valve = "2";
        a.target = 10;
        a.shots = int16_t(n % 16);
        a.deviationGrams = -float(n) / 100;
        a.deviationPercent = -float(n) / 10;
        a.stamp = "14  09:00:00";
        a.startReading = 100 + float(n);
        a.balanceReading = 200 + float(n);
        return a;
    }
    // The tail goes behind the last whole record, for a log that ends in part of one. The year in
    // the path is the fake clock's.
    void writeLog(int records, const QByteArray& tail = {}) {
        QByteArray all;
        all.reserve(records * AnomalyRecord::kLength);
        for (int n = 1; n <= records; ++n) all += sample(n).toBytes();
        writeBytes(AnomalyLog::systemPath(2026), all + tail);
    }
    QString number(int row) { return v.Label2[row].caption(); }
    QString cell(int row, int k) { return v.Label3[7 * row + k].caption(); }
    // The record numbers the page shows in rows with contents.
    std::pair<int, int> shownRange() {
        // Only rows with an ingredient code count, because rows emptied by a short page keep their
        // old numbers. An entirely empty page gives {0, 0}.
        int first = 0, last = 0;
        for (int r = 0; r < 64; ++r)
            if (!cell(r, 0).isEmpty()) {
                if (first == 0) first = number(r).toInt();
                last = number(r).toInt();
            }
        return {first, last};
    }

    FakeClock clock{QDateTime(QDate(2026, 3, 14), QTime(9, 0, 0))};
    AnomalyLog log{root, clock};
    ScriptedYielder yielder;
    RecordingWindowManager wm;
    TextCodec recordText;
    QV09H v{wm, log, root, clock, yielder, recordText};
};

// A page has 64 rows, so 130 records start with 130 to 67. Older than the short page 2 to 1 comes
// the full page 64 to 1, and Newer from 128 stops at 130 instead of running past the newest
// record.
TEST_F(AnomalyViewer, PagesOverTheLogNewestFirst) {
    writeLog(130);
    v.show();
    EXPECT_EQ(v.caption(), QStringLiteral("計量異常計錄"));
    EXPECT_EQ(v.Label1[14].caption(), QStringLiteral("130"));
    const struct {
        int button;
        int first, last;
    } steps[] = {
        {-1, 130, 67},
        {QV09H::kOlder, 66, 3},
        {QV09H::kOlder, 2, 1},
        {QV09H::kOlder, 64, 1},
        {QV09H::kNewer, 128, 65},
        {QV09H::kNewer, 130, 67},
        {QV09H::kOlder, 66, 3},
        {QV09H::kNewest, 130, 67},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.first);
        if (s.button >= 0) v.Command1.click(s.button);
        EXPECT_EQ(shownRange(), std::make_pair(s.first, s.last));
    }
    // Rows past record 1 are empty and keep their old number.
    v.Command1.click(QV09H::kOlder);
    v.Command1.click(QV09H::kOlder);
    EXPECT_EQ(number(0), QStringLiteral("2"));
    EXPECT_EQ(cell(2, 0), QString());
    // The page before began at 66, so its row 2 showed 64.
    EXPECT_EQ(number(2), QStringLiteral("64"));
}

TEST_F(AnomalyViewer, ShowsTheFieldsAndSwitchesTheLastColumns) {
    writeLog(11);
    v.show();
    // Row 0 is record 11, in the left half; row 32 would be the right half.
    EXPECT_EQ(cell(0, 0), QStringLiteral("RED 11"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("12"));
    EXPECT_EQ(cell(0, 2), QStringLiteral("D-11"));
    EXPECT_EQ(cell(0, 3), QStringLiteral("2"));
    EXPECT_EQ(cell(0, 4), QStringLiteral("10.00"));
    EXPECT_EQ(cell(0, 5), QStringLiteral("-0.11"));
    // Colour 12 marks a deviation of more than 0.1 g: record 11 is off by 0.11, while record 10
    // with 0.10 has colour 15.
    EXPECT_EQ(v.Label3[5].foreColor(), Colour(12));
    EXPECT_EQ(cell(1, 5), QStringLiteral("-0.10"));
    EXPECT_EQ(v.Label3[7 + 5].foreColor(), Colour(15)) << "exactly 0.1 g";
    EXPECT_EQ(cell(0, 6), QStringLiteral("1.1")) << "per cent without its sign";
    EXPECT_EQ(v.Label8[0].caption(), QStringLiteral("14  09:00:00"));
    EXPECT_EQ(v.Label2[32].left(), 7800);
    EXPECT_EQ(v.Label3[7 * 32 + 5].left(), 12000);

    v.Command1.click(QV09H::kOlder);
    v.Label1.click(7);  // a "---" heading: readings, newest page again
    EXPECT_EQ(number(0), QStringLiteral("11"));
    // With readings on, column 6 holds the balance reading 200 + 11 and Label8 the start reading
    // 100 + 11, in place of percentage and stamp.
    EXPECT_EQ(cell(0, 6), QStringLiteral("211.00"));
    EXPECT_EQ(v.Label8[0].caption(), QStringLiteral("111.00"));
    v.Label1.click(3);  // not a switch
    EXPECT_EQ(v.anomalyViewReadings, 1);
    v.Label1.click(0);
    EXPECT_EQ(cell(0, 6), QStringLiteral("1.1"));
}

TEST_F(AnomalyViewer, DeleteAsksAndKeepsTheLogAsItsOldCopy) {
    writeLog(5);
    const QByteArray before = bytesOf(AnomalyLog::systemPath(2026));
    v.show();
    // The answer has to be queued before the click, which asks and acts on it in one call.
    wm.recordedAlerts().answerNext(AlertAnswer::No);
    v.Command1.click(QV09H::kDelete);
    ASSERT_EQ(wm.recordedAlerts().shown().size(), 1u);
    EXPECT_EQ(wm.recordedAlerts().shown()[0].buttons, AlertButtons::YesNo);
    EXPECT_EQ(bytesOf(AnomalyLog::systemPath(2026)), before);
    EXPECT_EQ(shownRange(), std::make_pair(5, 1));

    wm.recordedAlerts().answerNext(AlertAnswer::Yes);
    v.Command1.click(QV09H::kDelete);
    EXPECT_EQ(bytesOf(AnomalyLog::systemPath(2026) + QStringLiteral(".old")), before);
    EXPECT_EQ(shownRange(), std::make_pair(0, 0)) << "the page is empty";
    EXPECT_EQ(v.Label1[14].caption(), QStringLiteral("5")) << "the count of the load stays";
    int32_t count = -1;
    log.accessAnomalyLog(0, count);
    EXPECT_EQ(count, 0);
}

// Forty of a record's 59 bytes reach past the percentage but only 9 bytes into the 12-byte stamp.
// The stamp is left empty rather than shown in part, and the cut record still counts as number 4.
TEST_F(AnomalyViewer, ATruncatedLastRecordShowsTheFieldsItHolds) {
    writeLog(3, sample(4).toBytes().left(40));
    v.show();
    EXPECT_EQ(number(0), QStringLiteral("4"));
    EXPECT_EQ(cell(0, 0), QStringLiteral("RED 4"));
    EXPECT_EQ(cell(0, 5), QStringLiteral("-0.04"));
    EXPECT_EQ(v.Label8[0].caption(), QString()) << "the stamp was cut off";
    EXPECT_EQ(cell(1, 0), QStringLiteral("RED 3"));
    EXPECT_EQ(v.Label8[1].caption(), QStringLiteral("14  09:00:00"));
}

TEST_F(AnomalyViewer, ALogOver30000RecordsPagesLikeAnyOther) {
    writeLog(30005);
    v.show();
    EXPECT_EQ(v.Label1[14].caption(), QStringLiteral("30005"));
    // The page ends at 30005 - 63 = 29942, its 64th row.
    EXPECT_EQ(shownRange(), std::make_pair(30005, 29942));
    v.Command1.click(QV09H::kOlder);
    EXPECT_EQ(shownRange(), std::make_pair(29941, 29878));
}

TEST_F(AnomalyViewer, ShowsInAView) {
    writeLog(40);
    v.show();
    FormView view(v);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.flush();
    // Row 32 tops the right half and shows record 40 - 32 = 8.
    auto* code = qobject_cast<QLabel*>(view.widgetOf(v.Label3[7 * 32]));
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->text(), QStringLiteral("RED 8"));
    for (ControlArrayBase* a : v.arrays())
        a->forEachControl([&](Control& c) {
            EXPECT_LE(c.left() + c.width(), v.width()) << a->name().toStdString() << c.index();
        });
}

}  // namespace
}  // namespace qv
