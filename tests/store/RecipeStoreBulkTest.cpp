/*
 * Checks that reading a run of recipe records at once gives the same records, and leaves the same
 * store files, as reading them one by one. Most tests hand starting files to one helper, which
 * runs the single reads, puts the files back and then runs the bulk read; putting them back
 * matters because a read can itself create or pad a store. The remaining tests cover refused
 * ranges, the scan of a rack's trays, and the bottle choice that keeps its look-ups for one
 * redraw. That last one builds its own solution functions, since the fixture's store has an empty
 * one.
 */
#include "platform/Clock.h"
#include "platform/Values.h"
#include "store/IngredientDatabase.h"
#include "store/IngredientRecord.h"
#include "store/MachineTables.h"
#include "store/RecipeRecord.h"
#include "store/RecipeStore.h"
#include "tests/support/TempRoot.h"

#include <QByteArray>
#include <QString>

namespace qv {
namespace {

const QString kMain = QString::fromLatin1(RecipeStore::kMainPath);
const QString kWaiting = QString::fromLatin1(RecipeStore::kWaitingPath);
constexpr int kLen = RecipeRecord::kLength;

// The code is the caller's, while the material and the real amount follow n (25 gives 1.75), so a
// record read from the wrong slot shows.
RecipeRecord recipe(const QByteArray& code, int n) {
    RecipeRecord r;
    r.code = fitField(code, 30);
    r.material = fitField("WOOL " + QByteArray::number(n), 30);
    r.ingredientCodes[0] = fitField("RED", 20);
    r.nominalAmounts[0] = fitField("2", 10);
    r.realAmounts[0] = fitField(QByteArray::number(1.5 + n / 100.0), 10);
    r.fabricWeight = fitField("10", 10);
    return r;
}

// Records 1..n of a store file, record k holding recipe k.
QByteArray storeBytes(int n) {
    QByteArray b;
    for (int k = 1; k <= n; ++k) b += recipe("R" + QByteArray::number(k), k).encode();
    return b;
}

class RecipeStoreBulkTest : public test::TempRoot {
protected:
    // The store gets an empty solution function, so tests on this fixture must not judge slots
    // with it.
    RecipeStoreBulkTest() : store(root, tables, LineSolutionFn()) {}

    // What single reads (mode 1) leave in the buffer for each record, and the
    // files they leave behind.
    std::vector<QByteArray> singleReads(int16_t storeCode, int first, int count) {
        // Each record is encoded right after its read, because the next read replaces the one
        // shared buffer.
        std::vector<QByteArray> out;
        for (int n = first; n < first + count; ++n) {
            int16_t rec = int16_t(n), err = 0;
            store.accessRecipeStore(RecipeStore::kRead, rec, storeCode, err);
            EXPECT_EQ(err, 0) << n;
            out.push_back(store.recipeBuffer.encode());
        }
        return out;
    }
    // A refused range is reported here and comes back as an empty list, which then fails the
    // caller's size check.
    std::vector<QByteArray> bulkRead(int16_t storeCode, int first, int count) {
        const auto records = store.readRecords(storeCode, first, count);
        std::vector<QByteArray> out;
        if (!records) {
            ADD_FAILURE() << "not read at once";
            return out;
        }
        for (const RecipeRecord& r : *records) out.push_back(r.encode());
        return out;
    }
    // Runs single reads and a bulk read on the same starting files.
    void expectSameAsSingleReads(int16_t storeCode, const QByteArray& main, const QByteArray& waiting, bool haveMain,
                                 bool haveWaiting, int first, int count) {
        // Both files are removed first, so a false flag really means a missing file and nothing is
        // left from the run before.
        auto setUp = [&] {
            QFile::remove(root.map(kMain));
            QFile::remove(root.map(kWaiting));
            if (haveMain) writeBytes(kMain, main);
            if (haveWaiting) writeBytes(kWaiting, waiting);
        };
        setUp();
        const auto single = singleReads(storeCode, first, count);
        // Taken before the files are put back; this is the padding the bulk read has to reproduce.
        const QByteArray mainAfter = bytesOf(kMain), waitingAfter = bytesOf(kWaiting);
        setUp();
        // The single reads left their last record here, so the comparison below shows whether the
        // bulk read touched the buffer.
        const RecipeRecord before = store.recipeBuffer;
        const auto bulk = bulkRead(storeCode, first, count);
        EXPECT_EQ(store.recipeBuffer.encode(), before.encode()) << "the buffer is left as it was";
        // Must stop the helper on a difference, as the loop indexes both lists by the same k.
        ASSERT_EQ(bulk.size(), single.size());
        for (size_t k = 0; k < bulk.size(); ++k) EXPECT_EQ(bulk[k], single[k]) << "record " << first + int(k);
        EXPECT_EQ(bytesOf(kMain), mainAfter);
        EXPECT_EQ(bytesOf(kWaiting), waitingAfter);
    }

