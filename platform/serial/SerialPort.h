#pragma once

#include <QByteArray>
#include <QString>

namespace qv {

// A serial line as the PLC link drives it: a blocking poll. Open a port by its
// COM number, send a frame, count what has come in, take all of it at once.
class SerialPort {
public:
    virtual ~SerialPort() = default;

    // One attempt to open COM `comPort` (19200 baud, even parity, 7 data bits,
    // 1 stop bit, DTR and RTS on). False when the port is not available; the
    // reason goes to `error` when given.
    virtual bool open(int comPort, QString* error = nullptr) = 0;
    virtual bool isOpen() const = 0;
    virtual void close() = 0;

    // Sends the bytes. False on a serial error (or when the port is closed).
    virtual bool output(const QByteArray& bytes) = 0;
    // Number of received bytes not yet taken.
    virtual int bytesAvailable() = 0;
    // Every received byte, removed from the port.
    virtual QByteArray input() = 0;
    // Blocks until more bytes may have arrived or `ms` milliseconds have
    // passed, whichever is first; never spins.
    virtual void waitForBytes(int ms) = 0;

    // True when a serial error happened since the last call; clears it.
    virtual bool takeError() = 0;
};

}  // namespace qv
