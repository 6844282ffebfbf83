/*
 * Checks that launching a program by its old fixed Windows path starts the command configured for
 * it. The path is turned into a configuration key, the key's value is split into program and
 * arguments, and the caller's arguments are appended before a starter runs the result. Most tests
 * put a recording starter behind the launcher, so they can compare the exact argument list without
 * starting a process. One test runs the real starter, and the last one covers the recording
 * launcher.
 */
#include "platform/Config.h"
#include "platform/Launch.h"

#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qv {
namespace {

using ::testing::ElementsAre;

class RecordingStarter final : public ProcessStarter {
public:
    // Records the attempt before deciding the outcome, so a start told to fail still appears in
    // the list. The error text is written only on failure and is left as it was on success.
    bool startDetached(const QString& program, const QStringList& arguments, QString& error) override {
        started.push_back(QStringList{program} + arguments);
        if (!failWith.isEmpty()) error = failWith;
        return failWith.isEmpty();
    }
    std::vector<QStringList> started;
    QString failWith;
};

struct LaunchCase {
    const char* name;
    const char* path;
    const char* configured;  // value of the key the path maps to; nullptr = none
    QStringList expected;    // program and arguments started; empty = refused
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name for a failing case
// instead of a dump of the struct's bytes.
void PrintTo(const LaunchCase& c, std::ostream* os) { *os << c.name; }

class LaunchTest : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(LaunchTest, AFixedPathStartsItsConfiguredCommandWithP) {
    const LaunchCase& c = GetParam();
    Config config;
    // The launcher's own key function builds the key, so the row and the lookup agree by
    // construction. A null command leaves the key unset, which is a different case from a blank
    // value.
    if (c.configured) config.setValue(ConfiguredLauncher::configKey(QString::fromUtf8(c.path)), c.configured);
    RecordingStarter starter;
    ConfiguredLauncher launcher(config, starter);
    const LaunchResult r = launcher.launch(QString::fromUtf8(c.path), {"P"});
    EXPECT_EQ(bool(r), !c.expected.isEmpty());
    if (c.expected.isEmpty()) {
        EXPECT_TRUE(starter.started.empty());
        // A refusal has to name the missing key, since that is the entry someone must add to the
        // configuration.
        EXPECT_TRUE(r.error.contains(ConfiguredLauncher::configKey(QString::fromUtf8(c.path)))) << r.error.toStdString();
    } else {
        // ElementsAre with one element also proves that the program was started exactly once.
        EXPECT_THAT(starter.started, ElementsAre(c.expected));
        EXPECT_TRUE(r.error.isEmpty());
    }
}

// The row names become test names, so they must be unique and made of letters and digits. Double
// quotes keep "C:/Program Files/rowcat.exe" as one argument, while the semicolon in the echo row
// stays part of the plain argument "a;". Three spaces count as no command and are refused like a
// missing key.
INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchTest,
    ::testing::Values(
        LaunchCase{"recipeEntry", "c:\\KVRSEXE\\qvkvrs.exe", "/opt/lab/qvkvrs", {"/opt/lab/qvkvrs", "P"}},
        LaunchCase{"labelProgram", "c:\\kvrsexe\\rowcat.exe", "/opt/lab/rowcat", {"/opt/lab/rowcat", "P"}},
        LaunchCase{"commandWithItsOwnArguments", "c:\\kvrsexe\\rowcat.exe", "wine \"C:/Program Files/rowcat.exe\"",
                   {"wine", "C:/Program Files/rowcat.exe", "P"}},
        LaunchCase{"noShellIsInvolved", "c:\\kvrsexe\\rowcat.exe", "/bin/echo a; rm -rf x",
                   {"/bin/echo", "a;", "rm", "-rf", "x", "P"}},
        LaunchCase{"unconfigured", "c:\\KVRSEXE\\qvkvrs.exe", nullptr, {}},
        LaunchCase{"blankCommand", "c:\\KVRSEXE\\qvkvrs.exe", "   ", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The folder plays no part in the key, so a bare file name gives the same key as a full path.
TEST(LaunchKeyTest, ThePathsFileNameInLowerCaseIsTheKey) {
    EXPECT_EQ(ConfiguredLauncher::configKey("c:\\KVRSEXE\\qvkvrs.exe"), "launch/qvkvrs.exe");
    EXPECT_EQ(ConfiguredLauncher::configKey("C:\\KVRSEXE\\ROWCAT.EXE"), "launch/rowcat.exe");
    EXPECT_EQ(ConfiguredLauncher::configKey("rowcat.exe"), "launch/rowcat.exe");
}

TEST(LaunchFileTest, TheCommandIsReadFromTheConfigurationFile) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("qv09.ini");
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[launch]\nrowcat.exe=/opt/lab/rowcat --queue\n");
    // Closing flushes QFile's buffer, so the text is on disk before Config reads it.
    f.close();
    Config config(ini);
    RecordingStarter starter;
    ConfiguredLauncher launcher(config, starter);
    EXPECT_TRUE(launcher.launch("c:\\kvrsexe\\rowcat.exe", {"P"}));
    // The command's own --queue stays ahead of the caller's P.
    EXPECT_THAT(starter.started, ElementsAre(QStringList{"/opt/lab/rowcat", "--queue", "P"}));
}

TEST(LaunchFailureTest, AFailedStartIsReportedWithItsReason) {
    Config config;
    config.setValue("launch/qvkvrs.exe", "/opt/lab/qvkvrs");
    RecordingStarter starter;
    starter.failWith = "No such file or directory";
    ConfiguredLauncher launcher(config, starter);
    const LaunchResult r = launcher.launch("c:\\KVRSEXE\\qvkvrs.exe", {"P"});
    EXPECT_FALSE(r);
    EXPECT_TRUE(r.error.contains("No such file or directory"));
    // The message quotes the path as the caller gave it, upper case included, not the lower-case
    // key.
    EXPECT_TRUE(r.error.contains("c:\\KVRSEXE\\qvkvrs.exe"));
}

// Needs /bin/true on the machine, and starts it as a real detached process.
TEST(LaunchFailureTest, TheRealStarterStartsAProgramAndReportsAMissingOne) {
    DetachedProcessStarter starter;
    QString error;
    EXPECT_TRUE(starter.startDetached("/bin/true", {"P"}, error)) << error.toStdString();
    EXPECT_FALSE(starter.startDetached("/nonexistent/qvkvrs", {"P"}, error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(RecordingLauncherTest, RecordsEachLaunchAndFailsWhenTold) {
    RecordingLauncher launcher;
    EXPECT_TRUE(launcher.launch("c:\\kvrsexe\\rowcat.exe", {"P"}));
    // Applies to the launches after it. The failed launch is still recorded, so the list below
    // holds both in call order.
    launcher.fail("not configured");
    const LaunchResult r = launcher.launch("c:\\kvrsexe\\qvkvrs.exe", {"P"});
    EXPECT_FALSE(r);
    EXPECT_EQ(r.error, "not configured");
    EXPECT_THAT(launcher.launches(),
                ElementsAre(RecordingLauncher::Launch{"c:\\kvrsexe\\rowcat.exe", {"P"}},
                            RecordingLauncher::Launch{"c:\\kvrsexe\\qvkvrs.exe", {"P"}}));
}

}  // namespace
}  // namespace qv
