#pragma once

#include <QString>
#include <cstdint>

namespace qv {

class Clock;
struct MachineTables;
struct StationState;

// The main screen's controls that the problem-list countdown reaches.
class AlarmCountdownView {
public:
    virtual ~AlarmCountdownView() = default;
    virtual QString problemBoxText(int box) const = 0;
    virtual void setProblemBoxBack(int box, int colour) = 0;
    virtual void showCountdown(const QString& text) = 0;
    // Stops the countdown's timer (Timer2).
    virtual void stopCountdownTimer() = 0;
};

// Timer2: while the problem list holds a bottle it blinks, counts 200 s down
// and, during the count, asks the PLC for its signal pattern.
class AlarmCountdown {
public:
    static constexpr int kFirstBox = 4;
    static constexpr int kLastBox = 27;
    static constexpr float kBlinkPeriod = 4;  // s
    static constexpr float kCountdown = 200;  // s
    static constexpr float kSignal = 0.5f;    // the first two values of both triples

    AlarmCountdown(StationState& state, MachineTables& tables, const Clock& clock, AlarmCountdownView& view);
    void Timer2_Timer();

private:
    StationState& state_;
    MachineTables& t_;
    const Clock& clock_;
    AlarmCountdownView& view_;
};

// Sets the first two signal triples of plcTripleRequests to (a, a, 0).
void requestSignalTriples(MachineTables& t, float a);

}  // namespace qv
