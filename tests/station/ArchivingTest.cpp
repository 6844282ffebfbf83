/*
 * Archives a filled fixture slot and reads back what reached the disk: the month's history file,
 * its two side files, the two line files and the recipe's main and source records. The usual path
 * is prepare(), which lays down the recipe and the slot, then archive(), then decoding with
 * recordOf() or recipeIn(). Whatever a case varies has to be in place before archive() runs. The
 * price, code and refused write-back tables build a new folder and bench per row, so each row
 * starts again at serial 1; the slot serial table keeps one bench because it checks the running
 * count.
 */
#include "store/HistorySideRecords.h"
#include "store/LineRecord.h"
#include "store/MonthHistory.h"
#include "tests/station/ArchiveFixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qv {
namespace {

using test::ArchiveBench;
using test::fixtureRecipe;
using test::kFixtureRecord;
using test::kFixtureSlot;

// The names carry the month key: an archiving on 2026-03-14 has the key "2603", hence A2603,
// b2603, c2603 and QV2603. QVLINE.dat has no month in its name.
const QString kHistory = QStringLiteral("c:\\QV07EXE\\DATM\\A2603.dat");
const QString kNominalSide = QStringLiteral("c:\\LINETX2\\b2603.dat");
const QString kWeighSide = QStringLiteral("c:\\LINETX2\\c2603.dat");
const QString kMonthly = QStringLiteral("C:\\LINE5\\QV2603.dat");
const QString kCumulative = QStringLiteral("C:\\LINE5\\QVLINE.dat");

// gtest builds a new fixture object for each test, so the tests share neither files nor serials.
class ArchivingTest : public ::testing::Test {
protected:
    ArchivingTest() : bench(dir.path()) {}

    // n counts from 1 like the serials: record n starts at byte (n - 1) x LineRecord::kLength, so
    // the month's second archiving is read with n = 2.
    LineRecord recordOf(const QString& path, int n = 1) const {
        return LineRecord::decode(bench.bytesOf(path).mid((n - 1) * LineRecord::kLength, LineRecord::kLength));
    }
    // The division rounds down, so a partial record at the end is not counted.
    int64_t countOf(const QString& path, int length = LineRecord::kLength) const {
        return bench.bytesOf(path).size() / length;
    }

