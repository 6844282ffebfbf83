#pragma once

#include "store/Cells.h"

#include <QString>
#include <cstdint>

namespace qv {

class QV09A5;

// The repeat-dispense test of the balance check screen: one bottle is set on
// heads 1..4 in turn and weighed on each head's balance (the rise of the
// reading over the set-down); after head 4 the cycle is evaluated, head 4
// dispenses for 10 s into a cup on turntable 2 and the next cycle begins.
// After the last cycle the bottle goes back to its place and the gantry is
// parked. One step per call of AA11, from the screen's 10 ms timer; the
// machine is driven only through the request tables.
class RepeatDispense {
public:
    explicit RepeatDispense(QV09A5& screen) : s_(screen) {}

    static constexpr float kStepWait = 2.0f;
    static constexpr float kSetDownRamp = 50.0f;
    static constexpr float kDispenseSeconds = 10.0f;
    static constexpr int kValveOfHead4 = 6;
    static constexpr int kMaxCycles = 50;
    static constexpr int kLastBottle = 180;

    // One tick of the test.
    void AA11();
    // What the step waits for, with the time since its last change; empty
    // while it does not wait.
    const QString& waiting() const { return waiting_; }

private:
    bool waited() const;
    bool gantryIdle() const;
    bool balanceStable(int head) const;
    void wait(const QString& what);
    void next(float step, bool stamp = true);
    void step1();
    void step2();
    void step333();
    void step3();
    void step4();
    void step100();

    QV09A5& s_;
    int32_t bottle_ = 0;
    QString waiting_;
};

}  // namespace qv
