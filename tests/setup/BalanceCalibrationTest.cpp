/*
 * Drives the balance calibration screen against simulated balances and checks what it shows, which
 * buttons it opens and what it writes to the logs. Log 0 holds one interval record for each of six
 * balances, and a log numbered like a balance holds that balance's calibrations. A calibration
 * passes from a button or a request cell through the screen's timer to the controller, and only
 * after it was sent is the new reading logged and the screen closed. The tests therefore have to
 * fire the timer while simulated time runs on, since clicks alone complete nothing.
 */
#include "tests/setup/BalanceRig.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

class BalanceCalibration : public BalanceRig {
protected:
    QV09F& open() { return show<QV09F>(QStringLiteral("QV09F")); }
    // The calibration of balance b is off: it shows 2 % too much.
    void offSpan(int b) {
        // Noise is switched off so that the reading is exact: a 60 g load shows 60 x 1.02 = 61.2
        // g. The balances need the simulated seconds that follow before the new span shows in the
        // reading.
        m.sim.balances->setNoise(b, 0);
        m.sim.balances->setSpan(b, 1.02);
        m.runFor(3.0);
    }
    QByteArray reading(int16_t log, int32_t rec) { return logRecord(log, rec).mid(12, 10); }
};

TEST_F(BalanceCalibration, IntervalBoxesShowWholeDaysAndRefuseWhatIsNoNumberOfDays) {
    QV09F& f = open();
    struct Case {
        const char* typed;
        const char* shown;
    } cases[] = {
        {"30", "30"},   {" 7 ", "7"},       {"12.5", "12"},  {"13.5", "14"}, {"", "0"},
        {"9999", "9999"}, {"12345", ""},    {"abc", ""},     {"-5", ""},     {"4x", "4"},
    };
    // Halves round to the even number, so 12.5 gives 12 but 13.5 gives 14. A leading number is
    // enough ("4x" gives 4), an empty box counts as 0, and negative, five-digit or purely
    // alphabetic input empties the box.
    for (const Case& c : cases) {
        enter(f.Text1, 2, QString::fromLatin1(c.typed));
        EXPECT_EQ(f.Text1[2].text(), QString::fromLatin1(c.shown)) << c.typed;
    }
}

TEST_F(BalanceCalibration, SaveWritesAllSixIntervalsToLog0AndLocksItself) {
    QV09F& f = open();
    f.Command1_Click(4);
    EXPECT_EQ(logCount(0), 0) << "SAVE starts locked";
    // Label index 70 is the neighbour of the one that unlocks, and must leave SAVE locked.
    f.Label7_Click(70);
    EXPECT_FALSE(f.Command1[4].enabled());
    f.Label7_Click(71);
    ASSERT_TRUE(f.Command1[4].enabled());
    enter(f.Text1, 0, QStringLiteral("30"));
    enter(f.Text1, 1, QStringLiteral("abc"));
    // setText bypasses the check made when a box is left, so SAVE has to check the boxes once more
    // by itself.
    f.Text1[3].setText(QStringLiteral("-7"));      // never focused: refused by SAVE
    f.Text1[4].setText(QStringLiteral("10000"));   // the same
    f.Text1[5].setText(QStringLiteral("365"));
    f.Command1_Click(4);
    ASSERT_EQ(logCount(0), 6);
    // Box index d - 1 goes to record d as four digits at offset 12, in a record of 12 + 4 + 14 =
    // 30 characters. Refused and untouched boxes are stored as 0000, so a record is written for
    // each balance even when only two boxes hold a valid number.
    const char* stored[] = {"0030", "0000", "0000", "0000", "0000", "0365"};
    for (int d = 1; d <= 6; ++d) {
        const QByteArray r = logRecord(0, d);
        EXPECT_EQ(r, QByteArray(12, ' ') + stored[d - 1] + QByteArray(14, ' ')) << d;
    }
    EXPECT_EQ(f.Text1[3].text(), QString());
    EXPECT_EQ(f.Text1[4].text(), QString());
    EXPECT_FALSE(f.Command1[4].enabled());
}

