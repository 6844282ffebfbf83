/*
 * Tests the fixed 872-byte recipe record, the store calls chosen by mode and store code, and the
 * judging of dispensed amounts, largely by comparing whole files byte by byte. A store has one
 * shared recipe buffer: tests fill it before a write and look at it after a read. The fixture
 * builds store files under a temporary root, wraps the store call so that it returns the error
 * value, and replaces the bottle choice with a table that also logs its calls. Tests that judge
 * slots must set the dispensed kinds first, because these decide which lines are compared.
 */
#include "platform/Clock.h"
#include "platform/Values.h"
#include "store/IngredientDatabase.h"
#include "store/IngredientRecord.h"
#include "store/MachineTables.h"
#include "store/RecipeRecord.h"
#include "store/RecipeStore.h"
#include "tests/support/TempRoot.h"

#include <QDir>
#include <QDirIterator>
#include <QHash>
#include <cmath>

namespace qv {

// Failures show the record's bytes.
void PrintTo(const RecipeRecord& r, std::ostream* os) { *os << '"' << r.encode().toStdString() << '"'; }

namespace {

const QString kMain = QString::fromLatin1(RecipeStore::kMainPath);
const QString kWaiting = QString::fromLatin1(RecipeStore::kWaitingPath);
// 4608 slots are 24 racks of 8 trays with 24 slots each; at 872 bytes a slot the file has 4018176
// bytes.
constexpr int kFullSize = 4608 * 872;

// A free slot is blank except for the CR LF in its last two bytes, so it differs from 872 plain
// blanks.
QByteArray emptySlot() {
    QByteArray b(872, ' ');
    b[870] = '\r';
    b[871] = '\n';
    return b;
}

// A recognisable recipe for slot n.
RecipeRecord recipe(const QByteArray& code, int n = 0) {
    RecipeRecord r;
    r.code = fitField(code, 30);
    r.material = fitField("COTTON " + QByteArray::number(n), 30);
    r.ingredientCodes[0] = fitField("RED 1", 20);
    r.nominalAmounts[0] = fitField("0001.50000", 10);
    r.realAmounts[0] = fitField("0001.40000", 10);
    r.volume = fitField("200", 10);
    r.technician = fitField("TECH", 20);
    return r;
}

// Adds no padding, so a short list makes a short store.
QByteArray fileOf(const QList<QByteArray>& records) {
    QByteArray b;
    for (const auto& r : records) b += r;
    return b;
}

class RecipeStoreTest : public test::TempRoot {
protected:
    // Stands in for the ingredient database. Grams are the nominal amount times the table's
    // factor, so RED at 10 per unit gives 20 for 2. Calls are logged before the look-up, which
    // means unknown codes appear in the log as well, and those get an empty solution.
    RecipeStoreTest() : store(root, tables, [this](const QByteArray& code, float nominal, float weight, float bath, int16_t pair) {
        calls.push_back({code, nominal, weight, bath, pair});
        const auto it = ingredients.find(code);
        if (it == ingredients.end()) return LineSolution{};
        return LineSolution{nominal * it->first, it->second};
    }) {}

    // Slots count from 1. One beyond the end of the file gives fewer bytes or none, so a
    // comparison with a whole record fails.
    QByteArray slot(const QString& path, int n) const { return bytesOf(path).mid((n - 1) * 872, 872); }
    void putStore(const QString& path, const QList<QByteArray>& records) const { writeBytes(path, fileOf(records)); }
    // A full store with the given slots filled.
    void fullStore(const QString& path, const QHash<int, RecipeRecord>& filled) const {
        QByteArray b;
        b.reserve(kFullSize);
        // Writes all 4608 slots, whatever the file held before, so the store under test has
        // nothing to pad.
        for (int n = 1; n <= 4608; ++n) b += filled.contains(n) ? filled[n].encode() : emptySlot();
        writeBytes(path, b);
    }
    int16_t access(int16_t mode, int16_t recNo, int16_t storeCode, int16_t from = 1, int16_t to = 1) {
        // Starts at 0 because the store sets the value on failure alone; 0 coming back means it
        // was left as it was.
        int16_t err = 0;
        store.accessRecipeStore(mode, recNo, storeCode, from, to, err);
        // The store may hand a number back through this argument, as the count does, and the
        // caller's own value is a copy, so it is kept here.
        lastRecNo = recNo;
        return err;
    }
    QStringList filesUnderRoot() const {
        QStringList all;
        QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) all << it.next();
        // The directory iterator promises no order, and the lists are compared whole.
        all.sort();
        return all;
    }

