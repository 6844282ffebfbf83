/*
 * Turns the command line into a ProgramOptions and works out the default places for the
 * configuration and the data. The checks run in a fixed order, and the first that applies decides
 * the outcome: parse error, help, version, stray argument, then a normal run. The configuration
 * file gets its default during parsing, but the data root may stay empty until chooseDataRoot is
 * called, because that choice also needs the configuration.
 */
#include "platform/Options.h"

#include "platform/Config.h"

#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>

namespace qv {

namespace {
// The program's own folder under the user's data and configuration folders.
const QString kProgramFolder = QStringLiteral("/qv09");
}  // namespace

ProgramOptions parseProgramOptions(const QStringList& arguments, const QString& description, const QString& version) {
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    // Help and version are plain options: Qt's own would need an application object.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help."));
    const QCommandLineOption versionOption({QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Shows the version."));
    parser.addOption(help);
    parser.addOption(versionOption);
    QCommandLineOption dataRoot(QStringLiteral("data-root"), QStringLiteral("Folder that stands for drive C: of the machine PC."),
                                QStringLiteral("DIR"));
    QCommandLineOption config(QStringLiteral("config"), QStringLiteral("Configuration file (INI)."), QStringLiteral("FILE"));
    QCommandLineOption port(QStringLiteral("port"),
                            QStringLiteral("PLC link: COMn (that port only), or sim for the built-in simulator. "
                                           "Without it the port of the settings is used, then COM20 down to COM1."),
                            QStringLiteral("COMn|sim"));
    parser.addOption(dataRoot);
    parser.addOption(config);
    parser.addOption(port);

    // Only the last part of the program path is shown: "/usr/bin/qv09" gives "qv09".
    const QString name = arguments.isEmpty() ? QStringLiteral("qv09") : QDir(arguments.first()).dirName();
    ProgramOptions o;
    // parse() only reports a failure, where process() would print the message and end the program
    // itself.
    if (!parser.parse(arguments)) {
        o.outcome = ProgramOptions::Outcome::Error;
        o.message = parser.errorText();
        return o;
    }
    // Tested before the version and stray arguments, so "-h -v extra" still answers with the help.
    if (parser.isSet(help)) {
        o.outcome = ProgramOptions::Outcome::Help;
        // Qt names the program after the application object, when there is one.
        const QString text = parser.helpText();
        // Qt's text up to the first line break is its own usage line; it is replaced and the rest
        // is kept from that break on.
        o.message = QStringLiteral("Usage: %1 [options]").arg(name) + text.mid(text.indexOf(QLatin1Char('\n')));
        // Read before these options are parsed, so it is not one of them.
        o.message += QStringLiteral("\n%1 --hash-code [settings|coordinates|calibration|balance]\n"
                                    "  Reads an access code from standard input and prints its configuration line.\n")
                         .arg(name);
        return o;
    }
    if (parser.isSet(versionOption)) {
        o.outcome = ProgramOptions::Outcome::Version;
        o.message = name + QLatin1Char(' ') + version + QLatin1Char('\n');
        return o;
    }
    if (!parser.positionalArguments().isEmpty()) {
        o.outcome = ProgramOptions::Outcome::Error;
        o.message = QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first());
        return o;
    }
    o.dataRoot = parser.value(dataRoot);
    // Kept apart from the file name, so that a caller can tell a file the user named from the
    // default one.
    o.configGiven = parser.isSet(config);
    o.configFile = o.configGiven ? parser.value(config) : defaultConfigFile();
    // The option has no default value, so this is empty when it was not given.
    o.port = parser.value(port);
    return o;
}

QString defaultConfigFile() {
    // The generic location adds no organisation or application name, so the path is the same with
    // or without an application object.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + kProgramFolder + QStringLiteral("/qv09.ini");
}

QString defaultDataRoot() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + kProgramFolder + QStringLiteral("/c");
}

QString chooseDataRoot(const ProgramOptions& options, const Config& config) {
    // An empty value counts as not given, so "--data-root=" falls through to the configuration.
    if (!options.dataRoot.isEmpty()) return options.dataRoot;
    const QString configured = config.value(QStringLiteral("paths/dataRoot")).toString();
    if (!configured.isEmpty()) return configured;
    return defaultDataRoot();
}

}  // namespace qv
