/*
 * Checks how a damaged end is cut from data files. Each test writes a file under the temporary
 * root, calls the cut and compares the bytes that remain, along with the dated copies beside the
 * file. Line files are cut no lower than a given record, counted from 1, and larger losses are
 * copied first; fixed-record files lose just an incomplete last record.
 */
#include "platform/Clock.h"
#include "store/LineRecord.h"
#include "store/TornTail.h"
#include "tests/support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qv {
namespace {

constexpr int L = LineRecord::kLength;

class TornTailTest : public test::TempRoot {
protected:
    QString path() const { return root.map(QStringLiteral("C:\\QV07EXE\\DATM\\A2603.dat")); }
    QString folder() const { return QFileInfo(path()).absolutePath(); }
    // ASSERT_TRUE leaves only this helper, not the calling test. The file is closed on return, so
    // the cut sees all the bytes.
    void put(const QString& p, const QByteArray& b) const {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(b);
    }
    static QByteArray get(const QString& p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList copies() const {
        return QDir(folder()).entryList({QStringLiteral("A2603.dat.cut-*")}, QDir::Files, QDir::Name);
    }
    static QByteArray good(int n) {
        LineRecord r;
        r.code = "RECIPE " + QByteArray::number(n);
        return r.encode();
    }
    static QByteArray garbage(qsizetype n) {
        QByteArray g(n, '\0');
        // This pattern never forms CR LF: a CR needs i * 31 to end in 0x57, and the next product
        // then ends in 0x76, which gives a comma.
        for (qsizetype i = 0; i < n; ++i) g[i] = char(0x5a ^ (i * 31));
        g[n - 1] = 'x';  // no CR LF at the end of a record
        return g;
    }

    FakeClock clock{QDateTime(QDate(2026, 3, 14), QTime(9, 5, 7))};
};

// Records below from stay even when they are garbage. With one good record, three of garbage and
// from 3, records 1 and 2 stay, while 3 and 4 are cut and copied. A loss of exactly L bytes gets
// no copy.
TEST_F(TornTailTest, WhatGoesIsKeptInADatedCopyWhenItIsMoreThanOneRecord) {
    struct Case {
        const char* what;
        int goodRecords;
        qsizetype badBytes;  // after the good records
        int64_t from;
        int kept;       // records left
        bool copied;
    } cases[] = {
        {"a torn record", 2, 300, 3, 2, false},
        {"one whole record without CR LF", 2, L, 3, 2, false},
        {"a torn record after an unfinished one", 2, L + 300, 3, 2, true},
        {"a whole file of garbage", 0, 3 * L + 100, 1, 0, true},
        {"garbage before the journal's record stays", 0, 3 * L, 4, 3, false},
        {"garbage reaching below the journal's record", 1, 3 * L, 3, 2, true},
        {"nothing to cut", 3, 0, 1, 3, false},
    };
    for (const Case& c : cases) {
        // The clock stands still, so a copy left by the row before would take this row's name and
        // be counted here.
        QDir(folder()).removeRecursively();
        QDir().mkpath(folder());
        QByteArray bytes;
        for (int n = 1; n <= c.goodRecords; ++n) bytes += good(n);
        const QByteArray bad = c.badBytes > 0 ? garbage(c.badBytes) : QByteArray();
        put(path(), bytes + bad);

        cutTornLineTail(path(), c.from, clock);

        const QByteArray after = get(path());
        EXPECT_EQ(after.size(), qsizetype(c.kept) * L) << c.what;
        EXPECT_EQ(after, (bytes + bad).left(qsizetype(c.kept) * L)) << c.what;
        const QStringList kept = copies();
        if (!c.copied) {
            EXPECT_TRUE(kept.isEmpty()) << c.what;
            continue;
        }
        // Has to be an ASSERT, since kept[0] below needs an entry.
        ASSERT_EQ(kept, QStringList{QStringLiteral("A2603.dat.cut-20260314-090507")}) << c.what;
        // Every byte cut off is in the copy, in order.
        EXPECT_EQ(get(folder() + "/" + kept[0]), (bytes + bad).mid(qsizetype(c.kept) * L)) << c.what;
    }
}

TEST_F(TornTailTest, ASecondCutInTheSameSecondTakesTheNextName) {
    for (int round = 1; round <= 3; ++round) put(path(), garbage(2 * L)), cutTornLineTail(path(), 1, clock);
    EXPECT_EQ(copies(), (QStringList{"A2603.dat.cut-20260314-090507", "A2603.dat.cut-20260314-090507-2",
                                     "A2603.dat.cut-20260314-090507-3"}));
    EXPECT_EQ(get(path()), QByteArray());
}

TEST_F(TornTailTest, APartRecordOfAFixedRecordFileIsCutWithoutACopy) {
    // These 137 bytes are two records of 60 and 17 over, so 120 stay; the second call finds whole
    // records and changes nothing.
    put(path(), QByteArray(2 * 60 + 17, 'n'));
    cutTornTail(path(), 60);
    EXPECT_EQ(get(path()), QByteArray(120, 'n'));
    cutTornTail(path(), 60);
    EXPECT_EQ(get(path()), QByteArray(120, 'n'));
    EXPECT_TRUE(copies().isEmpty());
    cutTornTail(root.map(QStringLiteral("C:\\QV07EXE\\DATM\\MISSING.dat")), 60);  // nothing there, nothing made
    EXPECT_FALSE(QFile::exists(root.map(QStringLiteral("C:\\QV07EXE\\DATM\\MISSING.dat"))));
}

}  // namespace
}  // namespace qv