    // Declared before the store because the store is constructed with it.
    MachineTables tables;
    RecipeStore store;
};

// Reads 25 to 48 from the middle, then the last 24 records, which end exactly at the store's end.
TEST_F(RecipeStoreBulkTest, AFullMainStoreReadsAsTheSingleReads) {
    const QByteArray full = storeBytes(RecipeStore::kRecords);
    expectSameAsSingleReads(RecipeStore::kMain, full, full, true, true, 25, 24);
    expectSameAsSingleReads(RecipeStore::kMain, full, full, true, true, RecipeStore::kRecords - 23, 24);
}

TEST_F(RecipeStoreBulkTest, MissingStoreFilesAreMadeAndPaddedAsTheSingleReadsMakeThem) {
    expectSameAsSingleReads(RecipeStore::kMain, {}, {}, false, false, 1, 24);
    expectSameAsSingleReads(RecipeStore::kWaiting, {}, {}, false, false, 1, 24);
}

TEST_F(RecipeStoreBulkTest, AShortMainStoreIsPaddedAsTheSingleReadsPadIt) {
    QByteArray shortStore = storeBytes(30);
    // Half a record goes, so the range 25 to 48 holds five whole records, one cut one and 18 that
    // are missing.
    shortStore.chop(kLen / 2);  // record 30 is cut in its middle
    expectSameAsSingleReads(RecipeStore::kMain, shortStore, storeBytes(3), true, true, 25, 24);
}

TEST_F(RecipeStoreBulkTest, AShortLastRecordAndRecordsBeyondTheEndReadAsTheSingleReads) {
    QByteArray waiting = storeBytes(30);
    waiting.chop(kLen / 2);
    const QByteArray full = storeBytes(RecipeStore::kRecords);
    // The waiting store is not padded: record 30 is short, 31..48 beyond the end.
    expectSameAsSingleReads(RecipeStore::kWaiting, full, waiting, true, true, 25, 24);
    // The whole range lies beyond the 30 records, so no byte of it comes from the file.
    expectSameAsSingleReads(RecipeStore::kWaiting, full, waiting, true, true, 100, 24);
    // Half of record 30 was left; taking off all but three bytes of that half leaves a piece
    // shorter than the code field.
    waiting.chop(kLen / 2 - 3);  // only three bytes of record 30
    expectSameAsSingleReads(RecipeStore::kWaiting, full, waiting, true, true, 25, 24);
}

TEST_F(RecipeStoreBulkTest, RecordsOutsideTheStoreOrAnotherStoreCodeAreNotReadAtOnce) {
    EXPECT_FALSE(store.readRecords(RecipeStore::kMain, 0, 24));
    // Starting at kRecords - 22, the 24th record would be kRecords + 1, one too many.
    EXPECT_FALSE(store.readRecords(RecipeStore::kMain, RecipeStore::kRecords - 22, 24));
    EXPECT_FALSE(store.readRecords(RecipeStore::kMoveFromWaiting, 1, 24));
    EXPECT_FALSE(store.readRecords(RecipeStore::kMain, 1, 0));
    // The refusals come before any file is made, unlike an accepted read of the main store.
    EXPECT_FALSE(exists(kMain));
}

TEST_F(RecipeStoreBulkTest, TraysInUseReadAsOneRackMatchTheRecords) {
    // Rack 1: tray 0 slot 24 used, tray 3 slot 1 used, tray 7 cut short after slot 5's code.
    QByteArray b = storeBytes(RecipeStore::kRackRecords);
    // Rack 0 is full of recipes and rack 1 plain blanks, so a scan that started in the wrong rack
    // would show trays in use.
    b += QByteArray(RecipeStore::kRackRecords * kLen, ' ');
    auto put = [&](int n, const QByteArray& code) { b.replace((n - 1) * kLen, 30, fitField(code, 30)); };
    put(RecipeStore::recordNumber(1, 0, 24), "A");
    put(RecipeStore::recordNumber(1, 3, 1), "B");
    put(RecipeStore::recordNumber(1, 7, 5), "C");
    // Keeps three bytes of the record, "C" and two blanks. A cut slot still counts as used when
    // its code has begun.
    b.truncate((RecipeStore::recordNumber(1, 7, 5) - 1) * kLen + 3);
    writeBytes(kWaiting, b);
    const auto used = store.traysInUse(RecipeStore::kWaiting, 1);
    const std::array<bool, 8> want{true, false, false, true, false, false, false, true};
    EXPECT_EQ(used, want);
    EXPECT_EQ(store.traysInUse(RecipeStore::kWaiting, 2), (std::array<bool, 8>{}));  // all beyond the end
    const std::array<bool, 8> all{true, true, true, true, true, true, true, true};
    EXPECT_EQ(store.traysInUse(RecipeStore::kWaiting, 0), all);
}

// One redraw's bottle choice gives what the plain one gives, with one
// database look-up per code.
TEST_F(RecipeStoreBulkTest, TheRedrawBottleChoiceLooksEachCodeUpOnceAndChoosesAlike) {
    IngredientRecord red;
    red.setName("RED");
    red.setKind("D");
    red.setUnit("%");
    red.setPair(1, 1.0f, 5);
    // The weaker second solution gives ten times the amount of the first, for doses too small to
    // reach minDoseAmount from pair 1.
    red.setPair(2, 0.1f, 6);
    writeBytes(IngredientDatabase::systemPath(), red.bytes);
    FakeClock clock;
    IngredientDatabase db(root, clock);
    MachineTables t;
    t.minDoseAmount = 3;
    const LineSolutionFn plain = ingredientLineSolution(db, t);
    // The scope call returns a factory; each call of that gives a function with look-ups of its
    // own, meant to last for one redraw.
    const LineSolutionFn redraw = ingredientLineSolutionScope(db, t)();
    struct Line {
        const char* code;
        // The 0.01 line is far below the minimum of 3 from pair 1, the third and fifth lines ask
        // for a given pair, and BLUE is not in the database, so an unknown code has to agree too.
        float nominal, weight, bath;
        int16_t pair;
    } const lines[] = {{"RED", 2, 10, 200, 0}, {"RED", 0.01f, 10, 200, 0}, {"RED", 2, 10, 200, 2},
                       {"BLUE", 1, 10, 200, 0}, {"RED", 3, 5, 100, 1}};
    for (const Line& l : lines) {
        SCOPED_TRACE(l.code);
        const LineSolution a = plain(l.code, l.nominal, l.weight, l.bath, l.pair);
        const LineSolution b = redraw(l.code, l.nominal, l.weight, l.bath, l.pair);
        EXPECT_EQ(a.grams, b.grams);
        EXPECT_EQ(a.kind, b.kind);
    }
    // The database changes: a new redraw sees it.
    red.setPair(1, 2.0f, 5);
    writeBytes(IngredientDatabase::systemPath(), red.bytes);
    const LineSolutionFn next = ingredientLineSolutionScope(db, t)();
    EXPECT_EQ(next("RED", 2, 10, 200, 1).grams, plain("RED", 2, 10, 200, 1).grams);
    // The redraw function looked RED up in the loop above and still uses 1 %, so 20 g; the new one
    // sees 2 % and gives 10 g. Without that earlier look-up the two could agree.
    EXPECT_NE(next("RED", 2, 10, 200, 1).grams, redraw("RED", 2, 10, 200, 1).grams);
}

}  // namespace
}  // namespace qv
