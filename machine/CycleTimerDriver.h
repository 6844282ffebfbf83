#pragma once

#include <QTimer>

namespace qv {

class QV09PLC;

// Runs the controller's cycle timer on a QTimer in the program.
class CycleTimerDriver {
public:
    explicit CycleTimerDriver(QV09PLC& plc);
    // Starts the timer when the controller's load set an interval; false otherwise.
    bool start();
    void stop() { timer_.stop(); }
    bool isActive() const { return timer_.isActive(); }

private:
    QV09PLC& plc_;
    QTimer timer_;
};

}  // namespace qv
