#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace qv {

class Config;

// Outcome of a program launch; error says why it failed, for the operator.
struct LaunchResult {
    bool started = false;
    QString error;
    explicit operator bool() const { return started; }
};

// Starts one of the sibling programs by its fixed path
// ("c:\KVRSEXE\qvkvrs.exe") with arguments, detached from this program.
class Launcher {
public:
    virtual ~Launcher() = default;
    virtual LaunchResult launch(const QString& programPath, const QStringList& arguments) = 0;
};

// Starts a resolved command detached, never through a shell.
class ProcessStarter {
public:
    virtual ~ProcessStarter() = default;
    // Returns false with the reason in error.
    virtual bool startDetached(const QString& program, const QStringList& arguments, QString& error) = 0;
};

class DetachedProcessStarter final : public ProcessStarter {
public:
    bool startDetached(const QString& program, const QStringList& arguments, QString& error) override;
};

// The program's launcher. A fixed path maps by its file name, in lower case,
// to the configuration key "launch/<name>" (launch/qvkvrs.exe). Its value is
// the command: a program, optionally followed by arguments of its own (split
// by the usual quoting rules, no shell), to which the caller's arguments are
// added. A path without a configured command is refused.
class ConfiguredLauncher final : public Launcher {
public:
    ConfiguredLauncher(const Config& config, ProcessStarter& starter) : config_(config), starter_(starter) {}

    static QString configKey(const QString& programPath);

    LaunchResult launch(const QString& programPath, const QStringList& arguments) override;

private:
    const Config& config_;
    ProcessStarter& starter_;
};

// For tests: records each launch and answers with the result set by fail().
class RecordingLauncher final : public Launcher {
public:
    struct Launch {
        QString programPath;
        QStringList arguments;
        bool operator==(const Launch&) const = default;
    };

    LaunchResult launch(const QString& programPath, const QStringList& arguments) override;
    // Later launches fail with this error (empty: succeed again).
    void fail(const QString& error) { error_ = error; }

    const std::vector<Launch>& launches() const { return launches_; }

private:
    std::vector<Launch> launches_;
    QString error_;
};

}  // namespace qv
