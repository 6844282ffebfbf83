#include "platform/serial/QtSerialPort.h"

#include "platform/Config.h"
#include "platform/Logging.h"

#include <QFileInfo>
#include <QThread>

namespace qv {

namespace {
constexpr int kWriteWaitMs = 200;

bool isPseudoTerminal(const QString& device) {
    return QFileInfo(device).canonicalFilePath().startsWith(QLatin1String("/dev/pts/"));
}
}  // namespace

QtSerialPort::QtSerialPort(const Config& config) : config_(config) {}

QtSerialPort::~QtSerialPort() { close(); }

bool QtSerialPort::open(int comPort, QString* error) {
    close();
    const QString device = config_.serialDevice(comPort);
    port_.setPortName(device);
    auto fail = [&](const QString& what) {
        const QString why = QStringLiteral("COM%1 (%2): %3: %4").arg(comPort).arg(device, what, port_.errorString());
        // A caller that takes the reason logs it; the port says it only once.
        if (error)
            *error = why;
        else
            qCInfo(lcMachine) << "serial port" << why;
        port_.close();
        port_.clearError();
        return false;
    };
    if (!port_.open(QIODevice::ReadWrite)) return fail(QStringLiteral("open"));
    // A pseudo-terminal always carries 8 bits without parity; what goes over
    // it is 7-bit text, so it serves as a 7E1 line all the same.
    const bool pty = isPseudoTerminal(device);
    auto tolerated = [&](bool ok, const char* what) {
        if (ok || !pty) return ok;
        qCDebug(lcMachine) << "serial port" << device << "is a pseudo-terminal without" << what;
        port_.clearError();
        return true;
    };
    if (!port_.setBaudRate(QSerialPort::Baud19200)) return fail(QStringLiteral("baud rate"));
    if (!tolerated(port_.setDataBits(QSerialPort::Data7), "7 data bits")) return fail(QStringLiteral("data bits"));
    if (!tolerated(port_.setParity(QSerialPort::EvenParity), "parity")) return fail(QStringLiteral("parity"));
    if (!port_.setStopBits(QSerialPort::OneStop)) return fail(QStringLiteral("stop bits"));
    if (!port_.setFlowControl(QSerialPort::NoFlowControl)) return fail(QStringLiteral("flow control"));
    // A pseudo-terminal has no modem lines; that is no reason to refuse it.
    // A real line that cannot raise DTR and RTS is not the PLC's port.
    if (!tolerated(port_.setDataTerminalReady(true), "DTR")) return fail(QStringLiteral("DTR"));
    if (!tolerated(port_.setRequestToSend(true), "RTS")) return fail(QStringLiteral("RTS"));
    port_.clearError();
    port_.clear(QSerialPort::AllDirections);
    error_ = false;
    return true;
}

void QtSerialPort::close() {
    if (port_.isOpen()) port_.close();
    port_.clearError();
}

void QtSerialPort::noteError() {
    const auto e = port_.error();
    // A poll that found nothing reports a time-out; that is no fault of the line.
    if (e != QSerialPort::NoError && e != QSerialPort::TimeoutError) {
        qCDebug(lcMachine) << "serial error" << e << port_.errorString();
        error_ = true;
    }
    if (e != QSerialPort::NoError) port_.clearError();
}

bool QtSerialPort::output(const QByteArray& bytes) {
    if (!port_.isOpen()) {
        error_ = true;
        return false;
    }
    bool ok = port_.write(bytes) == bytes.size();
    while (ok && port_.bytesToWrite() > 0) {
        if (!port_.waitForBytesWritten(kWriteWaitMs)) ok = false;
    }
    noteError();
    if (!ok) error_ = true;
    return ok;
}

void QtSerialPort::pull() {
    // Without an event loop the device's buffer only fills inside a wait.
    port_.waitForReadyRead(0);
    noteError();
}

int QtSerialPort::bytesAvailable() {
    if (!port_.isOpen()) {
        error_ = true;
        return 0;
    }
    pull();
    return int(port_.bytesAvailable());
}

QByteArray QtSerialPort::input() {
    if (!port_.isOpen()) {
        error_ = true;
        return QByteArray();
    }
    pull();
    QByteArray all = port_.readAll();
    noteError();
    return all;
}

void QtSerialPort::waitForBytes(int ms) {
    if (!port_.isOpen()) {
        QThread::msleep(ulong(qMax(ms, 0)));
        return;
    }
    port_.waitForReadyRead(qMax(ms, 0));
    noteError();
}

bool QtSerialPort::takeError() {
    const bool e = error_;
    error_ = false;
    return e;
}

}  // namespace qv
