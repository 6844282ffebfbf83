#pragma once

#include "machine/PlcLink.h"
#include "platform/Clock.h"
#include "platform/Yield.h"
#include "platform/serial/InProcessSerialPort.h"
#include "platform/serial/Timebase.h"
#include "sim/PlcSimulator.h"

#include <QByteArray>

namespace qv::test {

// The link against the in-process simulator on a fake clock: waits for
// replies and back-offs move the clock, so nothing here takes real time.
struct SimRig {
    FakeClock clock;
    FakeTimebase time{clock};
    PlcSimulator plc;
    InProcessSerialPort port{plc, time};
    ScriptedYielder yielder;
    PlcLink link{port, clock, yielder, time};

    bool openLine() { return port.open(1); }
    // Seconds of fake time since `startMs` (clock milliseconds since the epoch).
    double secondsSince(qint64 startMs) const { return (clock.now().toMSecsSinceEpoch() - startMs) / 1000.0; }
    qint64 nowMs() const { return clock.now().toMSecsSinceEpoch(); }
    // Lets a recent time-out's back-off pass.
    void settle() { clock.advance(1.0); }
};

// A frame as text: STX and ETX shown as <STX> and <ETX>.
inline QByteArray shown(const QByteArray& frame) {
    QByteArray s = frame;
    s.replace('\x02', "<STX>");
    s.replace('\x03', "<ETX>");
    return s;
}

}  // namespace qv::test
