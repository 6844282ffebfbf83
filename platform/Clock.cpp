/*
 * Splits local time into calendar parts and seconds of the day, and measures spans between two
 * such day times.
 */
#include "platform/Clock.h"

namespace qv {

DateParts Clock::parts() const {
    const QDateTime t = now();
    DateParts p;
    p.year = t.date().year();
    p.month = t.date().month();
    p.day = t.date().day();
    p.hour = t.time().hour();
    p.minute = t.time().minute();
    p.second = t.time().second();
    p.weekday = t.date().dayOfWeek() % 7 + 1;  // Qt: Monday = 1 .. Sunday = 7
    return p;
}

float Clock::secondsSinceMidnight() const {
    return float(now().time().msecsSinceStartOfDay() / 1000.0);
}

FakeClock::FakeClock(QDateTime start) : now_(std::move(start)) {}

float elapsedSince(float earlier, float now) {
    float d = now - earlier;
    // Midnight passed: from 86390 to 10 gives -86380, then 20; whole days are lost.
    if (d < 0) d += 86400.0f;
    return d;
}

}  // namespace qv
