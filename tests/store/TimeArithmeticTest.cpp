/*
 * Pins down the store's time sums: hours counted on the calendar, hours since a stamp, the overdue
 * check for calibration and the flush time after idling. The clock is a FakeClock set to a fixed
 * moment, so the expected numbers can be worked out by hand. The balance log tests first write
 * records under a temporary root, then move the clock or ask for a record's age.
 */
#include "platform/Clock.h"
#include "store/BalanceLogs.h"
#include "store/BottleFile.h"
#include "store/IdleFlush.h"
#include "store/StampHours.h"
#include "tests/support/TempRoot.h"

namespace qv {
namespace {

TEST(CalendarHours, CountsTheRealCalendar) {
    EXPECT_EQ(calendarHours(1900, 1, 1, 0), 0);
    EXPECT_EQ(calendarHours(1901, 1, 1, 0), 365 * 24);        // 1900 is no leap year
    EXPECT_EQ(calendarHours(2024, 3, 1, 0) - calendarHours(2024, 2, 28, 0), 48);  // 29 February
    EXPECT_EQ(calendarHours(2023, 3, 1, 0) - calendarHours(2023, 2, 28, 0), 24);
    EXPECT_EQ(calendarHours(2001, 1, 1, 0) - calendarHours(2000, 1, 1, 0), 366 * 24);  // 2000 is one
    // A month outside 1..12 adds no month days, as the stored stamps always did.
    EXPECT_EQ(calendarHours(2026, 0, 1, 0), calendarHours(2026, 1, 1, 0));
    EXPECT_EQ(calendarHours(2026, 14, 1, 0), calendarHours(2026, 1, 1, 0));
    // Month 13 adds all twelve months of 2026, 365 days, and so meets 1 January 2027, while month
    // 14 adds none.
    EXPECT_EQ(calendarHours(2026, 13, 1, 0), calendarHours(2027, 1, 1, 0));
}

struct SinceCase {
    QDateTime now;
    int y, mo, d, h, mi;
    float hours;
};
// GoogleTest finds PrintTo through its argument's type, so it must stay in the namespace of
// SinceCase; without it a failing row shows as raw bytes.
void PrintTo(const SinceCase& c, std::ostream* os) {
    *os << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << " to "
        << c.now.toString(Qt::ISODate).toStdString();
}

class HoursSinceDate : public ::testing::TestWithParam<SinceCase> {};

TEST_P(HoursSinceDate, FromTheStampToNow) {
    const SinceCase& c = GetParam();
    FakeClock clock(c.now);
    // No row expects -1, so a call that leaves out unwritten fails.
    float out = -1;
    hoursSinceDate(clock, c.y, c.mo, c.d, c.h, c.mi, out);
    EXPECT_FLOAT_EQ(out, c.hours);
}

// The upper limit is 99999: 16 October 2014 17:00 lies exactly 100,000 hours back and is held
// there, while 18:30 gives 99998.5 unchanged. A blank date also gives 99999 and so reads as very
// old. A stamp in the future stays negative.
INSTANTIATE_TEST_SUITE_P(
    Cases, HoursSinceDate,
    ::testing::Values(
        // 43 days and 23.5 hours in a year without 29 February ...
        SinceCase{QDateTime(QDate(2026, 3, 5), QTime(9, 45)), 2026, 1, 20, 10, 15, 1055.5f},
        // ... and one day more in a leap year.
        SinceCase{QDateTime(QDate(2024, 3, 5), QTime(9, 45)), 2024, 1, 20, 10, 15, 1079.5f},
        SinceCase{QDateTime(QDate(2024, 3, 1), QTime(6, 0)), 2024, 2, 28, 6, 0, 48.0f},
        SinceCase{QDateTime(QDate(2026, 1, 1), QTime(0, 30)), 2025, 12, 31, 23, 45, 0.75f},
        SinceCase{QDateTime(QDate(2026, 3, 14), QTime(9, 10)), 2026, 3, 14, 9, 40, -0.5f},  // future
        SinceCase{QDateTime(QDate(2026, 3, 14), QTime(9, 0)), 0, 0, 0, 0, 0, 99999.0f},     // blank
        SinceCase{QDateTime(QDate(2026, 3, 14), QTime(9, 0)), 2014, 10, 16, 17, 0, 99999.0f},  // 100,000 h
        SinceCase{QDateTime(QDate(2026, 3, 14), QTime(9, 0)), 2014, 10, 16, 18, 30, 99998.5f}));

class StampHoursTest : public test::TempRoot {
protected:
    FakeClock clock{QDateTime(QDate(2026, 3, 14), QTime(9, 30))};
    // Takes root and clock, so clock has to be declared above it; root belongs to the base class
    // and is built before both.
    BalanceLogs logs{root, clock};
    BottleRecord bottle;
};

// A bottle without a usable stamp counts as 0 hours old, whereas a blank balance log record gives
// 99999. A zero year, month or day is enough to make the stamp unusable.
TEST_F(StampHoursTest, BottlePreparationStamp) {
    struct Case {
        const char* preparedAt;
        float hours;
    } cases[] = {{"2026/03/14 06:00", 3.5f}, {"2026/03/13 09:30", 24.0f}, {"", 0.0f},
                 {"0000/03/14 06:00", 0.0f}, {"2026/00/14 06:00", 0.0f}, {"2026/03/00 06:00", 0.0f}};
    for (auto c : cases) {
        bottle.setPreparedAt(c.preparedAt);
        float out = -1;
        hoursSinceStamp(clock, logs, bottle, 0, -99, out);
        EXPECT_FLOAT_EQ(out, c.hours) << c.preparedAt;
    }
}

TEST_F(StampHoursTest, BalanceLogStamp) {
    logs.balanceLogBuffer = "202603140815";
    int32_t rec = 0;
    logs.accessBalanceLog(2, rec, 11);  // log 11 is not stamped by the accessor
    float out = -1;
    hoursSinceStamp(clock, logs, bottle, 1, 11, out);
    EXPECT_FLOAT_EQ(out, 1.25f);
    hoursSinceStamp(clock, logs, bottle, 2, 11, out);  // past the end: blank
    EXPECT_FLOAT_EQ(out, 99999.0f);
    logs.balanceLogBuffer = QByteArray(30, ' ');
    rec = 0;
    logs.accessBalanceLog(2, rec, 11);
    hoursSinceStamp(clock, logs, bottle, 2, 11, out);
    EXPECT_FLOAT_EQ(out, 99999.0f);
}

TEST_F(StampHoursTest, CalibrationIsOverdueWithoutAnyCheck) {
    // Carries the limit in days into the call and the answer out: 1 for overdue, 0 for not.
    int16_t days = 7;
    isCalibrationOverdue(clock, logs, 0, days);
    EXPECT_EQ(days, 1);
    EXPECT_FALSE(exists(BalanceLogs::systemPath(12)));
}

// Only a check older than the limit is overdue: with 7 days, 168 hours still pass and 169 do not.
// A limit of 0 acts as 30 days, since 720 hours pass and 721 do not.
TEST_F(StampHoursTest, CalibrationIsOverdueAfterTheLimit) {
    struct Case {
        int16_t daysIn;
        int ageHours;
        int16_t due;
    } cases[] = {{7, 7 * 24, 0}, {7, 7 * 24 + 1, 1}, {0, 30 * 24, 0}, {0, 30 * 24 + 1, 1}, {-5, 31 * 24, 1}};
    for (auto c : cases) {
        int32_t rec = 0;
        logs.accessBalanceLog(3, rec, 12);
        clock.set(QDateTime(QDate(2026, 1, 10), QTime(12, 0)));
        logs.balanceLogBuffer = QByteArray(30, ' ');
        logs.accessBalanceLog(2, rec, 12);  // an older check first; the last record counts
        // Sets the two checks one hour apart. If the older one counted, the first row would find
        // 169 hours instead of 168 and report 1.
        clock.advance(3600);
        rec = 0;
        logs.accessBalanceLog(2, rec, 12);
        clock.advance(double(c.ageHours) * 3600);
        int16_t days = c.daysIn;
        isCalibrationOverdue(clock, logs, 0, days);
        EXPECT_EQ(days, c.due) << c.daysIn << " " << c.ageHours;
    }
}

struct FlushCase {
    float conc;
    int savedDay;
    QTime savedAt;
    QDateTime now;
    float flush;
};
void PrintTo(const FlushCase& c, std::ostream* os) {
    *os << c.conc << " % used day " << c.savedDay << " " << c.savedAt.toString("hh:mm").toStdString() << ", now "
        << c.now.toString(Qt::ISODate).toStdString();
}

class IdleFlush : public ::testing::TestWithParam<FlushCase> {};

// Below the idle minutes that the concentration demands, the flush is 0. From there on the rows
// fit half the idle hours, held between 0.5 and 2: at 5 %, 40 minutes give 0.5 rather than 0.33,
// 180 give 1.5, and 300 give 2 rather than 2.5.
TEST_P(IdleFlush, FlushTimeAfterIdling) {
    const FlushCase& c = GetParam();
    FakeClock clock(c.now);
    float out = -1;
    // The time of day goes in as seconds since midnight, so 11:20 becomes 40800.
    idleFlushTime(clock, c.conc, int16_t(c.savedDay), float(c.savedAt.msecsSinceStartOfDay() / 1000.0), out);
    EXPECT_FLOAT_EQ(out, c.flush);
}

const QDateTime kNoon(QDate(2026, 3, 14), QTime(12, 0));

INSTANTIATE_TEST_SUITE_P(
    Cases, IdleFlush,
    ::testing::Values(FlushCase{5, 14, QTime(11, 21), kNoon, 0.0f},   // 39 minutes
                      FlushCase{5, 14, QTime(11, 20), kNoon, 0.5f},   // 40 minutes
                      FlushCase{5, 14, QTime(9, 0), kNoon, 1.5f},     // 180 minutes
                      FlushCase{5, 14, QTime(7, 0), kNoon, 2.0f},     // 300 minutes
                      FlushCase{5, 14, QTime(10, 0), kNoon, 1.0f},    // 120 minutes
                      FlushCase{2, 14, QTime(11, 50), kNoon, 0.5f},   // 10 minutes at 2 %
                      FlushCase{2, 14, QTime(11, 51), kNoon, 0.0f},   // 9 minutes
                      FlushCase{2.01f, 14, QTime(11, 45), kNoon, 0.0f},  // needs 20 minutes
                      FlushCase{30, 14, QTime(4, 1), kNoon, 0.0f},    // 479 minutes above 24 %
                      FlushCase{30, 14, QTime(4, 0), kNoon, 2.0f},
                      // Yesterday at 23:30 -> 12.5 hours; five days ago counts as two.
                      FlushCase{5, 13, QTime(23, 30), kNoon, 2.0f},
                      FlushCase{5, 13, QTime(23, 30), QDateTime(QDate(2026, 3, 14), QTime(0, 30)), 0.5f},
                      FlushCase{5, 9, QTime(23, 59), QDateTime(QDate(2026, 3, 14), QTime(0, 0)), 2.0f}));

// A concentration equal to a row's limit still takes that row: 24 needs 420 minutes, 24.1 already
// 480.
TEST(IdleFlushTable, RowsIncludeTheirLimit) {
    struct Case {
        float conc;
        int minutes;
    } cases[] = {{0, 10},   {2, 10},    {2.5f, 20}, {9, 100},   {10, 120},  {11, 140},
                 {16, 180}, {17, 240},  {24, 420},  {24.1f, 480}};
    for (auto c : cases) EXPECT_EQ(idleMinutesBeforeFlush(c.conc), c.minutes) << c.conc;
}

}  // namespace
}  // namespace qv
