/*
 * Checks when a file's time stamp is old enough to rely on, and that a kept read gives back its
 * bytes without reading again while that holds. The fixture writes one file under a temporary data
 * root and hands the kept read a clock whose two functions read the fixture's own fields. The
 * tests change the file or those fields between uses, then compare the bytes returned and, where
 * it matters, the number of real reads.
 */
#include "platform/FileError.h"
#include "platform/FileStamp.h"
#include "store/KeptRead.h"
#include "tests/support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace qv {
namespace {

constexpr int64_t kSecond = 1'000'000'000;
constexpr int64_t kMs = 1'000'000;

// Sets exists because a default stamp stands for a file that is not there, which never settles.
// Both times are in nanoseconds.
FileStamp changedAt(int64_t modified, int64_t changed) {
    FileStamp s;
    s.exists = true;
    s.modifiedNs = modified;
    s.changedNs = changed;
    return s;
}

TEST(FileStampSettled, OnlyAChangeOlderThanTheFileSystemsTimeStepsCanBeTrusted) {
    // The digits below 10 ms keep this time from looking like a whole second or a hundredth.
    // Taking 123'456'789 off gives a whole second, and adding 120 ms to that gives a time in
    // hundredths.
    const int64_t t = 1'700'000'000 * kSecond + 123'456'789;  // a fine time
    // The age a stamp needs depends on how round its times are, and it counts from the later of
    // the two. Fine times pass at 25 ms but not at 15, hundredths at 50 ms but not at 30, whole
    // seconds at 5 s but not at 3.
    struct Case {
        const char* what;
        FileStamp stamp;
        int64_t seenAt;
        bool settled;
    } cases[] = {
        {"fine times, changed 25 ms before", changedAt(t, t), t + 25 * kMs, true},
        {"fine times, changed 15 ms before (one kernel tick)", changedAt(t, t), t + 15 * kMs, false},
        {"the change time counts when it is the later", changedAt(t - 10 * kSecond, t), t + 15 * kMs, false},
        {"the modification time counts when it is the later", changedAt(t, t - 10 * kSecond), t + 15 * kMs, false},
        {"changed after it was seen (a clock set back)", changedAt(t, t + kSecond), t, false},
        {"whole seconds: 2 s steps, 3 s is not enough", changedAt(1000 * kSecond, 1000 * kSecond), 1003 * kSecond, false},
        {"whole seconds, 5 s before", changedAt(1000 * kSecond, 1000 * kSecond), 1005 * kSecond, true},
        {"hundredths: 30 ms is not enough", changedAt(t - 123'456'789 + 120 * kMs, t - 123'456'789 + 120 * kMs),
         t - 123'456'789 + 150 * kMs, false},
        {"hundredths, 50 ms before", changedAt(t - 123'456'789 + 120 * kMs, t - 123'456'789 + 120 * kMs),
         t - 123'456'789 + 170 * kMs, true},
        {"a file that is not there", FileStamp(), t + 100 * kSecond, false},
    };
    for (const Case& c : cases) EXPECT_EQ(stampSettled(c.stamp, c.seenAt), c.settled) << c.what;
}

// A file under the data root read through a kept read whose clock the test
// sets: far ahead of every file time (all settled) unless said otherwise.
class KeptReadTest : public test::TempRoot {
protected:
    static constexpr const char* kPath = "C:\\KVRSEXE\\QVDAT\\QV56.DAT";

