#include "platform/Options.h"

#include "platform/Config.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace qv {

ProgramOptions parseProgramOptions(const QCoreApplication& app, const QString& description) {
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    QCommandLineOption dataRoot(QStringLiteral("data-root"), QStringLiteral("Folder that stands for drive C: of the machine PC."),
                                QStringLiteral("DIR"));
    QCommandLineOption config(QStringLiteral("config"), QStringLiteral("Configuration file (INI)."), QStringLiteral("FILE"));
    QCommandLineOption port(QStringLiteral("port"), QStringLiteral("PLC link: COMn, or sim for the built-in simulator."),
                            QStringLiteral("COMn|sim"));
    parser.addOption(dataRoot);
    parser.addOption(config);
    parser.addOption(port);
    parser.process(app);

    ProgramOptions o;
    o.dataRoot = parser.value(dataRoot);
    o.configFile = parser.isSet(config) ? parser.value(config) : defaultConfigFile();
    o.port = parser.value(port);
    return o;
}

QString defaultConfigFile() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/qv09.ini");
}

QString chooseDataRoot(const ProgramOptions& options, const Config& config) {
    if (!options.dataRoot.isEmpty()) return options.dataRoot;
    const QString configured = config.value(QStringLiteral("paths/dataRoot")).toString();
    if (!configured.isEmpty()) return configured;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/c");
}

}  // namespace qv
