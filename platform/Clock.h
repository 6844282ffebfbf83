#pragma once

#include <QDateTime>

namespace qv {

// The local clock as the system uses it: date parts, and the time of day as
// seconds since midnight in a 32-bit float.
struct DateParts {
    int year = 2000;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 1;  // 1 = Sunday .. 7 = Saturday
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;

    DateParts parts() const;
    // Seconds since midnight with the fraction of the current second.
    float secondsSinceMidnight() const;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// Advances only when told: tests and the simulator drive it.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 3, 14), QTime(9, 0, 0)));
    QDateTime now() const override { return now_; }
    void set(const QDateTime& t) { now_ = t; }
    void advanceMs(qint64 ms) { now_ = now_.addMSecs(ms); }
    void advance(double seconds) { advanceMs(qint64(seconds * 1000.0 + (seconds >= 0 ? 0.5 : -0.5))); }

private:
    QDateTime now_;
};

// Elapsed time between two times of day, with the wrap at midnight.
float elapsedSince(float earlier, float now);

}  // namespace qv
