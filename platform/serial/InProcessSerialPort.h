#pragma once

#include "platform/serial/SerialPort.h"

#include <QByteArrayView>
#include <optional>

namespace qv {

class Timebase;

// What sits at the far end of an in-process serial line (the simulator).
// Bytes travel with times so that the peer can answer late or pace a wire.
class SerialPeer {
public:
    virtual ~SerialPeer() = default;
    virtual bool openPort(int comPort, QString* error) = 0;
    virtual void closePort() = 0;
    // Bytes sent by the port at time `nowNs`.
    virtual void receive(QByteArrayView bytes, qint64 nowNs) = 0;
    // Bytes the peer has sent by `nowNs`, removed from the peer.
    virtual QByteArray takeDue(qint64 nowNs) = 0;
    // When the next byte will be due; nothing when none is on its way.
    virtual std::optional<qint64> nextDueNs() const = 0;
};

// A serial port whose far end is an object in this process. A wait for bytes
// waits on the timebase until the peer's next byte is due.
class InProcessSerialPort final : public SerialPort {
public:
    InProcessSerialPort(SerialPeer& peer, Timebase& time) : peer_(peer), time_(time) {}
    ~InProcessSerialPort() override;

    bool open(int comPort, QString* error = nullptr) override;
    bool isOpen() const override { return open_; }
    void close() override;
    bool output(const QByteArray& bytes) override;
    int bytesAvailable() override;
    QByteArray input() override;
    void waitForBytes(int ms) override;
    bool takeError() override;

private:
    void pump();

    SerialPeer& peer_;
    Timebase& time_;
    bool open_ = false;
    bool error_ = false;
    QByteArray received_;
};

}  // namespace qv