TEST_F(BalanceCalibration, EachCodeOpensItsButtonsAndACodeOneCharacterOffNone) {
    struct Case {
        QString typed;
        bool save, calibrate, plusOne;
    } cases[] = {
        {kSettingsCode, true, true, false},
        {kCalibrationCode, false, true, true},
        {kCalibrationCode + QStringLiteral(" "), false, true, true},
        {QStringLiteral("1234567891*"), false, false, false},
        {QStringLiteral("555666777"), false, false, false},
        {QStringLiteral("55566677780"), false, false, false},
    };
    // The screen is closed and opened again for each code, so a button opened by one case can't
    // make the next one pass. The two accepted codes open different sets: only the first opens
    // SAVE, only the second opens "+1", and a trailing blank does no harm.
    for (const Case& c : cases) {
        QV09F& f = open();
        enter(f.Text1, QV09F::kCodeBox, c.typed);
        EXPECT_EQ(f.Command1[4].enabled(), c.save) << c.typed.toStdString();
        EXPECT_EQ(f.Command1[1].enabled(), c.calibrate) << c.typed.toStdString();
        EXPECT_EQ(f.Command1[2].enabled(), c.plusOne) << c.typed.toStdString();
        f.Command1_Click(0);
        ASSERT_FALSE(f.isLoaded());
    }
    QV09F& f = open();
    // A click on this label has the effect of the calibration code without any typing, and fills
    // the code box with asterisks.
    f.Label2_Click(2);
    EXPECT_TRUE(f.Command1[1].enabled());
    EXPECT_TRUE(f.Command1[2].enabled());
    EXPECT_FALSE(f.Command1[4].enabled());
    EXPECT_EQ(f.Text1[QV09F::kCodeBox].text(), QStringLiteral("**********"));
}

TEST_F(BalanceCalibration, LogPagesOfTwelveRecords) {
    std::vector<QByteArray> all;
    // Record i carries minute 10 + i and reading 100 + i, so a caption tells which record it came
    // from: 105.0 can only be record 5.
    for (int i = 1; i <= 30; ++i) all.push_back("2026031408" + QByteArray::number(10 + i) + "  " + formatPicture(double(100 + i), "0000000.00"));
    const std::vector<QByteArray> five(all.begin(), all.begin() + 5);
    writeLog(3, five);
    writeLog(4, all);
    QV09F& f = open();
    // Joins the record numbers of the twelve rows, newest first; a row without a record shows "-".
    const auto rows = [&] {
        QStringList s;
        for (int r = 0; r < 12; ++r) s << f.Label6[r].caption();
        return s.join(QLatin1Char(','));
    };
    f.Label1_Click(3);
    EXPECT_EQ(rows(), QStringLiteral("5,4,3,2,1,-,-,-,-,-,-,-"));
    EXPECT_EQ(f.Label7[0].caption(), QStringLiteral("2026"));
    EXPECT_EQ(f.Label7[3].caption(), QStringLiteral("08"));
    EXPECT_EQ(f.Label7[4].caption(), QStringLiteral("105.0"));
    // Label7 holds six cells to a row, so this is the reading cell of the sixth row, the first one
    // without a record.
    EXPECT_EQ(f.Label7[5 * 6 + 4].caption(), QString());
    // Five records fit on one page, so paging in either direction must leave it as it is.
    f.Command1_Click(5);
    EXPECT_EQ(rows(), QStringLiteral("5,4,3,2,1,-,-,-,-,-,-,-"));
    f.Command1_Click(6);
    EXPECT_EQ(rows(), QStringLiteral("5,4,3,2,1,-,-,-,-,-,-,-"));

    f.Label1_Click(4);
    f.Command1_Click(7);
    EXPECT_EQ(f.Label6[0].caption(), QStringLiteral("30"));
    EXPECT_EQ(f.Label6[11].caption(), QStringLiteral("19"));
    // A step back moves twelve records, from 30 to 18. The next would start at 6 and leave half
    // the page empty, so the page stops at 12, where its last row is record 1. The step forward
    // then counts from there: 12 + 12 = 24, not 30.
    f.Command1_Click(6);
    EXPECT_EQ(f.Label6[0].caption(), QStringLiteral("18"));
    f.Command1_Click(6);
    EXPECT_EQ(f.Label6[0].caption(), QStringLiteral("12"));
    EXPECT_EQ(f.Label6[11].caption(), QStringLiteral("1"));
    f.Command1_Click(5);
    EXPECT_EQ(f.Label6[0].caption(), QStringLiteral("24"));
}

