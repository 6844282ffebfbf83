/*
 * Checks that a log which has reached its limit is renamed to a ".old" copy before the next
 * append. The limit is given as a record size and a number of records, and the tests compare which
 * of the two files exists and what it holds.
 */
#include "platform/FileError.h"
#include "store/LogRotation.h"
#include "tests/support/TempRoot.h"

#include <QDir>
#include <QFile>

namespace qv {
namespace {

class LogRotationTest : public test::TempRoot {
protected:
    QString path() const { return root.map(QStringLiteral("C:\\LOGS\\L.DAT")); }
    // The file is closed when f goes out of scope, so the bytes are on disk before the rotation
    // looks at the size.
    void put(const QString& p, const QByteArray& b) const {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(b);
    }
    // A missing file gives empty bytes, which is how the table below checks that no copy was made.
    QByteArray get(const QString& p) const {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(LogRotationTest, OnlyALogAtItsLimitIsMovedAside) {
    // With 3-byte records and a limit of 5, a log of 12 bytes stays and one of 15 is moved.
    struct Case {
        int records;
        bool rotated;
    } cases[] = {{0, false}, {4, false}, {5, true}, {6, true}};
    for (auto c : cases) {
        // The copy made by the case before would otherwise be measured again.
        QFile::remove(rotatedLogPath(path()));
        put(path(), QByteArray(c.records * 3, 'x'));
        EXPECT_EQ(rotateBeforeAppend(path(), 3, 5), c.rotated) << c.records;
        EXPECT_EQ(QFile::exists(path()), !c.rotated) << c.records;
        EXPECT_EQ(get(rotatedLogPath(path())).size(), c.rotated ? c.records * 3 : 0) << c.records;
    }
}

TEST_F(LogRotationTest, TheNewestFullLogReplacesTheOlderCopy) {
    put(rotatedLogPath(path()), "old");
    put(path(), "newnewnew");
    EXPECT_TRUE(rotateBeforeAppend(path(), 3, 3));
    EXPECT_EQ(get(rotatedLogPath(path())), QByteArray("newnewnew"));
    EXPECT_EQ(rotatedLogPath(path()), path() + ".old");
}

TEST_F(LogRotationTest, AFailedRenameLeavesTheLogInPlace) {
    put(path(), "abcabc");
    QDir().mkpath(rotatedLogPath(path()) + "/busy");  // a folder in the copy's place cannot be replaced
    EXPECT_THROW(rotateBeforeAppend(path(), 3, 2), FileError);
    // The throwing form has left the log where it was, so this form meets the same obstacle and
    // answers false instead.
    EXPECT_FALSE(rotateBeforeAppendOrKeep(path(), 3, 2));
    EXPECT_EQ(get(path()), QByteArray("abcabc"));
}

TEST_F(LogRotationTest, AMissingLogIsNotAnError) { EXPECT_FALSE(rotateBeforeAppend(path(), 3, 1)); }

}  // namespace
}  // namespace qv