    // Has to stay declared before bench: members are built in this order and bench takes
    // dir.path() in the constructor. On destruction the order reverses, so the bench goes before
    // its folder is removed.
    QTemporaryDir dir;
    ArchiveBench bench;
};

TEST_F(ArchivingTest, TheRecordsAreBuiltFromTheSlotsRowsAndTheRecipe) {
    // A tag of 0 would leave the recipe's code unchanged in the history.
    bench.state.historyCodeTag = 9;
    bench.prepare();
    const ArchiveOutcome out = bench.archive();
    ASSERT_TRUE(out.archived);
    EXPECT_EQ(out.serial, 1);
    EXPECT_EQ(out.monthKey, QByteArray("2603"));

    const LineRecord h = recordOf(kHistory);
    const WeighResultsRecord w = WeighResultsRecord::decode(bench.bytesOf(kWeighSide));
    const NominalAmountsRecord nom = NominalAmountsRecord::decode(bench.bytesOf(kNominalSide));
    // Both copies of the recipe are read because they differ afterwards: the main store gets the
    // new serial, while the source gets the real amounts and the water but not that serial.
    const RecipeRecord main = bench.recipeIn(RecipeStore::kMain);
    const RecipeRecord source = bench.recipeIn(RecipeStore::kWaiting);
    struct Field {
        const char* what;
        QByteArray got, expected;
    } fields[] = {
        {"code, tagged at the first pair of spaces", h.code, fitField("NAVY 12-TLOT7", 30)},
        {"material", h.material, fitField("COTTON KNIT", 30)},
        {"ingredient 1", h.ingredientCodes[0], fitField("DYE RED", 20)},
        {"ingredient 4 as stored", h.ingredientCodes[3], QByteArray(20, ' ')},
        {"amount 1", h.amounts[0], "0001.48500"},
        {"amount 2", h.amounts[1], "0000.25000"},
        {"amount 3", h.amounts[2], "0020.20000"},
        {"amount 4 inactive, as stored", h.amounts[3], "0001.00000"},
        {"amount 5 inactive, as stored", h.amounts[4], QByteArray(10, ' ')},
        {"amount 6 target 0", h.amounts[5], "0000.00000"},
        {"amount 7 closed with the mark", h.amounts[6], "0000.00000"},
        {"units", h.units, "%%gggg%gggggggg"},
        {"kinds", h.kinds, "DDAAAADAAAAAAAA"},
        {"liquor ratio", h.liquorRatio, "010"},
        {"fabric weight", h.fabricWeight, "10.00"},
        {"total bath", h.totalBath, "0100.00"},
        {"technician", h.technician, fitField("ANNA", 20)},
        {"stamp", h.year + h.month + h.day + h.hour + h.minute, "202603140900"},
        {"price", h.price, fitField("0.98", 6)},
        {"price copy blank in the history", h.priceCopy, QByteArray(15, ' ')},
        {"recipe real amount 1", main.realAmounts[0], "0001.48500"},
        {"recipe real amount 4 kept", main.realAmounts[3], "0001.00000"},
        {"recipe real amount 7", main.realAmounts[6], "0000.00000"},
        {"recipe water", main.water, "0080.35"},
        {"main store serial", main.historySerial, fitField("26031", 10)},
        {"source keeps its earlier serial", source.historySerial, fitField("26021", 10)},
        {"source gets the real amounts", source.realAmounts[2], "0020.20000"},
        {"source gets the water", source.water, "0080.35"},
    };
    // EXPECT, not ASSERT, so that one run names all the fields that differ.
    for (const Field& f : fields) EXPECT_EQ(f.got, f.expected) << f.what;

    // Fifteen cells; the ones not listed are zero-initialised, which is the value expected for
    // them.
    const std::array<int16_t, 15> bottles{12, 14, 150, 0, 0, 200, 20};
    EXPECT_EQ(h.bottles, bottles);
    const std::array<float, 15> targets{200, 50, 1000, 0, 0, 0, 160};
    const std::array<float, 15> dispensed{198, 50, 1010, 0, 0, 0, 0};
    for (int i = 0; i < 15; ++i) {
        EXPECT_FLOAT_EQ(w.targetGramsX100[i], targets[i]) << "line " << i + 1;
        EXPECT_FLOAT_EQ(w.dispensedGramsX100[i], dispensed[i]) << "line " << i + 1;
    }
    const std::array<float, 15> nominals{1.5f, 0.25f, 20, 3, 0, 2, 0.8f};
    EXPECT_EQ(nom.amounts, nominals);

    // The slot is emptied, the line files carry the same record with the price copy.
    const int r1 = StationState::lineRow(kFixtureSlot, 1);
    EXPECT_EQ(bench.state.slotLineBottle[r1], 0);
    EXPECT_EQ(bench.state.slotLineTarget[r1], 0);
    EXPECT_TRUE(bench.state.slotLineCode[r1].isEmpty());
    EXPECT_EQ(bench.state.slotWaterDosed[kFixtureSlot], 0);
    EXPECT_EQ(bench.state.slotWaterTarget[kFixtureSlot], 0);
    EXPECT_EQ(bench.state.queueSlotPosition[kFixtureSlot], 0);
    // The line record is no plain copy of the history record, since the history leaves priceCopy
    // blank. So the amounts are compared field by field, and whole records only between the two
    // line files.
    const LineRecord line = recordOf(kMonthly);
    EXPECT_EQ(line.amounts, h.amounts);
    EXPECT_EQ(line.priceCopy, fitField("0.98", 6) + QByteArray(9, ' '));
    EXPECT_EQ(recordOf(kCumulative), line);
    EXPECT_EQ(countOf(kCumulative), 1);
    EXPECT_FALSE(bench.archiving->journal().exists());
    EXPECT_EQ(bench.view.writeBackFailed, 0);
}

// With the flag at 0 the history still gets the real amounts, but the line files get the recipe's
// nominal text as typed and padded ("1.5", not "0001.50000"). Two archivings show that record 2 of
// the history and record 2 of the line files belong together.
TEST_F(ArchivingTest, WithNominalAmountsChosenTheLineFilesCarryThemUnderTheSameNumber) {
    bench.tables.realRecipeFlag = 0;
    bench.prepare();
    bench.archiveTimes(2);
    const LineRecord h = recordOf(kHistory, 2), line = recordOf(kMonthly, 2);
    EXPECT_EQ(h.amounts[0], QByteArray("0001.48500"));
    EXPECT_EQ(line.amounts[0], fitField("1.5", 10));
    EXPECT_EQ(line.amounts[2], fitField("20", 10));
    EXPECT_EQ(line.amounts[3], fitField("3", 10));
    EXPECT_EQ(line.code, h.code);
    EXPECT_EQ(recordOf(kCumulative, 2), line);
    // The serial text is month key plus number: "2603" and 2 give 26032. The source stays one
    // behind, with the 26031 the main store had before this archiving.
    EXPECT_EQ(bench.recipeIn(RecipeStore::kMain).historySerial, fitField("26032", 10));
    EXPECT_EQ(bench.recipeIn(RecipeStore::kWaiting).historySerial, fitField("26031", 10));
}

// The price has six characters, and its decimals shrink as it grows: under 100 trailing zeros are
// dropped (99.5), from 100 one decimal is kept even when zero (100.0), from 1000 there is none. A
// price of 0 is written as blanks.
TEST_F(ArchivingTest, ThePriceTakesThePatternOfItsSize) {
    struct Case {
        float unitPrice;
        const char* expected;
    } cases[] = {
        {122.5f, "12.25 "}, {995.0f, "99.5  "}, {1000.0f, "100.0 "}, {9999.0f, "999.9 "},
        {10000.0f, "1000  "}, {0.0f, "      "},
    };
    for (const Case& c : cases) {
        QTemporaryDir d;
        ArchiveBench b(d.path());
        RecipeRecord r = fixtureRecipe();
        for (int i = 1; i < 15; ++i) r.ingredientCodes[i] = r.nominalAmounts[i] = r.realAmounts[i] = "";
        r.nominalAmounts[0] = "10";
        b.prepare(r);
        // 10 % at 100 per unit: price = 10 / 100 x unit price.
        b.state.slotLineUnitPrice[StationState::lineRow(kFixtureSlot, 1)] = c.unitPrice;
        ASSERT_TRUE(b.archive().archived);
        const LineRecord h =
            LineRecord::decode(b.bytesOf(kHistory).first(LineRecord::kLength));
        EXPECT_EQ(h.price, QByteArray(c.expected)) << c.unitPrice;
    }
}

// The tag "-T" overwrites the first two adjacent blanks of the code padded to 30 characters, so
// nothing shifts or grows. 28 letters leave two padding blanks and take the tag at the end, while
// 29 leave one and stay untagged. In "A B C" the single blanks are passed over and the padding
// takes it.
TEST_F(ArchivingTest, TheHistoryCodeIsTaggedOnlyWhereAPairOfSpacesStands) {
    struct Case {
        QByteArray code;
        int16_t tag;
        QByteArray expected;
    } cases[] = {
        {"AB  CD", 9, "AB-TCD"},
        {"AB  CD", 0, "AB  CD"},
        {QByteArray(28, 'X'), 9, QByteArray(28, 'X') + "-T"},
        {QByteArray(29, 'X'), 9, QByteArray(29, 'X')},
        {QByteArray(30, 'X'), 9, QByteArray(30, 'X')},
        {"ABCDE  " + QByteArray(22, 'X'), 9, "ABCDE-T" + QByteArray(22, 'X')},
        {"ABCDE  " + QByteArray(23, 'X'), 9, "ABCDE-T" + QByteArray(23, 'X')},
        {"A B C", 9, "A B C-T"},
    };
    for (const Case& c : cases) {
        QTemporaryDir d;
        ArchiveBench b(d.path());
        b.state.historyCodeTag = c.tag;
        b.prepare(fixtureRecipe(c.code));
        ASSERT_TRUE(b.archive().archived);
        EXPECT_EQ(LineRecord::decode(b.bytesOf(kHistory)).code, fitField(c.expected, 30)) << c.code.constData();
        // The recipe keeps its code.
        EXPECT_EQ(b.recipeIn(RecipeStore::kMain).code, fitField(c.code, 30));
    }
}

// A recipe that cannot be read must stop the archiving before it leaves a trace: no history
// record, no journal and no serial used, with the slot's rows and queue cell intact for another
// try.
TEST_F(ArchivingTest, AFailedRecipeReadArchivesNothingAndKeepsTheSlotForTheNextRefresh) {
    bench.prepare();
    const QString mainStore = bench.root.map(QString::fromLatin1(RecipeStore::kMainPath));
    const QString aside = mainStore + QStringLiteral(".aside");
    // The file has to move away first, as mkdir fails on a name already taken. A directory of that
    // name then makes opening the store fail.
    ASSERT_TRUE(QFile::rename(mainStore, aside));
    ASSERT_TRUE(QDir().mkdir(mainStore));  // the store cannot be opened

    const ArchiveOutcome out = bench.archive();
    EXPECT_FALSE(out.archived);
    EXPECT_EQ(bench.state.slotNotArchived[kFixtureSlot], 1);
    EXPECT_EQ(bench.state.queueSlotPosition[kFixtureSlot], kFixtureRecord);
    EXPECT_EQ(bench.state.slotLineTarget[StationState::lineRow(kFixtureSlot, 1)], 2.0f);
    EXPECT_TRUE(bench.bytesOf(kHistory).isEmpty());
    EXPECT_FALSE(bench.archiving->journal().exists());

    // rmdir removes only an empty directory, so this also shows that nothing was written into it.
    ASSERT_TRUE(QDir().rmdir(mainStore));
    ASSERT_TRUE(QFile::rename(aside, mainStore));
    const ArchiveOutcome again = bench.archive();
    EXPECT_TRUE(again.archived);
    // Still 1: the failed attempt did not use up a number.
    EXPECT_EQ(again.serial, 1);
    EXPECT_EQ(bench.state.slotNotArchived[kFixtureSlot], 0);
    EXPECT_EQ(bench.recipeIn(RecipeStore::kMain).realAmounts[0], QByteArray("0001.48500"));
}

// The write-back to the source is the one step that may fail without undoing the archiving. In all
// four rows the history serial and main store advance and the source record stays as prepared; the
// rows differ in whether the operator is told. A negative record or an empty path means there is
// no source, which is no failure.
TEST_F(ArchivingTest, AWriteBackToNoStoreSlotIsRefusedAndShownWhileTheRestGoesOn) {
    struct Case {
        const char* path;
        const char* record;
        int shown;
    } cases[] = {
        {"c:\\windows\\win.ini", "25", 1},
        {"c:\\linetx\\TX555.DAT", "5000", 1},
        {"c:\\linetx\\TX555.DAT", "-3", 0},  // no source record: nothing to write back
        {"", "25", 0},
    };
    for (const Case& c : cases) {
        QTemporaryDir d;
        ArchiveBench b(d.path());
        RecipeRecord r = fixtureRecipe();
        r.sourcePath = c.path;
        r.sourceRecord = c.record;
        b.prepare(r);
        const ArchiveOutcome out = b.archive();
        EXPECT_TRUE(out.archived) << c.path << " " << c.record;
        EXPECT_EQ(out.serial, 1);
        EXPECT_EQ(b.view.writeBackFailed, c.shown) << c.path << " " << c.record;
        EXPECT_EQ(b.recipeIn(RecipeStore::kMain).historySerial, fitField("26031", 10));
        EXPECT_EQ(b.recipeIn(RecipeStore::kWaiting).historySerial, fitField("26021", 10));
        EXPECT_EQ(b.recipeIn(RecipeStore::kWaiting).realAmounts[0], QByteArray(10, ' '));
        EXPECT_EQ(b.bytesOf(kMonthly).size(), LineRecord::kLength);
        EXPECT_FALSE(b.archiving->journal().exists());
    }
}

// The source record may have been reused since the recipe was taken from it. Its number is still
// valid here, but it holds the code OTHER, so writing the amounts back would spoil a different
// recipe.
TEST_F(ArchivingTest, AWriteBackOverAnotherRecipeIsRefused) {
    bench.prepare();
    RecipeRecord other = fixtureRecipe("OTHER");
    int16_t rec = kFixtureRecord, err = 0;
    bench.store.recipeBuffer = other;
    // The store writes what lies in recipeBuffer, so the buffer is filled first.
    bench.store.accessRecipeStore(RecipeStore::kWrite, rec, RecipeStore::kWaiting, err);
    ASSERT_TRUE(bench.archive().archived);
    EXPECT_EQ(bench.view.writeBackFailed, 1);
    EXPECT_EQ(bench.recipeIn(RecipeStore::kWaiting).trimmedCode(), QByteArray("OTHER"));
    EXPECT_EQ(bench.recipeIn(RecipeStore::kWaiting).realAmounts[0], QByteArray(10, ' '));
}

TEST_F(ArchivingTest, ASlotIsArchivedOnceEvenWhenAskedAgainDuringOrAfterItsArchiving) {
    RecipeRecord r = fixtureRecipe();
    r.sourcePath = "c:\\windows\\win.ini";  // the view is told something while archiving runs
    bench.prepare(r);
    ArchiveOutcome inner;
    // Runs inside the outer archive(), at the moment the view is told of the refused write-back,
    // and so asks for the same slot while its archiving is unfinished.
    bench.view.whileShown = [&] { inner = bench.archive(); };
    const ArchiveOutcome out = bench.archive();
    EXPECT_TRUE(out.archived);
    EXPECT_FALSE(inner.archived);
    EXPECT_FALSE(bench.archive().archived);  // its queue cells are empty now
    EXPECT_EQ(countOf(kHistory), 1);
    EXPECT_EQ(countOf(kCumulative), 1);
}

// Slot 3 uses cell 3, slot 16 has no cell, and the slots tested above it move down by one: 17 to
// cell 16, 31 to cell 30. Slot 32 gets none. The number advances even for a slot without a cell,
// so it runs from 1 to 5 over the rows.
TEST_F(ArchivingTest, EachSerialIsKeptWithItsMonthInAutomaticLabelMode) {
    bench.state.labelPrintMode = 2;
    bench.prepare();
    struct Case {
        int16_t slot;
        int cell;
    } cases[] = {{3, 3}, {16, -1}, {17, 16}, {31, 30}, {32, -1}};
    int32_t serial = 0;
    for (const Case& c : cases) {
        // Cleared per row, since the check expects all cells but one to be empty.
        bench.state.slotSerials.fill(0);
        bench.state.slotSerialMonth.fill(QByteArray());
        test::fillFixtureSlot(bench.state, c.slot);
        const ArchiveOutcome out = bench.archive(c.slot);
        ASSERT_TRUE(out.archived);
        EXPECT_EQ(out.serial, ++serial);
        for (int k = 0; k <= 30; ++k) {
            EXPECT_EQ(bench.state.slotSerials[k], k == c.cell ? serial : 0) << "slot " << c.slot << " cell " << k;
            EXPECT_EQ(bench.state.slotSerialMonth[k], QByteArray(k == c.cell ? "2603" : ""));
        }
    }
    // In mode 0 the archiving still happens, but its serial is not kept for the slot.
    bench.state.labelPrintMode = 0;
    bench.state.slotSerials.fill(0);
    bench.archiveTimes(1);
    EXPECT_EQ(bench.state.slotSerials[kFixtureSlot], 0);
}

}  // namespace
}  // namespace qv