TEST_F(BalanceCalibration, DaysLeftFromTheIntervalAndTheLastCalibration) {
    // Interval 30 for balance 3, calibrated 12 hours ago; balance 5 has an interval but no log.
    writeLog(0, {"", "", QByteArray(12, ' ') + "0030", "", QByteArray(12, ' ') + "0010", ""});
    writeLog(3, {"202603132100  0000999.00"});
    QV09F& f = open();
    EXPECT_EQ(f.Label3[2].caption(), QStringLiteral("30"));
    EXPECT_EQ(f.Label3[0].caption(), QStringLiteral("-"));
    // The load shows the days since the calibration, 12 hours being 0.5. The first timer pass
    // replaces this with the days left, 30 - 0.5 = 29.50. Label index 2 belongs to balance 3.
    EXPECT_EQ(f.Label5[2].caption(), QStringLiteral("0.5")) << "days since, at the load";
    f.Timer1.fire();
    EXPECT_EQ(f.Label5[2].caption(), QStringLiteral("29.50"));
    EXPECT_EQ(f.Label5[4].caption(), QString()) << "no log: nothing shown";
}

// Calibrations against the simulated balances: the balance's span goes back
// to 1 and the log of the balance that was calibrated gets the reading taken
// after the calibration, never the one before it.
TEST_F(BalanceCalibration, ACalibrationIsLoggedAgainstTheCalibratedBalanceAfterTheControllerSentIt) {
    struct Case {
        const char* what;
        int selected;       // balance selected when the calibration is posted
        int calibrated;     // balance calibrated
        bool byCheck;       // posted by the automatic check (cell 0), not the button
        int selectedAfter;  // balance selected while it runs (0 = unchanged)
    } cases[] = {
        {"button, balance 2", 2, 2, false, 0},
        {"automatic check, balance 3, screen on balance 1", 1, 3, true, 0},
        {"button on balance 2, then balance 4 selected", 2, 2, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        offSpan(c.calibrated);
        const float before = m.reading(c.calibrated);
        ASSERT_NEAR(before, 61.2f, 0.02f);
        const int32_t logged = logCount(int16_t(c.calibrated));
        const int calibrations = m.sim.balances->calibrations(c.calibrated);
        // Counts the log that must not grow: that of the balance selected at the end, which
        // differs from the calibrated one in the second and third cases.
        const int32_t others = logCount(int16_t(c.selectedAfter ? c.selectedAfter : c.selected));
        QV09F& f = open();
        f.Label2_Click(2);
        f.Label1_Click(c.selected);
        if (c.byCheck) {
            // Takes the place of the automatic check by writing the request cells directly. Cell 0
            // names the balance, so the screen must log by that number and not by its own
            // selection, which is balance 1 here.
            m.t.balanceCalibrateRequests[c.calibrated] = 4;
            m.t.balanceCalibrateRequests[0] = float(c.calibrated);
            m.t.balanceZeroRequests[0] = float(c.calibrated);
        } else {
            f.Command1_Click(1);
            EXPECT_FALSE(f.Command1[1].enabled());
        }
        f.Timer1.fire();
        EXPECT_EQ(f.Label1[0].caption(), c.byCheck ? f.Label1[0].caption() : QStringLiteral("====="));
        // Changing the selection while the calibration is under way must not redirect the log
        // entry.
        if (c.selectedAfter) f.Label1_Click(c.selectedAfter);
        ASSERT_TRUE(runUntil(f.Timer1, [&] { return !f.isLoaded(); }, 10)) << "the screen closes after logging";
        EXPECT_EQ(m.sim.balances->settings(c.calibrated).span, 1.0);
        EXPECT_EQ(m.sim.balances->calibrations(c.calibrated), calibrations + 1);
        ASSERT_EQ(logCount(int16_t(c.calibrated)), logged + 1);
        const QByteArray r = logRecord(int16_t(c.calibrated), logged + 1);
        // The load is 60 g. A record of 61.20 would mean that the reading was taken before the
        // controller had calibrated.
        EXPECT_EQ(r.mid(12, 10), QByteArray("0000060.00")) << "the reading after the calibration";
        EXPECT_EQ(r.left(12), m.clock.now().toString(QStringLiteral("yyyyMMddHHmm")).toLatin1());
        EXPECT_EQ(r.mid(22), QByteArray(8, ' '));
        if (c.selected != c.calibrated || c.selectedAfter) {
            EXPECT_EQ(logCount(int16_t(c.selectedAfter ? c.selectedAfter : c.selected)), others) << "the selected balance's log stays";
        }
        m.sim.balances->setSpan(c.calibrated, 1.0);
    }
}

TEST_F(BalanceCalibration, NeitherPlusOneNorACalibrationWithoutLoadIsLogged) {
    m.sim.liquid->takeCup(1);  // balance 1 carries nothing
    m.runFor(3.0);
    QV09F& f = open();
    f.Label2_Click(2);
    f.Label1_Click(2);
    f.Command1_Click(2);  // "+1" on balance 2, which carries its cup
    // The request stays in the balance's cell until the controller has taken it; the cell going
    // back to 0 is how the test sees that it was sent.
    EXPECT_EQ(m.t.balanceCalibrateRequests[2], 0.5f);
    EXPECT_FALSE(runUntil(f.Timer1, [&] { return !f.isLoaded(); }, 5));
    EXPECT_EQ(m.t.balanceCalibrateRequests[2], 0.0f) << "sent";
    // The simulated balance counts "+1" as a calibration too, so the empty log below is the
    // screen's decision and not a lack of activity.
    EXPECT_EQ(m.sim.balances->calibrations(2), 1);
    f.Label1_Click(1);
    f.Command1_Click(1);
    EXPECT_FALSE(runUntil(f.Timer1, [&] { return !f.isLoaded(); }, 10)) << "balance 1 reads 0 g";
    EXPECT_EQ(m.t.balanceCalibrateRequests[1], 0.0f);
    f.Command1_Click(3);
    EXPECT_EQ(m.t.balanceZeroRequests[1], 0.5f);
    EXPECT_EQ(logCount(1), 0);
    EXPECT_EQ(logCount(2), 0);
    f.Command1_Click(0);
    EXPECT_FALSE(f.isLoaded());
    // Closing the screen leaves the number of the last balance in cell 0. The next load clears it,
    // so an old request can't be taken for a new one.
    EXPECT_EQ(m.t.balanceCalibrateRequests[0], 1.0f) << "kept until the screen loads again";
    open();
    EXPECT_EQ(m.t.balanceCalibrateRequests[0], 0.0f);
}

TEST_F(BalanceCalibration, ShortOrGarbageLogsShowWhatTheyHold) {
    writeLog(0, {"xx", "garbage garbage garbage garbag"});
    writeBytes(BalanceLogs::systemPath(2), QByteArray("20260314"));  // shorter than one record
    writeLog(5, {"\x01\x02\xff"});
    QV09F& f = open();
    EXPECT_EQ(f.Label3[0].caption(), QStringLiteral("-"));
    EXPECT_EQ(f.Label3[1].caption(), QStringLiteral("-"));
    f.Label1_Click(5);
    EXPECT_EQ(f.Label6[0].caption(), QStringLiteral("1"));
    EXPECT_EQ(f.Label7[4].caption(), QString());
    // The timer pass works out days from the last log record, so it has to cope with a record of
    // three odd bytes here and with a file of 8 bytes, less than one record, below.
    f.Timer1.fire();
    EXPECT_TRUE(f.isLoaded());
    f.Label1_Click(2);
    f.Timer1.fire();
    EXPECT_TRUE(f.isLoaded());
}

}  // namespace
}  // namespace qv::test
