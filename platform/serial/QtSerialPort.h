#pragma once

#include "platform/serial/SerialPort.h"

#include <QSerialPort>

namespace qv {

class Config;

// A real serial device through QSerialPort. COM n is the device that the
// configuration names for it (serial/COM<n>, default /dev/ttyS<n-1>).
// Used without an event loop: waits block in the device's own poll.
class QtSerialPort final : public SerialPort {
public:
    explicit QtSerialPort(const Config& config);
    ~QtSerialPort() override;

    bool open(int comPort, QString* error = nullptr) override;
    bool isOpen() const override { return port_.isOpen(); }
    void close() override;
    bool output(const QByteArray& bytes) override;
    int bytesAvailable() override;
    QByteArray input() override;
    void waitForBytes(int ms) override;
    bool takeError() override;

    QString deviceName() const { return port_.portName(); }

private:
    void pull();
    void noteError();

    const Config& config_;
    QSerialPort port_;
    bool error_ = false;
};

}  // namespace qv
