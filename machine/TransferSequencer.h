#pragma once

#include <QString>
#include <cstdint>

namespace qv {

class Clock;
class OperatorAlert;
class SettingsDatabase;
struct MachineTables;

// Brings the gantry into a safe, known state (`transferSequence`): lifts
// the hands and checks their PLC states, then either moves the gantry to the
// requested X/Y target, or homes X and Y, visits the position
// midpoints, homes and lifts the hands, homes X and Y again and parks them at
// half their travel. Every move is a unit request.
class TransferSequencer {
public:
    static constexpr float kStepTime = 1.0f;  // s, the minimum time of every step but the first
    static constexpr float kStopAfterCheck = 10, kStopAfterMove = 16, kHonoured = -10;  // transfer::kRequest
    static constexpr float kYPrompt = 3, kXPrompt = 4;                                  // alarmRequest codes

    TransferSequencer(MachineTables& tables, SettingsDatabase& settings, const Clock& clock, OperatorAlert& alert);

    void ttccwto();

    // The hand check passes when this is 2.
    int16_t handCheckValue() const;
    static QString handCheckText();

private:
    bool guardHolds() const;
    void go(float step, bool stamp = true);
    void request(int unit, double target);
    void handCheckFailed();
    void prompt(float code);
    bool handStateInRange() const;
    float now() const;

    MachineTables& t_;
    SettingsDatabase& settings_;
    const Clock& clock_;
    OperatorAlert& alert_;
    int parkCheckFailures_ = 0;  // failed hand checks after parking, this request
};

}  // namespace qv
