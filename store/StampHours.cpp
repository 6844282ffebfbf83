/*
 * Turns time stamps into ages in hours. The stamp readers cut fixed-width number fields out of a
 * record, hoursSinceDate sets them against the clock, and calendarHours puts both ends on one
 * scale so that they can simply be subtracted. A stamp from a balance log passes through the
 * shared balanceLogBuffer, so such a call replaces the record held there.
 */
#include "store/StampHours.h"

#include "platform/Clock.h"
#include "platform/Values.h"
#include "store/BalanceLogs.h"
#include "store/BottleFile.h"

namespace qv {
namespace {

bool isLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Days from 1 January of year 0 of the proleptic Gregorian calendar to 1 January of `y`.
int64_t daysToYear(int64_t y) {
    const int64_t p = y - 1;  // whole years before y, counted from year 0
    // Rounds down, where plain C++ division rounds toward zero. For y = 0 all three quotients must
    // be -1: -1 + 1 - 1, plus the closing 1 for the leap day of year 0, gives 0 days.
    auto floorDiv = [](int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    return y * 365 + (floorDiv(p, 4) - floorDiv(p, 100) + floorDiv(p, 400)) + 1;
}

int monthDays(int64_t year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

// The text must hold at least from + width bytes, because sliced does not clamp its range.
int32_t wholeField(const QByteArray& text, int from, int width) {
    return toInt32Or(leadingValue(QByteArrayView(text).sliced(from, width)), 0);
}

}  // namespace

int64_t calendarHours(int32_t year, int32_t month, int32_t day, int32_t hour) {
    int64_t days = daysToYear(year) - daysToYear(1900);
    // The bound keeps monthDays inside its table of 12 entries, whatever month a damaged stamp
    // holds.
    if (month - 1 >= 1 && month - 1 <= 12)
        for (int m = 1; m <= month - 1; ++m) days += monthDays(year, m);
    days += int64_t(day) - 1;
    return days * 24 + hour;
}

void hoursSinceDate(const Clock& clock, int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                    float& hoursOut) {
    hoursOut = 0.0f;
    const DateParts now = clock.parts();
    const int64_t diff = calendarHours(now.year, now.month, now.day, now.hour) - calendarHours(year, month, day, hour);
    if (diff >= 100000) {
        hoursOut = 99999.0f;
        return;
    }
    double h = double(diff);
    // The hour difference ignores minutes, so an unfinished hour is taken back here: from 8:50 to
    // 10:05 is 2 hours, then 2 - 1 + (5 - 50 + 60) / 60 = 1.25.
    if (now.minute < minute)
        h = h - 1.0 + double(now.minute - minute + 60) / 60.0;
    else
        h = h + double(now.minute - minute) / 60.0;
    hoursOut = float(h);
}

void hoursSinceStamp(const Clock& clock, BalanceLogs& logs, const BottleRecord& bottleBuffer, int32_t recNo,
                     int16_t fileNo, float& hoursOut) {
    hoursOut = 0.0f;
    int32_t y, mo, d, h, mi;
    if (fileNo == -99) {
        const QByteArray p = bottleBuffer.preparedAt();
        y = wholeField(p, 0, 4);
        mo = wholeField(p, 5, 2);
        d = wholeField(p, 8, 2);
        h = wholeField(p, 11, 2);
        mi = wholeField(p, 14, 2);
        if (y == 0 || mo == 0 || d == 0) return;
    } else {
        int32_t n = recNo;
        logs.accessBalanceLog(1, n, fileNo);
        const QByteArray& r = logs.balanceLogBuffer;
        y = wholeField(r, 0, 4);
        mo = wholeField(r, 4, 2);
        d = wholeField(r, 6, 2);
        h = wholeField(r, 8, 2);
        mi = wholeField(r, 10, 2);
    }
    hoursSinceDate(clock, y, mo, d, h, mi, hoursOut);
}

void isCalibrationOverdue(const Clock& clock, BalanceLogs& logs, int16_t unused, int16_t& daysInOut) {
    Q_UNUSED(unused);
    // Read the limit before the argument is reused for the answer. A caller must set the days
    // again before each call, or an earlier 0 or 1 is taken as the limit.
    const int limit = daysInOut > 0 ? daysInOut : 30;
    daysInOut = 0;
    int32_t count = 0;
    logs.accessBalanceLog(0, count, BalanceLogs::kAutomaticCheckLog);
    if (count <= 0) {
        daysInOut = 1;
        return;
    }
    // The count from mode 0 is also the number of the last record.
    logs.accessBalanceLog(1, count, BalanceLogs::kAutomaticCheckLog);
    const QByteArray& r = logs.balanceLogBuffer;
    float hours = 0.0f;
    hoursSinceDate(clock, wholeField(r, 0, 4), wholeField(r, 4, 2), wholeField(r, 6, 2), wholeField(r, 8, 2),
                   wholeField(r, 10, 2), hours);
    // Exactly the limit is not yet due: with 30 days, 720 hours gives 0 and 721 gives 1.
    if (hours / 24.0f > float(limit)) daysInOut = 1;
}

}  // namespace qv
