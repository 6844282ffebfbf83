#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

namespace qv {

class Config;

struct ProgramOptions {
    QString dataRoot;    // --data-root DIR
    QString configFile;  // --config FILE
    QString port;        // --port COMn|sim (empty: as the settings say)
};

// Parses the command line; --help and bad options end the process as Qt does.
ProgramOptions parseProgramOptions(const QCoreApplication& app, const QString& description);

// Default configuration file when none is given.
QString defaultConfigFile();

// The data root: --data-root, else the configuration's paths/dataRoot, else the
// user's data directory.
QString chooseDataRoot(const ProgramOptions& options, const Config& config);

}  // namespace qv
