#pragma once

#include <QtGlobal>

namespace qv {

class FakeClock;

// Time as the serial layer and the simulator see it: a monotonic count of
// nanoseconds, and a way to wait until a moment. The program waits on the
// real clock; tests advance their fake clock instead, so no test needs real time.
class Timebase {
public:
    virtual ~Timebase() = default;
    virtual qint64 nowNs() const = 0;
    // Returns once nowNs() >= t.
    virtual void waitUntilNs(qint64 t) = 0;

    void sleepMs(int ms) { waitUntilNs(nowNs() + qint64(ms) * 1'000'000); }
};

// The monotonic clock of the machine; waits sleep the thread.
class SteadyTimebase final : public Timebase {
public:
    qint64 nowNs() const override;
    void waitUntilNs(qint64 t) override;
};

// The time of a fake clock; a wait moves the clock forward (whole milliseconds,
// rounded up, since that is the clock's grain).
class FakeTimebase final : public Timebase {
public:
    explicit FakeTimebase(FakeClock& clock) : clock_(clock) {}
    qint64 nowNs() const override;
    void waitUntilNs(qint64 t) override;

private:
    FakeClock& clock_;
};

}  // namespace qv
