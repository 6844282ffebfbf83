/*
 * Defines the logging categories and a message handler that writes each line, with its time, to
 * stderr and to the log file if one is open.
 */
#include "platform/Logging.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <cstdio>

Q_LOGGING_CATEGORY(lcApp, "qv09.app")
Q_LOGGING_CATEGORY(lcStore, "qv09.store")
Q_LOGGING_CATEGORY(lcMachine, "qv09.machine")
Q_LOGGING_CATEGORY(lcStation, "qv09.station")

namespace qv {

namespace {
QFile* logFile = nullptr;
QMutex logMutex;

void handler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    // Indexed by QtMsgType, where info is 4 and comes after fatal, so the order matters.
    static const char* kinds[] = {"debug", "warning", "critical", "fatal", "info"};
    const QByteArray line = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + ' ' +
                            kinds[type] + ' ' + (ctx.category ? ctx.category : "default") + ": " + msg.toUtf8() + '\n';
    // Held over both writes, so lines from different threads do not mix.
    QMutexLocker lock(&logMutex);
    std::fputs(line.constData(), stderr);
    if (logFile) {
        logFile->write(line);
        logFile->flush();
    }
}
}  // namespace

void installLogFile(const QString& file) {
    auto* f = new QFile(file);
    if (f->open(QIODevice::Append | QIODevice::Text)) {
        logFile = f;
    } else {
        delete f;
    }
    // Installed even if the file did not open; stderr still gets the lines.
    qInstallMessageHandler(handler);
}

}  // namespace qv
