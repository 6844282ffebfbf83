/*
 * Tests the platform layer: mapping Windows paths to a folder on disk, command line options, code
 * pages, the clock, cooperative yielding and the configuration file. The mapping tests take a
 * scratch folder and a DataRoot over it from their fixture, change the disk behind the DataRoot's
 * back and check that its kept places and folder listings still give the right spelling. Several
 * of them depend on file times and on the order of their steps. The remaining tests stand alone
 * and use fake clocks, scripted yielders or small temporary files.
 */
#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/FileError.h"
#include "platform/FileStamp.h"
#include "platform/Options.h"
#include "platform/TextCodec.h"
#include "platform/Yield.h"
#include "tests/support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace qv {
namespace {

using DataRootTest = test::TempRoot;

// The drive letter is dropped and the rest lands under the root. Where nothing exists yet, the
// folders are created with the spelling asked for.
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
    // The two existing folders keep their spelling on disk, while QV55.DAT, which matches nothing
    // there, keeps the spelling of the request.
    EXPECT_EQ(root.map(QStringLiteral("c:\\KvrsExe\\qvdat\\QV55.DAT")), dir.path() + "/kvrsexe/QvDat/QV55.DAT");
    EXPECT_EQ(root.mapFolder(QStringLiteral("c:\\linetx")), dir.path() + "/linetx");
}

