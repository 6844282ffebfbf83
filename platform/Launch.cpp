/*
 * Turns a fixed program path into a configured command and starts it detached. ConfiguredLauncher
 * builds the key, splits the configured value, adds the caller's arguments and hands the result to
 * its starter; a failure is logged and also returned as text.
 */
#include "platform/Launch.h"

#include "platform/Config.h"
#include "platform/Logging.h"

#include <QProcess>
#include <algorithm>

namespace qv {

bool DetachedProcessStarter::startDetached(const QString& program, const QStringList& arguments, QString& error) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // Keeps the started program from reading this program's standard input.
    process.setStandardInputFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (process.startDetached(&pid)) return true;
    error = process.errorString();
    return false;
}

QString ConfiguredLauncher::configKey(const QString& programPath) {
    QString name = programPath;
    // Either separator counts, so "c:\KVRSEXE\qvkvrs.exe" gives "launch/qvkvrs.exe"; with neither,
    // both searches return -1 and the whole text is the name.
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')));
    if (cut >= 0) name = name.mid(cut + 1);
    return QStringLiteral("launch/") + name.trimmed().toLower();
}

LaunchResult ConfiguredLauncher::launch(const QString& programPath, const QStringList& arguments) {
    const QString key = configKey(programPath);
    const QStringList command = QProcess::splitCommand(config_.value(key).toString());
    // A blank value splits into no parts, so the size is tested before first() is read.
    if (command.isEmpty() || command.first().isEmpty()) {
        const QString error = QStringLiteral("%1 cannot be started: no command is configured for it (%2).")
                                  .arg(programPath, key);
        qCWarning(lcApp).noquote() << error;
        return {false, error};
    }
    const QString program = command.first();
    // The configured arguments stay in front: "run -q" called with "x" starts run with -q, x.
    const QStringList args = command.mid(1) + arguments;
    QString reason;
    if (!starter_.startDetached(program, args, reason)) {
        const QString error = QStringLiteral("%1 could not be started (%2): %3").arg(programPath, program, reason);
        qCWarning(lcApp).noquote() << error;
        return {false, error};
    }
    qCInfo(lcApp).noquote() << "started" << programPath << "as" << program << args.join(QLatin1Char(' '));
    return {true, QString()};
}

LaunchResult RecordingLauncher::launch(const QString& programPath, const QStringList& arguments) {
    // Recorded before the error is looked at, so failed launches are listed too.
    launches_.push_back({programPath, arguments});
    if (!error_.isEmpty()) return {false, error_};
    return {true, QString()};
}

}  // namespace qv
