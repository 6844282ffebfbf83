/*
 * Connects the QTimer once at construction but takes the interval in start(), so the controller
 * must have loaded before that call.
 */
#include "machine/CycleTimerDriver.h"

#include "machine/QV09PLC.h"

namespace qv {

CycleTimerDriver::CycleTimerDriver(QV09PLC& plc) : plc_(plc) {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { plc_.Timer1_Timer(); });
}

bool CycleTimerDriver::start() {
    if (plc_.Timer1.interval <= 0) return false;
    timer_.start(plc_.Timer1.interval);
    return true;
}

}  // namespace qv
