#pragma once

#include <QString>
#include <QStringList>

namespace qv {

class Config;

struct ProgramOptions {
    // What the command line asks for: run the program, or answer and end.
    enum class Outcome { Run, Help, Version, Error };
    Outcome outcome = Outcome::Run;
    // The help or version text (Help, Version) or the error (Error).
    QString message;

    QString dataRoot;         // --data-root DIR
    QString configFile;       // --config FILE, else the default file
    bool configGiven = false;  // --config was on the command line
    QString printToPdf;       // --print-to-pdf DIR
    QString port;             // --port COMn|sim (empty: as the settings say)
};

// Parses the command line (program name first). Needs no application object
// and no display, so --help and --version answer before the GUI starts.
ProgramOptions parseProgramOptions(const QStringList& arguments, const QString& description, const QString& version);

// Default configuration file when none is given.
QString defaultConfigFile();
// Default data root when neither the command line nor the configuration names one.
QString defaultDataRoot();

// The data root: --data-root, else the configuration's paths/dataRoot, else the
// user's data directory.
QString chooseDataRoot(const ProgramOptions& options, const Config& config);

}  // namespace qv