// What a sibling program does to a file between two of our reads, and the
// spelling the next read must find.
TEST_F(DataRootTest, AKeptPlaceFollowsTheFileAsOtherProgramsRewriteIt) {
    const QString folder = dir.path() + "/kvrsexe/qvdat";
    QDir(dir.path()).mkpath("kvrsexe/qvdat");
    // The file closes when the lambda returns, so its bytes are on disk before the next lookup.
    // WriteOnly also truncates, so an existing file is replaced. A failed assertion here leaves
    // only the lambda, not the test.
    auto put = [&](const QString& name, const QByteArray& bytes) {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // The marker text tells a missing file apart from one that exists but is empty.
    auto readBack = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    const QString sys = QStringLiteral("C:\\KVRSEXE\\QVDAT\\QV44.DAT");
    put("qv44.dat", "first");
    // This first lookup makes the DataRoot keep a place for the path, which the steps below then
    // make stale.
    ASSERT_EQ(root.map(sys), folder + "/qv44.dat");

    struct Step {
        const char* what;
        std::function<void()> change;
        const char* expectedName;
        QByteArray expectedBytes;
    };
    // The steps build on each other, so their order matters. After the fourth, Qv44.Dat holds
    // "third" and QV44.DAT holds "fourth" side by side, and the exact spelling wins. Deleting
    // QV44.DAT must bring the lookup back to Qv44.Dat and "third", not to a missing file.
    const std::vector<Step> steps = {
        {"deleted", [&] { QFile::remove(folder + "/qv44.dat"); }, "QV44.DAT", "<missing>"},
        {"recreated with another spelling", [&] { put("Qv44.Dat", "second"); }, "Qv44.Dat", "second"},
        {"renamed over",
         [&] {
             put("qv44.tmp", "third");
             // The POSIX call replaces an existing target in one step, whereas QFile::rename
             // refuses when the target exists.
             ASSERT_EQ(::rename(QFile::encodeName(folder + "/qv44.tmp").constData(),
                                QFile::encodeName(folder + "/Qv44.Dat").constData()),
                       0);
         },
         "Qv44.Dat", "third"},
        {"renamed over under the exact spelling",
         [&] {
             put("qv44.tmp", "fourth");
             ASSERT_EQ(::rename(QFile::encodeName(folder + "/qv44.tmp").constData(),
                                QFile::encodeName(folder + "/QV44.DAT").constData()),
                       0);
         },
         "QV44.DAT", "fourth"},
        {"exact spelling deleted again", [&] { QFile::remove(folder + "/QV44.DAT"); }, "Qv44.Dat", "third"},
    };
    for (const Step& s : steps) {
        s.change();
        const QString place = root.map(sys);
        EXPECT_EQ(place, folder + "/" + s.expectedName) << s.what;
        EXPECT_EQ(readBack(place), s.expectedBytes) << s.what;
        // A second call answers from the kept place the same way.
        EXPECT_EQ(root.map(sys), place) << s.what;
    }
}

// Both the kept folder and the kept file beneath it go stale when the folder is replaced, so each
// is looked up before and after the change.
TEST_F(DataRootTest, AKeptFolderRecreatedUnderAnotherSpellingIsFoundAgain) {
    EXPECT_EQ(root.mapFolder(QStringLiteral("c:\\linetx")), dir.path() + "/linetx");
    EXPECT_EQ(root.map(QStringLiteral("c:\\linetx\\b2403.dat")), dir.path() + "/linetx/b2403.dat");
    ASSERT_TRUE(QDir(dir.path() + "/linetx").removeRecursively());
    ASSERT_TRUE(QDir(dir.path()).mkdir("LineTX"));
    EXPECT_EQ(root.mapFolder(QStringLiteral("c:\\linetx")), dir.path() + "/LineTX");
    EXPECT_EQ(root.map(QStringLiteral("c:\\linetx\\b2403.dat")), dir.path() + "/LineTX/b2403.dat");
    // A plain file where the folder was is no folder.
    ASSERT_TRUE(QDir(dir.path() + "/LineTX").removeRecursively());
    // The name matches c:\linetx when case is ignored, so the lookup meets a file where it needs a
    // folder. It must throw rather than return the file or create a second folder beside it.
    QFile plain(dir.path() + "/LINETX");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_THROW(root.mapFolder(QStringLiteral("c:\\linetx")), FileError);
}

// File times move with the kernel's clock tick: two changes within one tick
// can leave a folder's times as they were, which the settled rule rules out
// for the program; the test waits for the next tick (at most 10 ms) instead.
void nextKernelTick() {
    // The coarse clock gives the time of the last tick, so a difference in either field means a
    // tick has passed. Both fields are compared because the nanoseconds start again at each new
    // second.
    struct timespec start, now;
    clock_gettime(CLOCK_REALTIME_COARSE, &start);
    do {
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
    } while (now.tv_sec == start.tv_sec && now.tv_nsec == start.tv_nsec);
}

// A file that is not there is looked up on every tick by some readers: its
// folder is listed again only once an entry has been added to it. The clock
// here is an hour ahead, so every folder has settled.
TEST_F(DataRootTest, AMissingFileIsListedAgainOnlyWhenItsFolderChanged) {
    // The hour is added in nanoseconds, 3600 times 1,000,000,000, which needs 64 bits. With
    // folders seen as settled, a lookup may trust a kept listing instead of reading the folder
    // again.
    const DataRoot ahead(dir.path(), DataRoot::kPlacesKept,
                         FileClock{[] { return FileClock::system().nowNs() + int64_t(3600) * 1'000'000'000; },
                                   [] { return int64_t(0); }});
    const QString path = QStringLiteral("c:\\QV07EXE\\DATM\\A2603.dat");
    const QString folder = ahead.mapFolder(QStringLiteral("c:\\QV07EXE\\DATM"));
    const QString exact = folder + QStringLiteral("/A2603.dat");
    EXPECT_EQ(ahead.map(path), exact);
    // Taken after the first lookup of the missing file, so any listing that lookup needed is
    // already counted. The three lookups that follow must leave the number unchanged.
    const int listed = ahead.listings();
    EXPECT_EQ(ahead.map(path), exact);
    FileStamp stamp;
    // The overload with a stamp has to use the kept listing too, and reports the file as absent
    // through the stamp.
    EXPECT_EQ(ahead.map(path, stamp), exact);
    EXPECT_FALSE(stamp.exists);
    // Another file of the same folder, asked for the first time: the
    // folder's listing serves it too.
    EXPECT_EQ(ahead.map(QStringLiteral("c:\\QV07EXE\\DATM\\C2603.dat")), folder + QStringLiteral("/C2603.dat"));
    EXPECT_EQ(ahead.listings(), listed);

    // Each step changes the folder's entries, so each must cause a fresh look. The third adds a
    // file that does not match, and the answer stays the exact spelling of the missing file.
    struct Step {
        const char* what;
        std::function<void()> change;
        QString found;
    } steps[] = {
        {"written under another spelling", [&] { QFile f(folder + "/a2603.DAT"); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); },
         folder + "/a2603.DAT"},
        {"deleted again", [&] { ASSERT_TRUE(QFile::remove(folder + "/a2603.DAT")); }, exact},
        {"another file beside it", [&] { QFile f(folder + "/B2603.dat"); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }, exact},
        {"written under the exact spelling", [&] { QFile f(exact); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }, exact},
    };
    for (const Step& s : steps) {
        // The wait comes before the change, so the folder gets a time different from the one seen
        // at the previous lookup. Without it, both could fall in one tick and the kept listing
        // would look current.
        nextKernelTick();
        s.change();
        EXPECT_EQ(ahead.map(path), s.found) << s.what;
    }
    // The lookup returns the exact spelling whether or not the file exists, so the last step needs
    // this check that the file is really there.
    EXPECT_TRUE(QFile::exists(exact));
    ASSERT_TRUE(QFile::remove(exact));
    nextKernelTick();
    // Renamed in from elsewhere under another spelling.
    QFile other(dir.path() + "/elsewhere");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    // Looks the file up while it is absent, so the listing kept at this point lacks it and the
    // rename has to make that listing out of date.
    EXPECT_EQ(ahead.map(path), exact);
    nextKernelTick();
    // The file was created outside the folder, so the rename is the one change the folder sees.
    // B2603.dat is left from the third step above and is found below under another case.
    ASSERT_TRUE(QFile::rename(dir.path() + "/elsewhere", folder + "/A2603.DAT"));
    EXPECT_EQ(ahead.map(path), folder + "/A2603.DAT");
    // The kept listing of the folder follows it too.
    EXPECT_EQ(ahead.map(QStringLiteral("c:\\QV07EXE\\DATM\\b2603.DAT")), folder + QStringLiteral("/B2603.dat"));
}

// With the true time a folder changed just now is listed at every lookup.
TEST_F(DataRootTest, AMissingFileInAFolderChangedJustNowIsListedEachTime) {
    const QString path = QStringLiteral("c:\\QV07EXE\\DATM\\A2603.dat");
    // The first lookup creates the missing folders, so their times are fresh. Another change
    // within the same tick would not show in those times, which is why the second lookup has to
    // list again.
    root.map(path);
    const int listed = root.listings();
    root.map(path);
    EXPECT_GT(root.listings(), listed);
}

TEST_F(DataRootTest, KeepsABoundedNumberOfPlaces) {
    // The limit of 8 is far below the 60 different paths asked for in the loop, so places have to
    // be dropped. The test allows 4 * 8 = 32 kept places in total.
    const DataRoot small(dir.path(), 8);
    for (int i = 0; i < 30; ++i) {
        const QString n = QString::number(i);
        EXPECT_EQ(small.map("C:\\A" + n + "\\F.DAT"), dir.path() + "/A" + n + "/F.DAT");
        EXPECT_EQ(small.mapFolder("C:\\B\\D" + n), dir.path() + "/B/D" + n);
        EXPECT_LE(small.placesKept(), 4 * 8) << i;
    }
    // This path was first asked for in round 7 of 30. Its answer must be the same whether its
    // place was kept or dropped.
    EXPECT_EQ(small.map(QStringLiteral("C:\\A7\\F.DAT")), dir.path() + "/A7/F.DAT");
}

// Dot components are refused outright instead of being resolved, even where "C:\a\.\b" would stay
// inside the root. A bare drive is refused as well, since it names no file.
TEST_F(DataRootTest, RefusesPathsThatLeaveTheRoot) {
    for (const char* bad : {"C:\\KVRSEXE\\..\\..\\etc\\passwd", "..\\x", "C:\\a\\.\\b", "C:\\"})
        EXPECT_THROW(root.map(QString::fromLatin1(bad)), FileError) << bad;
}

TEST_F(DataRootTest, TellsWhetherItCreatedTheRoot) {
    EXPECT_FALSE(root.created());
    // Neither "new" nor "c" exists yet, so the constructor has to create both levels. A second
    // DataRoot over the same folder then reports that it created nothing.
    const DataRoot fresh(dir.path() + QStringLiteral("/new/c"));
    EXPECT_TRUE(fresh.created());
    EXPECT_TRUE(QFileInfo(fresh.root()).isDir());
    EXPECT_FALSE(DataRoot(fresh.root()).created());
    QFile file(dir.path() + QStringLiteral("/plain"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A plain file cannot serve as the root, so construction throws instead of leaving the failure
    // to the first lookup.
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
    // Help, version and error outcomes leave the port empty, even when a valid --port came earlier
    // on the line, as in the --version row. An option without its value is an error, just like an
    // unknown option.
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
    // The program name in the messages is the file name of the first argument, so /usr/bin/qv09
    // appears as qv09.
    EXPECT_TRUE(help.startsWith("Usage: qv09 [options]")) << help.toStdString();
    EXPECT_EQ(parseProgramOptions({prog, "-v"}, "test", "1.2.3").message, QStringLiteral("qv09 1.2.3\n"));
}

TEST(OptionsTest, DefaultFoldersNameTheProgramOnce) {
    for (const QString& path : {defaultDataRoot(), defaultConfigFile()}) {
        EXPECT_FALSE(path.contains(QStringLiteral("qv09/qv09/"))) << path.toStdString();
        // The data root ends in "/qv09/c" and contains "/qv09" once. The configuration file has it
        // twice, once as the folder and once at the start of its own name, "/qv09.ini", hence the
        // extra one.
        EXPECT_EQ(path.count(QStringLiteral("/qv09")), 1 + (path.endsWith(QStringLiteral("qv09.ini")) ? 1 : 0)) << path.toStdString();
    }
    EXPECT_TRUE(defaultDataRoot().endsWith(QStringLiteral("/qv09/c")));
}

TEST(TextCodecTest, Windows1252RoundTripsEveryByte) {
    TextCodec codec;
    QByteArray all;
    // Covers the bytes from 0x20 to 0xFF without the five unassigned ones, which leaves 219. An
    // int counter is needed because a char could not reach the end value 0x100.
    for (int c = 0x20; c < 0x100; ++c)
        if (c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D) all.append(char(c));  // unassigned in 1252
    const QString text = codec.decode(all);
    // Position equals byte minus 0x20 here, because the first skipped byte, 0x81, comes after
    // 0x80. The euro sign therefore stands at index 96.
    EXPECT_EQ(text.at(0x80 - 0x20), QChar(0x20AC));  // euro sign
    EXPECT_EQ(codec.encode(text), all);
    EXPECT_EQ(codec.encode(QString::fromUtf8("Grün")), QByteArray("Gr\xFCn"));
    // An unknown code page name fails at construction, before any text could be converted wrongly.
    EXPECT_THROW(TextCodec("no-such-page"), FileError);
}

// A multi-byte code page: GBK record text decodes as what was written; a
// field cut in the middle of a character loses the half character, not the
// text around it; a key the code page cannot hold has no bytes.
TEST(TextCodecTest, GbkFieldsAndKeys) {
    const TextCodec gbk("GBK");
    const QByteArray red = "\xBA\xEC\xC9\xAB\xC5\xE4\xB7\xBD";  // the four characters of "red recipe"
    EXPECT_EQ(gbk.decode(red), QString::fromUtf8("红色配方"));
    // Each character takes two bytes, so seven bytes hold three characters and half of the fourth.
    // The half is dropped without a replacement character in its place.
    EXPECT_EQ(gbk.decode(red.left(7)), QString::fromUtf8("红色配"));
    EXPECT_EQ(gbk.decode("A1" + red.left(3)), QString::fromUtf8("A1红"));
    EXPECT_EQ(gbk.encodeExactly(QString::fromUtf8("红色")), red.left(4));
    EXPECT_FALSE(gbk.encodeExactly(QString::fromUtf8("ก")).has_value());  // Thai: not in GBK
    const TextCodec w1252;
    // The euro sign and Š sit at 0x80 and 0x8A in Windows-1252 but have different code points in
    // Unicode, so this would fail if the codec treated the page as Latin-1.
    EXPECT_EQ(w1252.encodeExactly(QString::fromUtf8("€Š")), QByteArray("\x80\x8A"));
    EXPECT_FALSE(w1252.encodeExactly(QString::fromUtf8("红")).has_value());
    // Plain encode puts a question mark where encodeExactly gives no value. A key encoded that way
    // could match the wrong record, so the two must stay distinct.
    EXPECT_EQ(w1252.encode(QString::fromUtf8("红")), "?");
}

TEST(ClockTest, FakeClockGivesPartsAndSecondsSinceMidnight) {
    FakeClock clock(QDateTime(QDate(2026, 12, 27), QTime(23, 59, 59, 500)));
    // 23:59:59.5 is 86400 - 0.5 = 86399.5 seconds after midnight.
    EXPECT_FLOAT_EQ(clock.secondsSinceMidnight(), 86399.5f);
    const DateParts p = clock.parts();
    EXPECT_EQ(p.year, 2026);
    // Weekdays count from Sunday as 1, unlike QDate::dayOfWeek, which gives 7 for a Sunday.
    EXPECT_EQ(p.weekday, 1);  // a Sunday
    // Crosses midnight: 86399.5 + 0.75 is 86400.25, so the seconds start again at 0.25 and the day
    // becomes the 28th.
    clock.advance(0.75);
    EXPECT_FLOAT_EQ(clock.secondsSinceMidnight(), 0.25f);
    EXPECT_EQ(clock.parts().day, 28);
    // The later reading is smaller than the earlier one, so a day has to be added: 0.25 - 86399.5
    // + 86400 = 0.75.
    EXPECT_FLOAT_EQ(elapsedSince(86399.5f, 0.25f), 0.75f);
}

TEST(YieldTest, ScriptedYieldRunsScheduledWorkOnce) {
    ScriptedYielder y;
    int runs = 0;
    y.schedule([&] { ++runs; });
    y.yieldNow();
    // The second yield finds nothing scheduled. It still counts as a yield but does not run the
    // work again.
    y.yieldNow();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(y.yields(), 2);
}

TEST(YieldTest, TickGuardRefusesReentry) {
    bool busy = false;
    int inner = 0;
    ScriptedYielder y;
    // The lambda receives itself as a parameter because a lambda cannot name itself in its own
    // body, and the scheduled work has to call it again.
    auto tick = [&](auto& self) -> void {
        TickGuard g(busy);
        if (!g.entered()) return;
        ++inner;
        // The scheduled call runs inside yieldNow, while the outer guard still holds the flag. The
        // nested tick returns before the increment, so inner stays at 1 and the recursion ends
        // there.
        y.schedule([&] { self(self); });
        y.yieldNow();
    };
    tick(tick);
    EXPECT_EQ(inner, 1);
    // The flag must be free once the outer tick has ended, or every later tick would be refused.
    EXPECT_FALSE(busy);
}

TEST(ConfigTest, DefaultsAndIniValues) {
    QTemporaryDir d;
    const QString path = d.path() + "/qv09.ini";
    {
        // The surrounding block closes the file, and so flushes it, before Config reads the path.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[serial]\nCOM3=/dev/ttyUSB0\n[messages]\ncodepage2=windows-1250\n[records]\ncodepage=GBK\n");
    }
    Config c(path);
    EXPECT_EQ(c.recordCodePage(), QByteArray("GBK"));
    EXPECT_EQ(Config().recordCodePage(), QByteArray("windows-1252"));
    EXPECT_EQ(c.serialDevice(3), "/dev/ttyUSB0");
    // Ports without an entry fall back to the Linux serial devices, which count from 0, so COM1
    // becomes ttyS0. COM3 would be ttyS2 but for its entry.
    EXPECT_EQ(c.serialDevice(1), "/dev/ttyS0");
    EXPECT_EQ(c.messageCodePage(2), QByteArray("windows-1250"));
    // The code page is set per message number: the entry for 2 does not affect 1, which keeps the
    // default.
    EXPECT_EQ(c.messageCodePage(1), QByteArray("windows-1252"));

    // An empty text means the file can be used. Otherwise the text says what is wrong, with
    // separate wording for a missing path, a folder and an unreadable file.
    EXPECT_TRUE(Config::problemWith(path).isEmpty());
    EXPECT_TRUE(Config::problemWith(d.path() + "/none.ini").contains(d.path() + "/none.ini does not exist"));
    EXPECT_TRUE(Config::problemWith(d.path()).contains("is not a file"));
    // Leaves the owner write permission only, so opening for reading fails for an ordinary user.
    // Root bypasses the permission bits, so the check below first tries to open the file itself.
    QFile(path).setPermissions(QFileDevice::WriteOwner);
    if (!QFile(path).open(QIODevice::ReadOnly)) {  // not when the tests run as root
        EXPECT_TRUE(Config::problemWith(path).contains(path + " cannot be read"));
    }
}

}  // namespace
}  // namespace qv
