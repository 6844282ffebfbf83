/*
 * Runs the built program as a separate process and checks its exit code and what it prints. Each
 * run gets an environment without a display and with its home in a temporary folder, so the tests
 * neither depend on the desktop they run under nor touch the user's own files. The codes told
 * apart are 0 for an answered question, 2 for bad arguments and 1 for no display.
 */
#include "tests/support/TempRoot.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace qv {
namespace {

// The program itself, started as an operator would, with no display at all
// and a home folder of its own.
class CommandLine : public test::TempRoot {
protected:
    struct Run {
        int exitCode = -1;
        QString out, err;
    };
    Run run(const QStringList& arguments) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // QT_QPA_PLATFORM goes too, since a value such as offscreen would let Qt start without a
        // display.
        for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(v));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QV09_PROGRAM), arguments);
        EXPECT_TRUE(p.waitForFinished(30000)) << "the program did not end";
        Run r;
        // A crashed process has no meaningful exit code, so it is reported as -1, which no test
        // expects.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }
    const QString home = root.root();
    // The listing leaves out hidden names, but the data and config folders set in run have no
    // leading dot and would show up.
    bool nothingCreated() const { return QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty(); }
};

TEST_F(CommandLine, HelpAndVersionAnswerWithoutADisplay) {
    const Run help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0) << help.err.toStdString();
    for (const char* option : {"--data-root", "--config", "--port", "--version", "--hash-code"})
        EXPECT_TRUE(help.out.contains(QLatin1String(option))) << option;

    const Run version = run({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0) << version.err.toStdString();
    EXPECT_TRUE(version.out.contains(QStringLiteral(QV09_VERSION))) << version.out.toStdString();
    EXPECT_TRUE(nothingCreated()) << "no data root or log for a question";
}

TEST_F(CommandLine, BadOptionsAndAMissingConfigurationEndWithTheReason) {
    struct Case {
        QStringList arguments;
        const char* said;
    };
    const QString missing = home + QStringLiteral("/nowhere/qv09.ini");
    // The second case names a folder that does exist, so it gets past the existence check and must
    // fail on its kind. COM0 has the right form but a number below the first port.
    const Case cases[] = {
        {{QStringLiteral("--config"), missing}, "nowhere/qv09.ini does not exist"},
        {{QStringLiteral("--config"), home}, "is not a file"},
        {{QStringLiteral("--port"), QStringLiteral("COM0")}, "--port takes COMn or sim"},
        {{QStringLiteral("--port"), QStringLiteral("/dev/ttyS0")}, "--port takes COMn or sim"},
        {{QStringLiteral("--colour")}, "colour"},
        {{QStringLiteral("extra")}, "unexpected argument: extra"},
    };
    for (const Case& c : cases) {
        const Run r = run(c.arguments);
        EXPECT_EQ(r.exitCode, 2) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.said))) << r.err.toStdString();
    }
}

TEST_F(CommandLine, WithoutADisplayTheProgramSaysSoAndEndsWithoutACoreDump) {
    const Run r = run({QStringLiteral("--data-root"), home + QStringLiteral("/c")});
    // Qt by itself aborts when it finds no usable platform, which would show here as -1.
    EXPECT_EQ(r.exitCode, 1) << "-1: it crashed\n" << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("qv09: no display"))) << r.err.toStdString();
    // One line break means that the program's own message is all there is, with no Qt diagnostics
    // around it.
    EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
}

}  // namespace
}  // namespace qv
