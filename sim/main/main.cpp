// qv09-sim: the PLC simulator on a pseudo-terminal. It prints the device to
// point the program's serial/COM<n> setting at, and serves until stopped.

#include "app/SimulatedMachine.h"
#include "sim/GantryModel.h"
#include "sim/PlcSimulator.h"
#include "sim/PtySimServer.h"
#include "sim/RandomFaults.h"
#include "sim/TurntableModel.h"
#include "sim/UnitModel.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <optional>

namespace {
// A signal handler gets no user argument, so it reaches the server through this pointer, which is
// null except while the server can be stopped.
qv::PtySimServer* server = nullptr;
void onSignal(int) {
    if (server) server->requestStop();
}
}  // namespace

int main(int argc, char** argv) {
    // The application object has to exist before parser.process reads its arguments.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qv09-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("PLC simulator of the dye dispensing machine, served on a pseudo-terminal."));
    parser.addHelpOption();
    QCommandLineOption pace(QStringLiteral("pace"), QStringLiteral("Pace characters as a 19200 baud 7E1 line."));
    QCommandLineOption link(QStringLiteral("link"), QStringLiteral("Also make PATH a symbolic link to the device."),
                            QStringLiteral("PATH"));
    QCommandLineOption delay(QStringLiteral("reply-delay"), QStringLiteral("Turnaround of the PLC in milliseconds."),
                             QStringLiteral("MS"), QStringLiteral("0"));
    QCommandLineOption faultRate(QStringLiteral("fault-rate"),
                                 QStringLiteral("Share of exchanges that fail (0 to 1), each with a fault of any kind."),
                                 QStringLiteral("SHARE"), QStringLiteral("0"));
    QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the fault draw."), QStringLiteral("N"),
                            QStringLiteral("1"));
    QCommandLineOption demo(QStringLiteral("demo"),
                            QStringLiteral("Build the demo machine of DIR (gantry, turntables, balances, bottles), "
                                           "the same as the program's built-in simulator."),
                            QStringLiteral("DIR"));
    QCommandLineOption exchangeLog(QStringLiteral("exchange-log"),
                                   QStringLiteral("On the way out, write every exchange to FILE, one a line: time on the "
                                                  "monotonic clock in ns, command, first register, items, values."),
                                   QStringLiteral("FILE"));
    parser.addOption(pace);
    parser.addOption(link);
    parser.addOption(delay);
    parser.addOption(faultRate);
    parser.addOption(seed);
    parser.addOption(demo);
    parser.addOption(exchangeLog);
    // Help and unknown options end the program inside this call.
    parser.process(app);

    QString why;
    // Rate and seed are checked together before anything is opened or linked. Bad values exit with
    // 2, while later failures exit with 1.
    const std::optional<qv::RandomFaultSetting> faults = qv::parseRandomFaults(parser.value(faultRate), parser.value(seed), &why);
    if (!faults) {
        std::fprintf(stderr, "qv09-sim: %s\n", qPrintable(why));
        return 2;
    }

    // Declared before the machine and the server so that it is destroyed after both.
    qv::PlcSimulator sim;
    if (parser.isSet(pace)) sim.setCharTimeNs(qv::PlcSimulator::kCharNs19200_7E1);
    // Milliseconds become nanoseconds, so 2.5 gives 2500000. Text that is not a number converts to
    // 0, which means no delay.
    sim.setReplyDelayNs(qint64(parser.value(delay).toDouble() * 1e6));
    qv::applyRandomFaults(sim, *faults);
    // A run of some minutes, kept whole.
    if (parser.isSet(exchangeLog)) sim.setLogLimit(size_t(1) << 20);
    // The demo is installed on a scratch data root only to read its settings.
    QTemporaryDir scratch;
    // Declared outside the if so that whatever the build returns lives until the end of main,
    // through the whole time of serving.
    qv::SimulatedDemoMachine machine;
    if (parser.isSet(demo)) {
        try {
            // Throwing here lets a missing scratch folder share the message and exit code of a
            // failed build.
            if (!scratch.isValid()) throw std::runtime_error("no scratch folder for the demo settings");
            machine = qv::buildSimulatedDemoMachine(sim, parser.value(demo), scratch.path());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "qv09-sim: the demo machine of %s was not built: %s\n", qPrintable(parser.value(demo)),
                         e.what());
            return 1;
        }
    }

    qv::PtySimServer pty(sim);
    QString error;
    // The device path is used for the link and the printed line, so the terminal has to be open
    // first.
    if (!pty.open(&error)) {
        std::fprintf(stderr, "qv09-sim: %s\n", qPrintable(error));
        return 1;
    }
    if (parser.isSet(link)) {
        const QString path = parser.value(link);
        // A link left over from an earlier run would make the new one fail. Whatever file stands
        // at this path is removed, and a missing one is no error.
        QFile::remove(path);
        if (!QFile::link(pty.devicePath(), path)) {
            std::fprintf(stderr, "qv09-sim: cannot link %s\n", qPrintable(path));
            return 1;
        }
    }
    // A caller that waits for the device line may stop us at once after it.
    server = &pty;
    // The handlers go in after the pointer is set and before the path is printed, so a stop sent
    // right after that line still reaches the clean-up below.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::printf("%s\n", qPrintable(pty.devicePath()));
    // Output to a pipe is buffered in blocks, and without the flush a waiting caller would not see
    // the path while the server runs.
    std::fflush(stdout);
    // Blocks until a stop is requested; the link and the log are dealt with after it returns.
    pty.serve();
    // A signal that arrives from here on finds null and does nothing, instead of reaching a server
    // about to be destroyed.
    server = nullptr;
    // Removed before the log is written, so a log that cannot be opened does not leave the link
    // behind.
    if (parser.isSet(link)) QFile::remove(parser.value(link));
    if (parser.isSet(exchangeLog)) {
        QFile out(parser.value(exchangeLog));
        // Truncating drops an earlier log, so the file holds this run alone.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "qv09-sim: cannot write %s\n", qPrintable(out.fileName()));
            return 1;
        }
        for (const qv::SimExchange& e : sim.exchanges()) {
            // An exchange at 5000 with command 1, register 208, count 2 and values 0 and 1 becomes
            // "5000 1 208 2 0 1".
            QByteArray line = QByteArray::number(e.atNs) + ' ' + QByteArray::number(e.command) + ' ' +
                              QByteArray::number(e.firstRegister) + ' ' + QByteArray::number(e.count);
            for (int32_t v : e.values) line += ' ' + QByteArray::number(v);
            out.write(line + '\n');
        }
    }
    // The summary goes to stderr so that stdout carries just the device path for a calling script.
    // Bad requests are reported here but do not change the exit code.
    std::fprintf(stderr, "qv09-sim: %llu exchanges, %d bad requests\n",
                 static_cast<unsigned long long>(sim.exchangeCount()), sim.badRequests());
    return 0;
}
