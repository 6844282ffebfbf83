#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/FileError.h"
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
        f.write("[serial]\nCOM3=/dev/ttyUSB0\n[messages]\ncodepage2=windows-1250\n");
    }
    Config c(path);
    EXPECT_EQ(c.serialDevice(3), "/dev/ttyUSB0");
    EXPECT_EQ(c.serialDevice(1), "/dev/ttyS0");
    EXPECT_EQ(c.messageCodePage(2), QByteArray("windows-1250"));
    EXPECT_EQ(c.messageCodePage(1), QByteArray("windows-1252"));
}

}  // namespace
}  // namespace qv
