#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/FileError.h"
#include "platform/Options.h"
#include "platform/TextCodec.h"
#include "platform/Yield.h"
#include "tests/support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qv {
namespace {

using DataRootTest = test::TempRoot;

TEST_F(DataRootTest, MapsWindowsPathsUnderTheRootAndCreatesFolders) {
    const QString p = root.map(QStringLiteral("C:\\KVRSEXE\\QVDAT\\QV44.DAT"));
    EXPECT_EQ(p, dir.path() + "/KVRSEXE/QVDAT/QV44.DAT");
    EXPECT_TRUE(QFileInfo(dir.path() + "/KVRSEXE/QVDAT").isDir());
    EXPECT_FALSE(QFile::exists(p));  // the file itself is the accessor's to create
}

TEST_F(DataRootTest, MatchesExistingComponentsWhateverTheirCase) {
    QDir(dir.path()).mkpath("kvrsexe/QvDat");
    QFile f(dir.path() + "/kvrsexe/QvDat/qv44.dat");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(root.map(QStringLiteral("C:\\KVRSEXE\\QVDAT\\QV44.DAT")), dir.path() + "/kvrsexe/QvDat/qv44.dat");
    EXPECT_EQ(root.map(QStringLiteral("c:\\KvrsExe\\qvdat\\QV55.DAT")), dir.path() + "/kvrsexe/QvDat/QV55.DAT");
    EXPECT_EQ(root.mapFolder(QStringLiteral("c:\\linetx")), dir.path() + "/linetx");
}

TEST_F(DataRootTest, RefusesPathsThatLeaveTheRoot) {
    for (const char* bad : {"C:\\KVRSEXE\\..\\..\\etc\\passwd", "..\\x", "C:\\a\\.\\b", "C:\\"})
        EXPECT_THROW(root.map(QString::fromLatin1(bad)), FileError) << bad;
}

TEST_F(DataRootTest, TellsWhetherItCreatedTheRoot) {
    EXPECT_FALSE(root.created());
    const DataRoot fresh(dir.path() + QStringLiteral("/new/c"));
    EXPECT_TRUE(fresh.created());
    EXPECT_TRUE(QFileInfo(fresh.root()).isDir());
    EXPECT_FALSE(DataRoot(fresh.root()).created());
    QFile file(dir.path() + QStringLiteral("/plain"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_THROW(DataRoot(file.fileName()), FileError);
}

TEST(OptionsTest, ReadsTheCommandLineWithoutAnApplication) {
    using O = ProgramOptions::Outcome;
    struct Case {
        QStringList arguments;
        O outcome;
        const char* port;
        bool configGiven;
    };
    const QString prog = QStringLiteral("/usr/bin/qv09");
    const Case cases[] = {
        {{prog}, O::Run, "", false},
        {{prog, "--port", "COM3", "--config", "/etc/q.ini"}, O::Run, "COM3", true},
        {{prog, "--port=sim"}, O::Run, "sim", false},
        {{prog, "-h"}, O::Help, "", false},
        {{prog, "--port", "COM3", "--version"}, O::Version, "", false},
        {{prog, "--nothing"}, O::Error, "", false},
        {{prog, "--port"}, O::Error, "", false},
    };
    for (const Case& c : cases) {
        const ProgramOptions o = parseProgramOptions(c.arguments, QStringLiteral("test"), QStringLiteral("1.2.3"));
        EXPECT_EQ(o.outcome, c.outcome) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(o.port, QString::fromLatin1(c.port));
        EXPECT_EQ(o.configGiven, c.configGiven);
    }
    const QString help = parseProgramOptions({prog, "--help"}, "test", "1.2.3").message;
    EXPECT_TRUE(help.startsWith("Usage: qv09 [options]")) << help.toStdString();
    EXPECT_EQ(parseProgramOptions({prog, "-v"}, "test", "1.2.3").message, QStringLiteral("qv09 1.2.3\n"));
}

TEST(OptionsTest, DefaultFoldersNameTheProgramOnce) {
    for (const QString& path : {defaultDataRoot(), defaultConfigFile()}) {
        EXPECT_FALSE(path.contains(QStringLiteral("qv09/qv09/"))) << path.toStdString();
        EXPECT_EQ(path.count(QStringLiteral("/qv09")), 1 + (path.endsWith(QStringLiteral("qv09.ini")) ? 1 : 0)) << path.toStdString();
    }
    EXPECT_TRUE(defaultDataRoot().endsWith(QStringLiteral("/qv09/c")));
}

TEST(TextCodecTest, Windows1252RoundTripsEveryByte) {
    TextCodec codec;
    QByteArray all;
    for (int c = 0x20; c < 0x100; ++c)
        if (c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D) all.append(char(c));  // unassigned in 1252
    const QString text = codec.decode(all);
    EXPECT_EQ(text.at(0x80 - 0x20), QChar(0x20AC));  // euro sign
    EXPECT_EQ(codec.encode(text), all);
    EXPECT_EQ(codec.encode(QString::fromUtf8("Grün")), QByteArray("Gr\xFCn"));
    EXPECT_THROW(TextCodec("no-such-page"), FileError);
}

// A multi-byte code page: GBK record text decodes as what was written; a
// field cut in the middle of a character loses the half character, not the
// text around it; a key the code page cannot hold has no bytes.
TEST(TextCodecTest, GbkFieldsAndKeys) {
    const TextCodec gbk("GBK");
    const QByteArray red = "\xBA\xEC\xC9\xAB\xC5\xE4\xB7\xBD";  // the four characters of "red recipe"
    EXPECT_EQ(gbk.decode(red), QString::fromUtf8("红色配方"));
    EXPECT_EQ(gbk.decode(red.left(7)), QString::fromUtf8("红色配"));
    EXPECT_EQ(gbk.decode("A1" + red.left(3)), QString::fromUtf8("A1红"));
    EXPECT_EQ(gbk.encodeExactly(QString::fromUtf8("红色")), red.left(4));
    EXPECT_FALSE(gbk.encodeExactly(QString::fromUtf8("ก")).has_value());  // Thai: not in GBK
    const TextCodec w1252;
    EXPECT_EQ(w1252.encodeExactly(QString::fromUtf8("€Š")), QByteArray("\x80\x8A"));
    EXPECT_FALSE(w1252.encodeExactly(QString::fromUtf8("红")).has_value());
    EXPECT_EQ(w1252.encode(QString::fromUtf8("红")), "?");
}

TEST(ClockTest, FakeClockGivesPartsAndSecondsSinceMidnight) {
    FakeClock clock(QDateTime(QDate(2026, 12, 27), QTime(23, 59, 59, 500)));
    EXPECT_FLOAT_EQ(clock.secondsSinceMidnight(), 86399.5f);
    const DateParts p = clock.parts();
    EXPECT_EQ(p.year, 2026);
    EXPECT_EQ(p.weekday, 1);  // a Sunday
    clock.advance(0.75);
    EXPECT_FLOAT_EQ(clock.secondsSinceMidnight(), 0.25f);
    EXPECT_EQ(clock.parts().day, 28);
    EXPECT_FLOAT_EQ(elapsedSince(86399.5f, 0.25f), 0.75f);
}

TEST(YieldTest, ScriptedYieldRunsScheduledWorkOnce) {
    ScriptedYielder y;
    int runs = 0;
    y.schedule([&] { ++runs; });
    y.yieldNow();
    y.yieldNow();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(y.yields(), 2);
}

TEST(YieldTest, TickGuardRefusesReentry) {
    bool busy = false;
    int inner = 0;
    ScriptedYielder y;
    auto tick = [&](auto& self) -> void {
        TickGuard g(busy);
        if (!g.entered()) return;
        ++inner;
        y.schedule([&] { self(self); });
        y.yieldNow();
    };
    tick(tick);
    EXPECT_EQ(inner, 1);
    EXPECT_FALSE(busy);
}

TEST(ConfigTest, DefaultsAndIniValues) {
    QTemporaryDir d;
    const QString path = d.path() + "/qv09.ini";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[serial]\nCOM3=/dev/ttyUSB0\n[messages]\ncodepage2=windows-1250\n[records]\ncodepage=GBK\n");
    }
    Config c(path);
    EXPECT_EQ(c.recordCodePage(), QByteArray("GBK"));
    EXPECT_EQ(Config().recordCodePage(), QByteArray("windows-1252"));
    EXPECT_EQ(c.serialDevice(3), "/dev/ttyUSB0");
    EXPECT_EQ(c.serialDevice(1), "/dev/ttyS0");
    EXPECT_EQ(c.messageCodePage(2), QByteArray("windows-1250"));
    EXPECT_EQ(c.messageCodePage(1), QByteArray("windows-1252"));

    EXPECT_TRUE(Config::problemWith(path).isEmpty());
    EXPECT_TRUE(Config::problemWith(d.path() + "/none.ini").contains(d.path() + "/none.ini does not exist"));
    EXPECT_TRUE(Config::problemWith(d.path()).contains("is not a file"));
    QFile(path).setPermissions(QFileDevice::WriteOwner);
    if (!QFile(path).open(QIODevice::ReadOnly)) {  // not when the tests run as root
        EXPECT_TRUE(Config::problemWith(path).contains(path + " cannot be read"));
    }
}

}  // namespace
}  // namespace qv
