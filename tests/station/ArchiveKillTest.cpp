#include "store/LineRecord.h"
#include "tests/station/ArchiveFixture.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace qv {
namespace {

using test::ArchiveBench;

const QString kHistory = QStringLiteral("c:\\QV07EXE\\DATM\\A2603.dat");

// A child archives in a loop and is killed at a random moment; the next
// start (the next child, or this test) then finishes what it left, and the
// files must be those of the same number of clean archivings: one history
// record per archiving, one line-file record each, the store records of the
// last one. Some rounds leave the check to the next child, which may itself
// be killed while it finishes the journal.
TEST(ArchiveKillTest, AChildKilledAtRandomMomentsLeavesTheFilesOfCleanArchivings) {
    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE("seed " + std::to_string(seed));
    QRandomGenerator random(seed);
    const int rounds = qEnvironmentVariableIntValue("QV09_KILL_ROUNDS") > 0
                           ? qEnvironmentVariableIntValue("QV09_KILL_ROUNDS")
                           : 4;

    QTemporaryDir dir;
    {
        ArchiveBench first(dir.path());
        first.prepare();
    }
    int64_t atLeast = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        QProcess child;
        child.setProgram(QStringLiteral(QV09_ARCHIVE_CHILD_PATH));
        child.setArguments({dir.path(), QStringLiteral("1000")});
        child.start();
        ASSERT_TRUE(child.waitForStarted(10000));
        // Let it finish up to three archivings, then kill it somewhere inside
        // the next one (or, with none, while it starts and finishes a journal).
        const int before = int(random.bounded(4));
        int done = 0;
        while (done < before && child.state() == QProcess::Running) {
            if (!child.canReadLine() && !child.waitForReadyRead(30000)) break;
            while (child.canReadLine()) {
                const QByteArray line = child.readLine();
                ASSERT_TRUE(line.startsWith("done ")) << line.constData();
                ++done;
            }
        }
        ASSERT_EQ(done, before);
        QThread::usleep(random.bounded(400000u));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10000));
        atLeast += before;
        if (round + 1 < rounds && random.bounded(2) == 0) continue;

        ArchiveBench next(dir.path());
        next.archiving->finishPending();
        EXPECT_FALSE(next.archiving->journal().exists());
        const QByteArray history = next.bytesOf(kHistory);
        EXPECT_EQ(history.size() % LineRecord::kLength, 0);
        const int64_t count = history.size() / LineRecord::kLength;
        EXPECT_GE(count, atLeast);
        atLeast = count;

        QTemporaryDir cleanDir;
        ArchiveBench clean(cleanDir.path());
        clean.prepare();
        clean.archiveTimes(int(count));
        const QMap<QString, QByteArray> got = next.files(), want = clean.files();
        for (auto it = want.begin(); it != want.end(); ++it)
            EXPECT_EQ(got.value(it.key()), it.value()) << it.key().toStdString() << " after " << count;
    }
}

}  // namespace
}  // namespace qv