    // The clock functions read ahead and offset at each call, so a test can change either field
    // later without setting the clock again.
    KeptReadTest() {
        writeBytes(QString::fromLatin1(kPath), "first");
        clock.nowNs = [this] { return realNow() + ahead; };
        clock.stepOffsetNs = [this] { return offset; };
        kept.setClock(clock);
    }
    static int64_t realNow() { return FileClock::system().nowNs(); }
    // The loader reads the file from disk, so bytes that went stale in the kept read show up as a
    // wrong result.
    QByteArray get() {
        return kept.get(root, QString::fromLatin1(kPath), [this] { return bytesOf(QString::fromLatin1(kPath)); });
    }
    // How a sibling program writes a file: a new file renamed over the old.
    void replace(const QByteArray& bytes, const char* name = "QV56.DAT") {
        // The new file is made in the same folder because rename does not work across file
        // systems.
        const QString folder = QFileInfo(root.map(QString::fromLatin1(kPath))).absolutePath();
        QFile tmp(folder + QStringLiteral("/new.tmp"));
        ASSERT_TRUE(tmp.open(QIODevice::WriteOnly));
        tmp.write(bytes);
        tmp.close();
        // When the new name differs only in case, a case-sensitive file system would otherwise
        // hold both spellings.
        QFile::remove(root.map(QString::fromLatin1(kPath)));
        ASSERT_EQ(::rename(QFile::encodeName(tmp.fileName()).constData(),
                           QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(name)).constData()),
                  0);
    }

    // An hour makes a file written just now look 3600 s old, well past the 5 s that settles even
    // whole-second times.
    int64_t ahead = 3600 * kSecond;
    int64_t offset = 0;
    FileClock clock;
    KeptRead<QByteArray> kept;
};

TEST_F(KeptReadTest, AnUnchangedSettledFileIsReadOnce) {
    EXPECT_EQ(get(), "first");
    EXPECT_EQ(get(), "first");
    EXPECT_EQ(get(), "first");
    EXPECT_EQ(kept.reads(), 1);
}

TEST_F(KeptReadTest, EveryWayAFileChangesIsSeenAtTheNextUse) {
    // The steps run in order on one file, each starting from what the last one left. "first" and
    // "other" are both five bytes long, so the size alone cannot reveal the first change.
    struct Step {
        const char* what;
        std::function<void()> change;
        QByteArray shown;
    } steps[] = {
        {"renamed over with the same size", [this] { replace("other"); }, "other"},
        {"renamed over, longer", [this] { replace("longer text"); }, "longer text"},
        {"written in place, longer",
         [this] { writeBytes(QString::fromLatin1(kPath), "longer text, again"); }, "longer text, again"},
        {"cut", [this] { writeBytes(QString::fromLatin1(kPath), "cut"); }, "cut"},
        {"deleted and written under another spelling", [this] { replace("spelt", "qv56.dat"); },
         "spelt"},
        {"deleted", [this] { QFile::remove(root.map(QString::fromLatin1(kPath))); }, ""},
    };
    EXPECT_EQ(get(), "first");
    for (const Step& s : steps) {
        s.change();
        EXPECT_EQ(get(), s.shown) << s.what;
    }
}

TEST_F(KeptReadTest, AFileChangedJustNowIsReadAtEveryUse) {
    // With the true time the file was written an instant ago: a write within
    // the same clock tick could leave its stamp as it was.
    ahead = 0;
    EXPECT_EQ(get(), "first");
    EXPECT_EQ(get(), "first");
    EXPECT_EQ(kept.reads(), 2);
}

TEST_F(KeptReadTest, AStepOfTheWallClockDropsWhatIsKept) {
    EXPECT_EQ(get(), "first");
    // Only the offset moves here; nowNs goes on as before. The second use therefore reads again
    // because of the step alone, and the third finds a read made at the new offset.
    offset = -60 * kSecond;  // set back a minute
    EXPECT_EQ(get(), "first");
    EXPECT_EQ(kept.reads(), 2);
    EXPECT_EQ(get(), "first");
    EXPECT_EQ(kept.reads(), 2);
}

TEST_F(KeptReadTest, AFailedReadKeepsNothingAndPassesTheErrorOn) {
    EXPECT_EQ(get(), "first");
    // The file has to change first: for an unchanged settled file the kept bytes would be returned
    // and the failing loader never called.
    replace("second");
    const auto failing = [] () -> QByteArray { throw FileError(QStringLiteral("locked")); };
    EXPECT_THROW(kept.get(root, QString::fromLatin1(kPath), failing), FileError);
    // Nothing of the first read is given back for the unchanged new file.
    EXPECT_EQ(get(), "second");
}

}  // namespace
}  // namespace qv
