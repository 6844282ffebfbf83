/*
 * Carries SerialPort calls to a peer object, stamping transfers with the time of the timebase.
 * Bytes enter received_ only through pump(), which counting, taking and waiting all run first or
 * last.
 */
#include "platform/serial/InProcessSerialPort.h"

#include "platform/serial/Timebase.h"

#include <algorithm>

namespace qv {

InProcessSerialPort::~InProcessSerialPort() { close(); }

bool InProcessSerialPort::open(int comPort, QString* error) {
    if (open_) close();
    QString why;
    open_ = peer_.openPort(comPort, &why);
    if (!open_ && error) *error = why;
    received_.clear();
    error_ = false;
    return open_;
}

void InProcessSerialPort::close() {
    if (!open_) return;
    peer_.closePort();
    open_ = false;
    received_.clear();
}

bool InProcessSerialPort::output(const QByteArray& bytes) {
    if (!open_) {
        error_ = true;
        return false;
    }
    peer_.receive(bytes, time_.nowNs());
    return true;
}

void InProcessSerialPort::pump() {
    if (open_) received_ += peer_.takeDue(time_.nowNs());
}

int InProcessSerialPort::bytesAvailable() {
    if (!open_) {
        error_ = true;
        return 0;
    }
    pump();
    return int(received_.size());
}

QByteArray InProcessSerialPort::input() {
    if (!open_) {
        error_ = true;
        return QByteArray();
    }
    pump();
    QByteArray all;
    // The swap leaves the buffer empty, so a byte is handed out once.
    all.swap(received_);
    return all;
}

void InProcessSerialPort::waitForBytes(int ms) {
    const qint64 deadline = time_.nowNs() + qint64(std::max(ms, 0)) * 1'000'000;
    qint64 until = deadline;
    if (open_) {
        // The wait ends when the peer's next byte is due: 3 ms into a 50 ms wait, or at once if
        // already due. With a closed port the full time passes.
        if (const auto next = peer_.nextDueNs()) until = std::min(deadline, *next);
    }
    time_.waitUntilNs(until);
    pump();
}

bool InProcessSerialPort::takeError() {
    const bool e = error_;
    error_ = false;
    return e;
}

}  // namespace qv