    struct Call {
        QByteArray code;
        float nominal, weight, bath;
        int16_t pair;
    };
    // The members the store and its bottle choice use stand before the store, so they are
    // constructed first and destroyed last.
    MachineTables tables;
    QHash<QByteArray, std::pair<float, QByteArray>> ingredients;  // grams per nominal unit, kind
    std::vector<Call> calls;
    RecipeStore store;
    int16_t lastRecNo = 0;
};

// ---- the record ----

TEST(RecipeRecordTest, EveryFieldSitsAtItsOffset) {
    // Filled with dots, not blanks, so a field read one byte off shows even where its text is
    // padded.
    QByteArray b(872, '.');
    auto put = [&](int offset, QByteArrayView v) { b.replace(offset, v.size(), v.toByteArray()); };
    put(0, fitField("CODE-A", 30));
    put(30, fitField("MATERIAL", 30));
    // The three line tables follow one another: 15 codes of 20 bytes from 60, then two sets of 15
    // amounts of 10 bytes from 360 and 510. The last code starts at 60 + 280 = 340 and ends where
    // the amounts begin.
    for (int i = 0; i < 15; ++i) {
        put(60 + 20 * i, fitField("ING" + QByteArray::number(i), 20));
        put(360 + 10 * i, fitField("N" + QByteArray::number(i), 10));
        put(510 + 10 * i, fitField("R" + QByteArray::number(i), 10));
    }
    put(660, "2403    12");
    put(670, "res670####");
    put(680, fitField("res680", 30));
    put(710, fitField("res710", 20));
    put(730, fitField("c:\\linetx\\TX555.DAT", 40));
    put(770, "VOLUME....");
    put(780, "LIQUOR....");
    put(790, "FABRIC....");
    put(800, "BATH......");
    put(810, "SOURCEREC.");
    put(820, fitField("TECHNICIAN", 20));
    put(840, "-99999W");
    put(847, "T");
    put(848, "123401234012340");
    put(863, "r");
    put(864, "res864");
    put(870, "\r\n");

    const RecipeRecord r = RecipeRecord::decode(b);
    EXPECT_EQ(r.code, fitField("CODE-A", 30));
    EXPECT_EQ(r.material, fitField("MATERIAL", 30));
    EXPECT_EQ(r.ingredientCodes[14], fitField("ING14", 20));
    EXPECT_EQ(r.nominalAmounts[3], fitField("N3", 10));
    EXPECT_EQ(r.realAmounts[9], fitField("R9", 10));
    EXPECT_EQ(r.historySerial, "2403    12");
    EXPECT_EQ(r.reserved670, "res670####");
    EXPECT_EQ(r.reserved680, fitField("res680", 30));
    EXPECT_EQ(r.reserved710, fitField("res710", 20));
    EXPECT_EQ(r.sourcePath, fitField("c:\\linetx\\TX555.DAT", 40));
    EXPECT_EQ(r.volume, "VOLUME....");
    EXPECT_EQ(r.liquorRatio, "LIQUOR....");
    EXPECT_EQ(r.fabricWeight, "FABRIC....");
    EXPECT_EQ(r.totalBath, "BATH......");
    EXPECT_EQ(r.sourceRecord, "SOURCEREC.");
    EXPECT_EQ(r.technician, fitField("TECHNICIAN", 20));
    EXPECT_EQ(r.water, "-99999W");
    EXPECT_EQ(r.historyTag, "T");
    EXPECT_EQ(r.preferredPairs, "123401234012340");
    EXPECT_EQ(r.reserved863, "r");
    EXPECT_EQ(r.reserved864, "res864");
    EXPECT_EQ(r.endOfRecord, "\r\n");
    // The fields together must cover all 872 bytes; a byte belonging to no field would be lost
    // here.
    EXPECT_EQ(r.encode(), b);
    EXPECT_EQ(r.preferredPair(1), 1);
    EXPECT_EQ(r.preferredPair(5), 0);
}

TEST(RecipeRecordTest, AnyBytesComeBackUnchanged) {
    QByteArray b(872, '\0');
    // The factor 7 is odd, so the pattern runs through all 256 byte values, among them 0 and bytes
    // above 127, well before the record ends.
    for (int i = 0; i < 872; ++i) b[i] = char((i * 7 + 3) & 0xff);
    EXPECT_EQ(RecipeRecord::decode(b).encode(), b);
}

TEST(RecipeRecordTest, ClearFreesTheSlotAndKeepsTheRest) {
    RecipeRecord r = recipe("X1");
    r.sourcePath = fitField("c:\\linetx\\TX000.DAT", 40);
    r.sourceRecord = fitField("17", 10);
    r.reserved680 = fitField("a", 30);
    r.reserved710 = fitField("b", 20);
    // Blanks here show that clearing writes the CR LF itself and does not merely keep it.
    r.endOfRecord = "  ";
    r.clear();
    EXPECT_TRUE(r.isFree());
    EXPECT_EQ(r.material, QByteArray(30, ' '));
    EXPECT_EQ(r.reserved680, QByteArray(30, ' '));
    EXPECT_EQ(r.reserved710, QByteArray(20, ' '));
    EXPECT_EQ(r.sourceRecord, QByteArray(10, ' '));
    EXPECT_EQ(r.ingredientCodes[0], QByteArray(20, ' '));
    EXPECT_EQ(r.nominalAmounts[0], QByteArray(10, ' '));
    EXPECT_EQ(r.realAmounts[0], QByteArray(10, ' '));
    EXPECT_EQ(r.endOfRecord, "\r\n");
    // Volume, technician and source path outlive a clear, so a cleared record need not equal an
    // empty slot byte for byte.
    EXPECT_EQ(r.volume, fitField("200", 10));
    EXPECT_EQ(r.technician, fitField("TECH", 20));
    EXPECT_EQ(r.sourcePath, fitField("c:\\linetx\\TX000.DAT", 40));
}

// ---- creation ----

TEST_F(RecipeStoreTest, MissingStoresAreCreatedFullOfEmptySlots) {
    // One count on the main store creates both files, and the number of slots comes back in the
    // record number argument.
    EXPECT_EQ(access(RecipeStore::kCount, 0, RecipeStore::kMain), 0);
    EXPECT_EQ(lastRecNo, 4608);
    QByteArray full;
    for (int n = 0; n < 4608; ++n) full += emptySlot();
    EXPECT_EQ(bytesOf(kMain).size(), 4018176);
    EXPECT_EQ(bytesOf(kMain), full);
    EXPECT_EQ(bytesOf(kWaiting), full);
}

// Opening the main store pads the waiting store as well, here from 10 records, although the call
// names the main store alone.
TEST_F(RecipeStoreTest, ShortStoresAreExtendedKeepingTheirRecords) {
    QList<QByteArray> main, waiting;
    for (int n = 1; n <= 100; ++n) main << recipe("M" + QByteArray::number(n), n).encode();
    for (int n = 1; n <= 10; ++n) waiting << recipe("W" + QByteArray::number(n), n).encode();
    putStore(kMain, main);
    putStore(kWaiting, waiting);
    // A recipe in the buffer would show up in the new slots if padding wrote the buffer instead of
    // empty slots.
    store.recipeBuffer = recipe("CALLER");

    EXPECT_EQ(access(RecipeStore::kRead, 50, RecipeStore::kMain), 0);
    EXPECT_EQ(store.recipeBuffer, recipe("M50", 50));
    const QByteArray m = bytesOf(kMain), w = bytesOf(kWaiting);
    ASSERT_EQ(m.size(), kFullSize);
    ASSERT_EQ(w.size(), kFullSize);
    EXPECT_EQ(m.left(100 * 872), fileOf(main));
    EXPECT_EQ(w.left(10 * 872), fileOf(waiting));
    EXPECT_EQ(m.mid(100 * 872, 872), emptySlot());
    EXPECT_EQ(w.mid(4607 * 872), emptySlot());
}

TEST_F(RecipeStoreTest, AWriteIntoAMissingStoreStoresTheCallersRecordWithCrLf) {
    RecipeRecord r = recipe("NEW");
    // An ordinary write replaces these two bytes with CR LF; a write-back keeps them.
    r.endOfRecord = "xx";
    store.recipeBuffer = r;
    // The store has to be created first, and creating it must not disturb the record waiting in
    // the buffer.
    EXPECT_EQ(access(RecipeStore::kWrite, 4608, RecipeStore::kMain), 0);
    r.endOfRecord = "\r\n";
    EXPECT_EQ(bytesOf(kMain).size(), kFullSize);
    EXPECT_EQ(slot(kMain, 4608), r.encode());
    EXPECT_EQ(slot(kMain, 4607), emptySlot());
}

TEST_F(RecipeStoreTest, WaitingStoreAccessDoesNotPad) {
    EXPECT_EQ(access(RecipeStore::kCount, -1, RecipeStore::kWaiting), 0);
    // The -1 passed in is replaced by the count, 0 for a waiting store that was not there.
    EXPECT_EQ(lastRecNo, 0);
    store.recipeBuffer = recipe("W");
    // Slot 3 of an empty store makes a file of exactly three records; nothing is added after the
    // one written.
    EXPECT_EQ(access(RecipeStore::kWrite, 3, RecipeStore::kWaiting), 0);
    // The slots skipped over are empty slots, not bare blanks.
    EXPECT_EQ(bytesOf(kWaiting), emptySlot() + emptySlot() + recipe("W").encode());
    EXPECT_EQ(bytesOf(kMain), QByteArray());
}

// ---- read, write, errors ----

TEST_F(RecipeStoreTest, WriteThenReadBothStores) {
    for (int16_t s : {RecipeStore::kMain, RecipeStore::kWaiting}) {
        store.recipeBuffer = recipe("R" + QByteArray::number(s));
        ASSERT_EQ(access(RecipeStore::kWrite, 200, s), 0);
        // Emptied in between, so what the read gives must come from the file.
        store.recipeBuffer = RecipeRecord();
        ASSERT_EQ(access(RecipeStore::kRead, 200, s), 0);
        EXPECT_EQ(store.recipeBuffer, recipe("R" + QByteArray::number(s)));
    }
    EXPECT_EQ(slot(kMain, 200), recipe("R0").encode());
    EXPECT_EQ(slot(kWaiting, 200), recipe("R1").encode());
}

TEST_F(RecipeStoreTest, ErrorValueOnlyOnFailure) {
    // The error value goes in as well as out. A call that succeeds leaves 123 in it, so a caller
    // must set it to 0 first to tell success from failure.
    int16_t err = 123, rec = 5, from = 1, to = 1;
    store.accessRecipeStore(RecipeStore::kRead, rec, RecipeStore::kMain, from, to, err);
    EXPECT_EQ(err, 123);
}

TEST_F(RecipeStoreTest, AFailedReadLeavesABlankBufferAndTheErrorValue) {
    fullStore(kMain, {{1, recipe("ONE")}});
    // Just below and just above the store, and the largest int16_t. The old recipe must not stay
    // in the buffer, where it could be taken for the slot's content.
    for (int16_t rec : {0, -1, 4609, 32767}) {
        store.recipeBuffer = recipe("STALE");
        EXPECT_EQ(access(RecipeStore::kRead, rec, RecipeStore::kMain), -9999) << rec;
        EXPECT_EQ(store.recipeBuffer, RecipeRecord()) << rec;
    }
    EXPECT_EQ(bytesOf(kMain).size(), kFullSize);
}

TEST_F(RecipeStoreTest, AWriteOutsideTheStoreIsRefused) {
    fullStore(kMain, {});
    store.recipeBuffer = recipe("X");
    for (int16_t rec : {0, -3, 4609}) EXPECT_EQ(access(RecipeStore::kWrite, rec, RecipeStore::kMain), -9999) << rec;
    // A write to slot 4609 would have made the file one record longer.
    EXPECT_EQ(bytesOf(kMain).size(), kFullSize);
}

TEST_F(RecipeStoreTest, AStoreThatCannotBeOpenedGivesTheErrorValue) {
    // The folder takes the waiting store's place, yet the calls on the main store fail, because a
    // main store access needs both files.
    ASSERT_TRUE(QDir().mkpath(root.map(kWaiting)));  // a folder where the file should be
    store.recipeBuffer = recipe("STALE");
    EXPECT_EQ(access(RecipeStore::kRead, 1, RecipeStore::kMain), -9999);
    EXPECT_EQ(store.recipeBuffer, RecipeRecord());
    EXPECT_EQ(access(RecipeStore::kCount, 0, RecipeStore::kMain), -9999);
}

TEST_F(RecipeStoreTest, ClearBufferOpensNoFile) {
    store.recipeBuffer = recipe("X");
    store.recipeBuffer.sourcePath = fitField("c:\\linetx\\TX000.DAT", 40);
    // 99 is no store code; clearing the buffer does not look at it, nor at the record number 0.
    EXPECT_EQ(access(RecipeStore::kClearBuffer, 0, 99), 0);
    EXPECT_TRUE(store.recipeBuffer.isFree());
    EXPECT_EQ(store.recipeBuffer.technician, fitField("TECH", 20));
    EXPECT_EQ(store.recipeBuffer.sourcePath, fitField("c:\\linetx\\TX000.DAT", 40));
    EXPECT_TRUE(filesUnderRoot().isEmpty());
}

// ---- rack colours ----

TEST_F(RecipeStoreTest, RackColoursFollowTheFirstRecipeOfEachRack) {
    // Rack 2's only recipe sits in its last tray, last slot; rack 5's in its first.
    fullStore(kMain, {{RecipeStore::recordNumber(2, 7, 24), recipe("LAST")},
                      {RecipeStore::recordNumber(5, 0, 1), recipe("FIRST")}});
    // Slot 4608 is the last slot of rack 23, so the scan has to reach the very end of the store.
    fullStore(kWaiting, {{4608, recipe("END")}});
    ASSERT_EQ(access(RecipeStore::kRackColours, 0, RecipeStore::kMain), 0);
    ASSERT_EQ(access(RecipeStore::kRackColours, 0, RecipeStore::kWaiting), 0);
    for (int rack = 0; rack < 24; ++rack) {
        // The colour arrays count racks from 1, so rack 0 is at index 1. Colour 15 marks a rack
        // with a recipe, 8 an empty one.
        EXPECT_EQ(store.rackColoursMain[rack + 1], rack == 2 || rack == 5 ? 15 : 8) << rack;
        EXPECT_EQ(store.rackColoursWaiting[rack + 1], rack == 23 ? 15 : 8) << rack;
    }
}

TEST_F(RecipeStoreTest, AShortWaitingStoreColoursItsMissingRacksEmpty) {
    // One record is the whole file; the racks beyond its end still have to get the empty colour.
    putStore(kWaiting, {recipe("A").encode()});
    ASSERT_EQ(access(RecipeStore::kRackColours, 0, RecipeStore::kWaiting), 0);
    EXPECT_EQ(store.rackColoursWaiting[1], 15);
    EXPECT_EQ(store.rackColoursWaiting[2], 8);
}

// The browser's tray colours: one reading of the rack; a short store's
// missing slots are free, a store that cannot be opened shows none in use.
TEST_F(RecipeStoreTest, TraysInUseNameTheTraysOfARackThatHoldARecipe) {
    fullStore(kMain, {{RecipeStore::recordNumber(2, 7, 24), recipe("LAST")},
                      {RecipeStore::recordNumber(2, 1, 1), recipe("FIRST")},
                      {RecipeStore::recordNumber(3, 4, 5), recipe("OTHER")}});
    putStore(kWaiting, {recipe("A").encode()});
    const auto main = store.traysInUse(RecipeStore::kMain, 2);
    for (int t = 0; t < 8; ++t) EXPECT_EQ(main[size_t(t)], t == 1 || t == 7) << t;
    const auto waiting = store.traysInUse(RecipeStore::kWaiting, 0);
    for (int t = 0; t < 8; ++t) EXPECT_EQ(waiting[size_t(t)], t == 0) << t;
    // A rack number outside 0 to 23 gives no tray in use rather than an error.
    for (int bad : {-1, 24}) EXPECT_EQ(store.traysInUse(RecipeStore::kMain, bad), (std::array<bool, 8>{})) << bad;
    // A store code for moving is not a store to scan, so it gives an empty answer as well,
    // although rack 2 of the main store has recipes.
    EXPECT_EQ(store.traysInUse(RecipeStore::kMoveFromWaiting, 2), (std::array<bool, 8>{}));
    // The file has to go first, since a folder cannot be made under the name of an existing file.
    ASSERT_TRUE(QFile::remove(root.map(kWaiting)));
    ASSERT_TRUE(QDir().mkpath(root.map(kWaiting)));
    EXPECT_EQ(store.traysInUse(RecipeStore::kWaiting, 0), (std::array<bool, 8>{}));
}

// ---- range operations ----

TEST_F(RecipeStoreTest, MoveFillsOnlyFreeMainSlots) {
    QHash<int, RecipeRecord> main, waiting;
    for (int n = 1; n <= 24; ++n) {
        // Slots 3 and 7 are left free in the main store; the other slots of the range hold a
        // recipe in both stores and must stay as they are.
        if (n != 3 && n != 7) main[n] = recipe("M" + QByteArray::number(n), n);
        waiting[n] = recipe("W" + QByteArray::number(n), n);
    }
    // Slot 25 is free in the main store, so a range running one too far would move this recipe.
    waiting[25] = recipe("W25");  // outside the range
    fullStore(kMain, main);
    fullStore(kWaiting, waiting);
    const QByteArray mainBefore = bytesOf(kMain), waitingBefore = bytesOf(kWaiting);

    // The store code selects the range operation here, with mode and record number both 0.
    EXPECT_EQ(access(0, 0, RecipeStore::kMoveFromWaiting, 1, 24), 0);

    for (int n = 1; n <= 25; ++n) {
        const bool moved = n == 3 || n == 7;
        EXPECT_EQ(slot(kMain, n), moved ? waiting[n].encode() : mainBefore.mid((n - 1) * 872, 872)) << n;
        RecipeRecord w = waiting[n];
        // A moved slot is left as its own record cleared, which still has the volume and
        // technician, not as an empty slot.
        w.clear();
        EXPECT_EQ(slot(kWaiting, n), moved ? w.encode() : waitingBefore.mid((n - 1) * 872, 872)) << n;
    }
}

TEST_F(RecipeStoreTest, ClearRangeWritesTheClearedBufferOverTheRange) {
    for (int16_t code : {RecipeStore::kClearMain, RecipeStore::kClearWaiting}) {
        const QString path = code == RecipeStore::kClearMain ? kMain : kWaiting;
        QHash<int, RecipeRecord> filled;
        // Filled on both sides of 193 to 384, so a range one slot too wide at either end
        // overwrites a recipe.
        for (int n = 190; n <= 390; ++n) filled[n] = recipe("R" + QByteArray::number(n), n);
        fullStore(path, filled);
        const QByteArray before = bytesOf(path);
        // This record is cleared and then written to the whole range, so the slots end up with its
        // volume and technician, not with what remains of their own records. The buffer itself
        // stays cleared afterwards.
        store.recipeBuffer = recipe("BUF");
        EXPECT_EQ(access(0, 0, code, 193, 384), 0);
        RecipeRecord cleared = recipe("BUF");
        cleared.clear();
        EXPECT_EQ(store.recipeBuffer, cleared);
        const QByteArray after = bytesOf(path);
        // 192 records lie before slot 193, and slot 385 starts at 384 * 872.
        EXPECT_EQ(after.left(192 * 872), before.left(192 * 872));
        for (int n = 193; n <= 384; ++n) ASSERT_EQ(after.mid((n - 1) * 872, 872), cleared.encode()) << n;
        EXPECT_EQ(after.mid(384 * 872), before.mid(384 * 872));
    }
}

TEST_F(RecipeStoreTest, BlankingRealAmountsKeepsEverythingElse) {
    RecipeRecord r = recipe("DONE");
    for (int i = 0; i < 15; ++i) {
        r.nominalAmounts[i] = fitField("0002.00000", 10);
        r.realAmounts[i] = fitField("0001.90000", 10);
    }
    // Slots 24 and 49 lie just outside the range, 25 and 48 are its two ends.
    fullStore(kMain, {{24, r}, {25, r}, {48, r}, {49, r}});
    EXPECT_EQ(access(0, 0, RecipeStore::kBlankRealAmounts, 25, 48), 0);
    RecipeRecord blanked = r;
    for (auto& a : blanked.realAmounts) a = QByteArray(10, ' ');
    EXPECT_EQ(slot(kMain, 24), r.encode());
    EXPECT_EQ(slot(kMain, 25), blanked.encode());
    EXPECT_EQ(slot(kMain, 48), blanked.encode());
    EXPECT_EQ(slot(kMain, 49), r.encode());
    // A free slot within the range comes out unchanged, its real amounts being blank already.
    EXPECT_EQ(slot(kMain, 30), emptySlot());
}

// Both ends are brought into 1 to 4608 separately: 5000 to 6000 becomes 4608 to 4608 and clears
// the last slot, and -2 to -1 clears slot 1. A reversed range such as 10 to 5 keeps its ends and
// clears nothing.
TEST_F(RecipeStoreTest, RangesAreClampedToTheStore) {
    struct Case {
        int16_t from, to, clampedFrom, clampedTo;
    } const cases[] = {
        {0, 5, 1, 5}, {-7, 3, 1, 3}, {4600, 9999, 4600, 4608}, {5000, 6000, 4608, 4608}, {10, 5, 10, 5}, {-2, -1, 1, 1},
    };
    for (const Case& c : cases) {
        fullStore(kMain, {});
        const QByteArray before = bytesOf(kMain);
        store.recipeBuffer = recipe("BUF");
        // The ends are variables because the store hands the clamped values back through them.
        int16_t from = c.from, to = c.to, rec = 0, err = 0;
        store.accessRecipeStore(0, rec, RecipeStore::kClearMain, from, to, err);
        EXPECT_EQ(err, 0);
        EXPECT_EQ(from, c.clampedFrom) << c.from << ".." << c.to;
        EXPECT_EQ(to, c.clampedTo) << c.from << ".." << c.to;
        const QByteArray after = bytesOf(kMain);
        // A range that ran past slot 4608 would make the file longer.
        ASSERT_EQ(after.size(), kFullSize) << c.from << ".." << c.to;
        RecipeRecord cleared = recipe("BUF");
        cleared.clear();
        for (int n = 1; n <= 4608; ++n) {
            const bool inRange = n >= c.clampedFrom && n <= c.clampedTo;
            ASSERT_EQ(after.mid((n - 1) * 872, 872), inRange ? cleared.encode() : emptySlot()) << n;
        }
    }
}

// ---- write-back ----

TEST_F(RecipeStoreTest, WriteBackGoesToTheStoreAndSlotTheRecordNames) {
    // The path matches in either letter case, with either slash and without the drive. The record
    // number is rounded, halves going to the even number: 12.4 and 12.5 give slot 12, 13.5 gives
    // 14.
    struct Case {
        const char* path;
        const char* rec;
        const QString* store;
        int slot;
    } const cases[] = {
        {"c:\\linetx\\TX000.DAT", "12", &kMain, 12},
        {"C:\\LINETX\\tx555.dat", "  12.4", &kWaiting, 12},
        {"c:/linetx/TX000.DAT", "12.5", &kMain, 12},
        {"\\linetx\\TX555.DAT", "13.5", &kWaiting, 14},
        {"c:\\linetx\\TX000.DAT", "4608", &kMain, 4608},
    };
    for (const Case& c : cases) {
        fullStore(kMain, {});
        fullStore(kWaiting, {});
        RecipeRecord r = recipe("BACK");
        r.sourcePath = fitField(c.path, 40);
        r.sourceRecord = fitField(c.rec, 10);
        r.endOfRecord = "  ";  // written as it is
        store.recipeBuffer = r;
        EXPECT_EQ(access(RecipeStore::kWriteBack, 0, 0), 0) << c.path << " " << c.rec;
        EXPECT_EQ(slot(*c.store, c.slot), r.encode()) << c.path << " " << c.rec;
        // The case holds the address of one of the two path constants, so comparing addresses is
        // enough to find the other store.
        const QString& other = c.store == &kMain ? kWaiting : kMain;
        // The recipe must appear in one store alone.
        EXPECT_EQ(bytesOf(other).indexOf("BACK"), -1);
    }
}

TEST_F(RecipeStoreTest, WriteBackIsRefusedUnlessItNamesAStoreSlot) {
    // The refused paths include other files, a path with ".." that leads back to the store, and
    // the bare file name. Among the numbers, 0.4 rounds to 0, 4609 is one past the end, and 40000
    // does not fit an int16_t.
    struct Case {
        const char* path;
        const char* rec;
    } const cases[] = {
        {"", "12"},
        {"c:\\linetx\\TX001.DAT", "12"},
        {"c:\\kvrsexe\\qvdat\\QV44.DAT", "1"},
        {"c:\\linetx\\..\\linetx\\TX000.DAT", "12"},
        {"..\\..\\TX000.DAT", "12"},
        {"TX000.DAT", "12"},
        {"c:\\linetx\\TX000.DAT", ""},
        {"c:\\linetx\\TX000.DAT", "0"},
        {"c:\\linetx\\TX000.DAT", "0.4"},
        {"c:\\linetx\\TX000.DAT", "-3"},
        {"c:\\linetx\\TX000.DAT", "4609"},
        {"c:\\linetx\\TX000.DAT", "40000"},
        {"c:\\linetx\\TX000.DAT", "99999999"},
        {"c:\\linetx\\TX000.DAT", "abc"},
    };
    fullStore(kMain, {});
    fullStore(kWaiting, {});
    // Taken once before the loop and compared after it, so a write by any one of the cases shows.
    const QByteArray main = bytesOf(kMain), waiting = bytesOf(kWaiting);
    const QStringList files = filesUnderRoot();
    for (const Case& c : cases) {
        RecipeRecord r = recipe("BACK");
        r.sourcePath = fitField(c.path, 40);
        r.sourceRecord = fitField(c.rec, 10);
        store.recipeBuffer = r;
        EXPECT_EQ(access(RecipeStore::kWriteBack, 0, 0), -9999) << c.path << " " << c.rec;
        // Unlike a failed read, a refused write-back leaves the buffer alone, so the record is not
        // lost.
        EXPECT_EQ(store.recipeBuffer, r);
    }
    EXPECT_EQ(bytesOf(kMain), main);
    EXPECT_EQ(bytesOf(kWaiting), waiting);
    // The list of files must be the same too: a refused path must not create a file of its own.
    EXPECT_EQ(filesUnderRoot(), files);
}

// ---- judging slots ----

class SlotDeviationTest : public RecipeStoreTest {
protected:
    SlotDeviationTest() {
        // Grams for one nominal unit, and the kind that is matched against the dispensed kinds.
        ingredients["RED"] = {10.0f, "D"};
        ingredients["BLUE"] = {20.0f, "D"};
        ingredients["SALT"] = {2.0f, "A"};
    }
    // Sets one ingredient line, i counting from 0; an empty real amount means not dispensed.
    static void line(RecipeRecord& r, int i, const char* code, const char* nominal, const char* real) {
        r.ingredientCodes[i] = fitField(code, 20);
        r.nominalAmounts[i] = fitField(nominal, 10);
        r.realAmounts[i] = fitField(real, 10);
    }
    // Lines: RED 2 -> 1.9 (5 %), SALT 5 -> 4 (20 %), RED 1 not dispensed, a
    // line without amount, BLUE 1 -> 0.9 (10 %), BLUE 1 -> 1.1 (10 %, later),
    // an unknown code dispensed.
    RecipeRecord mixed() {
        RecipeRecord r = recipe("MIX");
        // recipe() fills the first line, so all 15 are blanked before the test lines go in.
        for (int i = 0; i < 15; ++i) line(r, i, "", "", "");
        line(r, 0, "RED", "2", "1.9");
        line(r, 1, "SALT", "5", "4");
        line(r, 2, "RED", "1", "");
        line(r, 3, "RED", "0", "1");
        line(r, 4, "BLUE", "1", "0.9");
        line(r, 5, "BLUE", "1", "1.1");
        line(r, 6, "NONE", "3", "3.3");
        r.fabricWeight = fitField("10", 10);
        r.totalBath = fitField("200", 10);
        r.preferredPairs = fitField("3", 15);
        return r;
    }
};

TEST_F(SlotDeviationTest, TheWorstLineOfTheKindsDispensedIsReported) {
    struct Case {
        const char* kinds;
        float target, dispensed;
    } const cases[] = {
        {"D", 20.0f, 18.0f},    // the first BLUE line; the equal later one does not replace it
        {"AD", 10.0f, 8.0f},    // the salt line
        {"A", 10.0f, 8.0f},
    };
    fullStore(kMain, {{7, mixed()}});
    for (const Case& c : cases) {
        tables.dispensedKinds = c.kinds;
        QByteArray code;
        // Goes in as the store code and comes back as the number of dispensed lines, so it must be
        // set again before each call.
        int16_t storeInDone = RecipeStore::kMain;
        float dispensed = -1, target = -1;
        store.measureSlotDeviation(7, code, storeInDone, dispensed, target);
        EXPECT_EQ(code, "MIX");
        // The five are RED, SALT, both BLUE lines and the unknown code.
        EXPECT_EQ(storeInDone, 5) << c.kinds;  // every dispensed line counts, whatever its kind
        // One more than the dispensed lines: RED 1 has a nominal amount but no real one. The line
        // with nominal 0 is in neither count.
        EXPECT_EQ(store.recipeLineCount, 6) << c.kinds;
        EXPECT_FLOAT_EQ(target, c.target) << c.kinds;
        EXPECT_FLOAT_EQ(dispensed, c.dispensed) << c.kinds;
    }
}

TEST_F(SlotDeviationTest, TheBottleChoiceGetsTheLineAndTheRecordBases) {
    fullStore(kMain, {{7, mixed()}});
    tables.dispensedKinds = "D";
    QByteArray code;
    int16_t storeInDone = RecipeStore::kMain;
    float d = 0, t = 0;
    store.measureSlotDeviation(7, code, storeInDone, d, t);
    // One call for each of the five dispensed lines. SALT is asked for although only "D" is
    // judged, since its kind comes with the answer.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].code, "RED");
    EXPECT_FLOAT_EQ(calls[0].nominal, 2.0f);
    EXPECT_FLOAT_EQ(calls[0].weight, 10.0f);
    EXPECT_FLOAT_EQ(calls[0].bath, 200.0f);
    EXPECT_EQ(calls[0].pair, 3);
    // The second call, for SALT, finds a blank in the preferred pairs and passes 0.
    EXPECT_EQ(calls[1].pair, 0);
}

TEST_F(SlotDeviationTest, WithoutADeviationTheCallersDispensedValueStays) {
    RecipeRecord r = recipe("EXACT");
    for (int i = 0; i < 15; ++i) line(r, i, "", "", "");
    // Exactly on target, so its deviation of 0 does not make it the worst line.
    line(r, 0, "RED", "2", "2");
    line(r, 1, "SALT", "1", "0.5");  // an auxiliary with "D": counted, not judged
    fullStore(kWaiting, {{9, r}});
    tables.dispensedKinds = "D";
    QByteArray code;
    int16_t storeInDone = RecipeStore::kWaiting;
    float dispensed = -5, target = -5;
    store.measureSlotDeviation(9, code, storeInDone, dispensed, target);
    EXPECT_EQ(code, "EXACT");
    EXPECT_EQ(storeInDone, 2);
    // The target is reset even though the dispensed value is not, so a target of 0 tells the
    // caller that the other value means nothing.
    EXPECT_EQ(target, 0.0f);
    EXPECT_EQ(dispensed, -5.0f);
}

TEST_F(SlotDeviationTest, AFreeSlotStopsAtTheCode) {
    fullStore(kMain, {});
    // Left from an earlier slot; a free slot has to set it back to 0.
    store.recipeLineCount = 9;
    QByteArray code = "OLD";
    int16_t storeInDone = RecipeStore::kMain;
    float dispensed = -5, target = -5;
    store.measureSlotDeviation(8, code, storeInDone, dispensed, target);
    EXPECT_EQ(code, "");
    EXPECT_EQ(storeInDone, 0);
    EXPECT_EQ(store.recipeLineCount, 0);
    EXPECT_EQ(target, 0.0f);
    EXPECT_EQ(dispensed, -5.0f);
    // With no code in the slot, no line is looked at and no bottle is chosen.
    EXPECT_TRUE(calls.empty());

    // A record number that is no slot reads nothing.
    storeInDone = RecipeStore::kMain;
    // Cut to 16 bits, 70000 would become 4464, which is a slot number.
    store.measureSlotDeviation(70000, code, storeInDone, dispensed, target);
    EXPECT_EQ(code, "");
}

TEST_F(SlotDeviationTest, OnlyTheMainAndTheWaitingStoreAreJudged) {
    // The store argument comes back as a count of dispensed lines; a caller
    // that passes it on again must not move or clear slots.
    for (int16_t stale : {int16_t(2), int16_t(3), int16_t(4), int16_t(-4), int16_t(5), int16_t(-1)}) {
        // Refilled for each code, with recipes in slots 1 and 7 of both stores, so that clearing
        // either slot would change a file.
        fullStore(kMain, {{1, mixed()}, {7, mixed()}});
        fullStore(kWaiting, {{1, recipe("W1")}, {7, recipe("W7")}});
        const QByteArray main = bytesOf(kMain), waiting = bytesOf(kWaiting);
        tables.dispensedKinds = "AD";
        store.recipeLineCount = 9;
        QByteArray code = "OLD";
        int16_t storeInDone = stale;
        float dispensed = -5, target = -5;
        store.measureSlotDeviation(7, code, storeInDone, dispensed, target);
        // The call answers as for a free slot, although slot 7 of both stores holds a recipe.
        EXPECT_EQ(code, "") << stale;
        EXPECT_EQ(storeInDone, 0) << stale;
        EXPECT_EQ(store.recipeLineCount, 0) << stale;
        EXPECT_EQ(target, 0.0f) << stale;
        EXPECT_EQ(dispensed, -5.0f) << stale;
        EXPECT_EQ(bytesOf(kMain), main) << stale;
        EXPECT_EQ(bytesOf(kWaiting), waiting) << stale;
    }
}

TEST_F(SlotDeviationTest, TheIngredientDatabaseGivesTheGrams) {
    IngredientRecord red;
    red.setName("RED");
    red.setKind("D");
    red.setUnit("%");
    red.setPair(1, 1.0f, 5);
    writeBytes(IngredientDatabase::systemPath(), red.bytes);
    FakeClock clock;
    IngredientDatabase db(root, clock);
    MachineTables t;
    t.dispensedKinds = "D";
    t.minDoseAmount = 3;
    // A second store on the same files, because the fixture's own asks the ingredient table above
    // and not the database. The tables are its own as well, so the kinds are set on t.
    RecipeStore withDatabase(root, t, ingredientLineSolution(db, t));

    RecipeRecord r = recipe("REAL");
    for (int i = 0; i < 15; ++i) line(r, i, "", "", "");
    // The code is in small letters and the database has "RED"; the look-up has to match them all
    // the same.
    line(r, 0, "red", "2", "1.9");  // 2 % on 10 g from a 1 % solution: 20 g
    r.fabricWeight = fitField("10", 10);
    fullStore(kMain, {{1, r}});
    QByteArray code;
    int16_t storeInDone = RecipeStore::kMain;
    float dispensed = 0, target = 0;
    withDatabase.measureSlotDeviation(1, code, storeInDone, dispensed, target);
    EXPECT_EQ(storeInDone, 1);
    EXPECT_FLOAT_EQ(target, 20.0f);
    // The real amount is converted in the same proportion: 1.9 of 2 is 95 %, and 95 % of 20 g is
    // 19 g.
    EXPECT_FLOAT_EQ(dispensed, 19.0f);
}

// The start slot itself is looked at, so a pending slot 5 answers 5 when the search starts there.
// Slots before the start are passed by, and without a pending slot the answer is 23, the same as
// when slot 23 is pending, so a caller has to check that slot.
TEST_F(SlotDeviationTest, NextPendingSlotSkipsFreeAndDispensedSlots) {
    RecipeRecord pending = recipe("P");
    pending.realAmounts[0] = QByteArray(10, ' ');
    RecipeRecord zero = recipe("Z");
    zero.realAmounts[0] = fitField("0", 10);  // 0 counts as not dispensed
    const RecipeRecord dispensed = recipe("D");
    // The search counts slots from 0 and recordNumber() from 1, hence the + 1.
    auto at = [](int index) { return RecipeStore::recordNumber(1, 2, index + 1); };

    struct Case {
        QHash<int, RecipeRecord> tray;  // by 0-based slot index
        int16_t start, end;
    } const cases[] = {
        {{{10, dispensed}, {11, pending}}, 5, 11},
        {{{5, zero}}, 5, 5},
        {{{0, pending}}, 0, 0},
        {{{4, pending}, {10, dispensed}, {23, pending}}, 5, 23},
        {{}, 5, 23},
        {{{22, pending}}, 5, 22},
        {{{23, pending}}, 23, 23},
    };
    // The search takes its tray from these two members, so they must be set before the call.
    store.storeRack = 1;
    store.storeTray = 2;
    for (const Case& c : cases) {
        QHash<int, RecipeRecord> filled;
        for (auto it = c.tray.begin(); it != c.tray.end(); ++it) filled[at(it.key())] = it.value();
        // With an empty tray and a start at 5, a search that ran on past the tray's end would find
        // the pending slot behind it instead of stopping at 23.
        filled[at(0) - 1] = pending;  // the tray before, and the one after, are not looked at
        filled[at(23) + 1] = pending;
        fullStore(kMain, filled);
        int16_t slot = c.start;
        store.findNextPendingSlot(slot);
        EXPECT_EQ(slot, c.end) << "from " << c.start;
    }
}

}  // namespace
}  // namespace qv
