/*
 * Checks how a recipe placed in a cup slot becomes fifteen dosing rows and a water target, and
 * what the main screen then shows of it. The tests write ingredients and recipes to files under a
 * temporary root, let the rig fill the slot and run the loading ticks, and read the result from
 * the shared station state and the fake controls. Time moves when a test advances the fake clock,
 * so lock retries can be stepped exactly. A refresh comes after loading: it draws pending lines,
 * clears empty slots and hands finished ones to the archiving double.
 */
#include "tests/station/JobsRig.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using Array = StationLabelView::Array;

class JobTableTest : public test::JobsRig {
protected:
    JobTableTest() {
        // The fourth field is the solution's strength: 2 % of 10 g fabric is 0.2 g, which takes 20
        // g at 1 %, and 5 g/l in 200 ml is 1 g, which takes 10 g at 10 %. BLUE sits at 150 so that
        // a lower bottle limit can rule it out.
        database({{"RED", "D", "%", 1.0f, 5, "12.50"},      // 2 % on 10 g: 20 g from bottle 5
                  {"SALT", "A", "g/l", 10.0f, 7, "0.80"},  // 5 g/l in 200 ml: 10 g from bottle 7
                  {"BLUE", "D", "%", 1.0f, 150},
                  {"NOPAIR", "D", "%", 0.0f, 0}});
    }
    int row(int slot, int n) const { return StationState::lineRow(slot, n); }
};

// What one row must hold after loading. n counts from 1; kind is 1 for D and 2 for A, unit is 100
// for % and 1000 for g/l. Zeros with an empty code mean the line was left inactive.
struct ExpectedLine {
    int n;
    int16_t bottle;
    float target;
    int16_t kind;
    int16_t unit;
    float price;
    const char* code;
};

// A recipe, the settings it is loaded under and the result. Rows missing from lines are not
// compared, so an empty list tests the water alone.
struct LoadCase {
    const char* name;
    test::Recipe recipe;
    int16_t slot = 1;
    std::vector<ExpectedLine> lines;
    float water;
    int16_t fabricOff = 0;
    int16_t highestBottle = 180;
    std::vector<std::pair<int, int16_t>> station2Map = {};
};

// GCC 12 in an optimised build takes the clean-up of a half-built array of
// these aggregates for a use of uninitialised vectors; the array is plain data.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
TEST_F(JobTableTest, LoadingBuildsTheRowsAndTheWaterTarget) {
    // Water is the bath less the line amounts: 200 - 20 - 10 gives 170, or 160 with 10 g of fabric
    // taken off too. The calculated amount counts here, not the row's target, so BLUE above the
    // limit has target 0 while its 20 g still bring the water down to 180.
    const LoadCase cases[] = {
        {"dye and auxiliary", {"R1", {{"RED", "2"}, {"SALT", "5"}}, "10", "200"}, 1,
         {{1, 5, 20, 1, 100, 12.5f, "RED"}, {2, 7, 10, 2, 1000, 0.8f, "SALT"}}, 170},
        {"fabric off the water", {"R1", {{"RED", "2"}, {"SALT", "5"}}, "10", "200"}, 1,
         {{1, 5, 20, 1, 100, 12.5f, "RED"}}, 160, 1},
        {"no-water mark", {"R1", {{"RED", "2"}}, "10", "200", "-99999"}, 1, {{1, 5, 20, 1, 100, 12.5f, "RED"}}, 0},
        {"bath below the lines: negative water", {"R1", {{"RED", "2"}}, "10", "5"}, 1, {}, -15},
        {"all lines inactive", {"R1", {{"RED", "0"}, {"", "5"}, {"SALT", " "}, {"SALT", "abc"}}, "10", "200"}, 1,
         {{1, 0, 0, 0, 0, 0, ""}, {3, 0, 0, 0, 0, 0, ""}}, 200},
        {"blank fabric weight and bath", {"R1", {{"RED", "2"}, {"SALT", "5"}}, "", "x"}, 1,
         {{1, 5, 0, 1, 100, 12.5f, "RED"}, {2, 7, 0, 2, 1000, 0.8f, "SALT"}}, 0},
        {"unknown code: an empty line but its code", {"R1", {{"GREEN", "2"}, {"RED", "2"}}, "10", "200"}, 1,
         {{1, 0, 0, 0, 0, 0, "GREEN"}, {2, 5, 20, 1, 100, 12.5f, "RED"}}, 180},
        {"no pair: no bottle, nothing to dose", {"R1", {{"NOPAIR", "2"}}, "10", "200"}, 1,
         {{1, 0, 0, 1, 100, 12.5f, "NOPAIR"}}, 200},
        {"above the highest bottle: kept, never dosed, still off the water", {"R1", {{"BLUE", "2"}}, "10", "200"}, 1,
         {{1, 150, 0, 1, 100, 12.5f, "BLUE"}}, 180, 0, 120},
        {"station 2 maps its bottles", {"R1", {{"RED", "2"}, {"SALT", "5"}}, "10", "200"}, 17,
         {{1, 77, 20, 1, 100, 12.5f, "RED"}, {2, 7, 10, 2, 1000, 0.8f, "SALT"}}, 170, 0, 180, {{5, 77}, {7, 0}}},
        {"station 2 map pointing past the rack: never dosed", {"R1", {{"RED", "2"}}, "10", "200"}, 20,
         {{1, 300, 0, 1, 100, 12.5f, "RED"}}, 180, 0, 999, {{5, 300}}},
        {"station 2 map ignores negative entries", {"R1", {{"RED", "2"}}, "10", "200"}, 32,
         {{1, 5, 20, 1, 100, 12.5f, "RED"}}, 180, 0, 180, {{5, -4}}},
        {"station 1 does not map", {"R1", {{"RED", "2"}}, "10", "200"}, 16, {{1, 5, 20, 1, 100, 12.5f, "RED"}}, 180, 0,
         180, {{5, 77}}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        state.fabricOffWater = c.fabricOff;
        state.bottleLimits[1] = c.highestBottle;
        // The cases share one fixture, so without this reset a map entry set by one case would
        // still be there for the next.
        tables.station2BottleMap.fill(0);
        for (auto [b, m] : c.station2Map) tables.station2BottleMap[b] = m;
        put(40, c.recipe);
        load(c.slot, 40);
        EXPECT_EQ(state.slotLoading[c.slot], 0);
        for (const ExpectedLine& l : c.lines) {
            SCOPED_TRACE(l.n);
            const int r = row(c.slot, l.n);
            EXPECT_EQ(state.slotLineBottle[r], l.bottle);
            EXPECT_FLOAT_EQ(state.slotLineTarget[r], l.target);
            EXPECT_EQ(state.slotLineKind[r], l.kind);
            EXPECT_EQ(state.slotLineUnit[r], l.unit);
            EXPECT_FLOAT_EQ(state.slotLineUnitPrice[r], l.price);
            EXPECT_EQ(state.slotLineCode[r], QString::fromLatin1(l.code));
            EXPECT_EQ(state.slotLineDispensed[r], 0);
        }
        EXPECT_FLOAT_EQ(state.slotWaterTarget[c.slot], c.water);
        EXPECT_EQ(state.slotWaterDosed[c.slot], 0);
        queue.empty(c.slot);
        jobs.gggccc(c.slot);
    }
}
#pragma GCC diagnostic pop

// Slot 3 goes from three active lines to one. Rows 2 and 3 get no new line, so their old values
// have to be wiped, and the 4 already recorded against row 1 must not count towards the new
// recipe.
TEST_F(JobTableTest, ReloadingClearsTheLettersOfRowsLeftInactive) {
    put(40, {"R1", {{"RED", "2"}, {"SALT", "5"}, {"RED", "1"}}});
    put(41, {"R2", {{"SALT", "5"}}});
    load(3, 40);
    state.slotLineDispensed[row(3, 1)] = 4;
    load(3, 41);
    EXPECT_EQ(state.slotLineKind[row(3, 1)], 2);
    EXPECT_EQ(state.slotLineDispensed[row(3, 1)], 0);
    for (int n : {2, 3}) {
        EXPECT_EQ(state.slotLineKind[row(3, n)], 0) << n;
        EXPECT_EQ(state.slotLineUnit[row(3, n)], 0) << n;
        EXPECT_EQ(state.slotLineUnitPrice[row(3, n)], 0) << n;
        EXPECT_EQ(state.slotLineCode[row(3, n)], QString()) << n;
    }
}

// Recipe 41 is read first so that the shared buffer holds SALT. If the failed read went unnoticed,
// slot 2 would be filled from that buffer with the wrong recipe.
TEST_F(JobTableTest, AFailedRecipeReadLeavesTheSlotEmptyAndSaysSo) {
    put(40, {"R1", {{"RED", "2"}}});
    put(41, {"OTHER", {{"SALT", "5"}}});
    read(41);  // another recipe in the shared buffer
    const QString path = root.map(QString::fromLatin1(RecipeStore::kMainPath));
    QFile::remove(path);
    // A folder of the same name makes opening the store fail, which is a different condition from
    // the file simply being absent.
    QDir().mkpath(path);
    load(2, 40);
    EXPECT_EQ(state.queueSlotPosition[2], 0);
    EXPECT_EQ(state.queueSlotTime[2], 0);
    for (int n = 1; n <= 15; ++n) {
        EXPECT_EQ(state.slotLineBottle[row(2, n)], 0);
        EXPECT_EQ(state.slotLineCode[row(2, n)], QString());
    }
    EXPECT_EQ(labels(Array::Label5, 1).caption, QStringLiteral("Recipe not read"));
    refresh();
    EXPECT_EQ(labels(Array::Label5, 1).fore, Colour(12));
    EXPECT_TRUE(archive.calls.empty());

    // A record number that names no store slot is refused the same way.
    state.queueSlotPosition[4] = 5000;
    // The position was set directly, without the queue, and no tick follows, so the refusal has to
    // happen inside this call.
    jobs.gggccc(4);
    EXPECT_EQ(state.queueSlotPosition[4], 0);
    EXPECT_EQ(labels(Array::Label5, 3).caption, QStringLiteral("Recipe not read"));
}

// Rows are published together after the last lookup, so a half-loaded slot has no targets and
// cannot pass as finished. Fifteen lines at five lookups a tick need three ticks once the lock is
// gone.
TEST_F(JobTableTest, ALockedDatabaseIsAskedAgainBetweenTicksAndDropsNoLine) {
    std::vector<test::Line> lines;
    for (int n = 0; n < 15; ++n) lines.push_back({n % 2 ? "SALT" : "RED", "2"});
    put(40, {"R15", lines, "10", "2000"});
    lockDatabase();
    // The first lookup fails on the lock. The clock stands still during the rig's 100 ticks, so no
    // second lookup falls due.
    load(5, 40);
    EXPECT_EQ(state.slotLoading[5], 1);
    EXPECT_EQ(state.queueSlotPosition[5], 40);
    refresh();
    EXPECT_EQ(cell(32), QStringLiteral("..."));
    EXPECT_TRUE(archive.calls.empty()) << "a loading slot is not finished";
    for (int n = 1; n <= 15; ++n) EXPECT_EQ(state.slotLineTarget[row(5, n)], 0);

    clock.advance(0.1);
    jobs.advanceLoading();  // too early: no lookup
    clock.advance(0.3);
    jobs.advanceLoading();  // second lookup, still locked
    EXPECT_EQ(state.slotLoading[5], 1);
    clock.advance(0.4);
    unlockDatabase();
    jobs.advanceLoading();  // lines 1..5: a tick makes five lookups at most
    jobs.advanceLoading();  // 6..10
    EXPECT_EQ(state.slotLoading[5], 1);
    EXPECT_EQ(state.slotLineTarget[row(5, 1)], 0) << "no row before the last line";
    jobs.advanceLoading();  // 11..15
    EXPECT_EQ(state.slotLoading[5], 0);
    for (int n = 1; n <= 15; ++n) EXPECT_GT(state.slotLineBottle[row(5, n)], 0) << n;
    EXPECT_FLOAT_EQ(state.slotWaterTarget[5], 2000 - 8 * 20 - 7 * 40);
    EXPECT_NE(cell(32), QStringLiteral("..."));
    EXPECT_EQ(labels(Array::Label2, 0).caption, QStringLiteral("RED"));
    EXPECT_TRUE(archive.calls.empty());
}

TEST_F(JobTableTest, ADatabaseLockedForTenLookupsRefusesTheSlot) {
    put(40, {"R1", {{"RED", "2"}, {"SALT", "5"}}});
    lockDatabase();
    load(6, 40);
    for (int lookup = 2; lookup <= 10; ++lookup) {
        EXPECT_EQ(state.slotLoading[6], 1) << lookup;
        clock.advance(0.2);
        jobs.advanceLoading();  // between two retries: not a lookup
        clock.advance(0.15);
        jobs.advanceLoading();
    }
    EXPECT_EQ(state.slotLoading[6], 0);
    EXPECT_EQ(state.queueSlotPosition[6], 0);
    EXPECT_EQ(state.slotLineBottle[row(6, 1)], 0);
    EXPECT_EQ(labels(Array::Label5, 5).caption, QStringLiteral("Database locked"));
    EXPECT_EQ(labels(Array::Label5, 5).fore, Colour(12));
    EXPECT_TRUE(archive.calls.empty());
}

// One expected cell of the cup grid. Slot s owns eight cells from (s - 1) * 8, so slot 17 begins
// at 128 and slot 32 at 248. Colour 0 means the colour is not compared.
struct Shown {
    int cell;
    const char* caption;
    int colour;
};

TEST_F(JobTableTest, TheRefreshShowsPendingLinesInTheCupGrid) {
    std::vector<test::Line> nine;
    for (int n = 0; n < 9; ++n) nine.push_back({n == 1 ? "SALT" : "RED", "2"});
    put(40, {"R9", nine, "10", "2000"});
    put(41, {"R1", {{"RED", "2"}, {"SALT", "5"}}, "10", "2000"});
    tables.station2BottleMap[5] = 77;
    load(4, 40);
    load(32, 40);
    load(17, 41);
    state.slotLineDispensed[row(4, 3)] = 20;  // done
    labels(Array::Label9, 40).caption = QStringLiteral("old");
    tables.waterGroupSides = "01";
    tables.waterBottleGroups[22] = 3;  // station 2's current group entry
    tables.waterBottleGroups[13] = 183;
    state.channelBottle[2] = 7;
    state.channelBottle[3] = 99;
    refresh();

    const std::vector<Shown> shown = {
        // Slot 4: eight of nine pending lines, none in slot 5's cells.
        {24, "5", 11}, {25, "7", 14}, {26, "5", 11}, {31, "5", 11}, {32, "", 0}, {40, "", 0},
        // Slot 32: its water bottle, then lines up to its eighth cell.
        {248, "183", 15}, {249, "77", 11}, {250, "7", 14}, {255, "77", 11},
        // Slot 17: the water bottle first, then its lines.
        {128, "183", 15}, {129, "77", 11}, {130, "7", 14},
    };
    for (const Shown& s : shown) {
        EXPECT_EQ(cell(s.cell), QString::fromLatin1(s.caption)) << s.cell;
        if (s.colour) {
            EXPECT_EQ(labels(Array::Label9, s.cell).fore, Colour(s.colour)) << s.cell;
        }
    }
    EXPECT_EQ(labels(Array::Text1, 1).fore, Colour(11)) << "bottle 7 on channel 2 is wanted";
    EXPECT_EQ(labels(Array::Text1, 2).fore, Colour(15));
    EXPECT_TRUE(archive.calls.empty());
}

// Slot 20 is archived without being dispensed: its one line is zero and its 1 g of water does not
// hold it back. Slot 21 has a water target of 5 - 20 = -15 g, which must not keep it open either.
TEST_F(JobTableTest, FinishedSlotsAreArchivedAndEmptied) {
    put(40, {"R1", {{"RED", "2"}}, "10", "20.5"});  // 0.5 g of water: not pending
    put(41, {"R2", {{"RED", "0"}}, "10", "1"});      // nothing to do at all
    put(42, {"R3", {{"RED", "2"}}, "10", "5"});      // negative water
    state.labelPrintMode = 2;
    for (int16_t s : {3, 16, 17}) load(s, 40);
    load(20, 41);
    load(21, 42);
    dispenseAll(3);
    dispenseAll(16);
    dispenseAll(17);
    dispenseAll(21);
    archive.answer = {true, 55, "2603"};
    refresh();
    using Call = std::pair<int16_t, int16_t>;
    EXPECT_EQ(archive.calls, (std::vector<Call>{{40, 3}, {40, 16}, {40, 17}, {41, 20}, {42, 21}}));
    for (int s : {3, 16, 17, 20, 21}) {
        EXPECT_EQ(state.queueSlotPosition[s], 0) << s;
        EXPECT_EQ(state.queueSlotTime[s], 0) << s;
    }
    // Slot 3 keeps its serial at index 3, but slots 17 and 20 use 16 and 19, one less than their
    // number. Index 15 must therefore stay 0 although slot 16 was archived too.
    EXPECT_EQ(state.slotSerials[3], 55);
    EXPECT_EQ(state.slotSerialMonth[3], QByteArray("2603"));
    EXPECT_EQ(state.slotSerials[16], 55) << "slot 17";
    EXPECT_EQ(state.slotSerials[19], 55) << "slot 20";
    EXPECT_EQ(state.slotSerials[15], 0) << "slot 16 keeps no serial";

    // A slot that cannot be archived stays and is offered again.
    load(5, 40);
    dispenseAll(5);
    archive.calls.clear();
    archive.answer = {false, 0, {}};
    refresh();
    refresh();
    EXPECT_EQ(archive.calls, (std::vector<Call>{{40, 5}, {40, 5}}));
    EXPECT_EQ(state.queueSlotPosition[5], 40);
    EXPECT_EQ(cell(32), QStringLiteral("!ARC"));
    EXPECT_EQ(labels(Array::Label9, 32).fore, Colour(12));
}

// PRINT2 takes its range by reference and corrects it: 3 to 5 stands in mode 0, while a zero at
// either end or mode 1 widens it to 1 to 32. Slot 7 holds no recipe, so its leftover row data must
// go when the range covers it and stay when it does not.
TEST_F(JobTableTest, TheRangeRuleAndTheClearingOfEmptySlots) {
    struct Case {
        int16_t mode, first, last, wantFirst, wantLast;
        bool slot7Cleared;
    } cases[] = {
        {0, 3, 5, 3, 5, false},
        {0, 0, 5, 1, 32, true},
        {0, 3, 0, 1, 32, true},
        {1, 3, 5, 1, 32, true},
    };
    for (const Case& c : cases) {
        state.queueOrder[0] = c.mode;
        const int r = row(7, 2);
        state.slotLineBottle[r] = 9;
        state.slotLineTarget[r] = 3;
        state.slotLineCode[r] = QStringLiteral("JUNK");
        state.slotLineKind[r] = 1;
        int16_t first = c.first, last = c.last;
        jobs.PRINT2(first, last);
        EXPECT_EQ(first, c.wantFirst);
        EXPECT_EQ(last, c.wantLast);
        EXPECT_EQ(state.slotLineBottle[r] == 0 && state.slotLineTarget[r] == 0 && state.slotLineCode[r].isEmpty() &&
                      state.slotLineKind[r] == 0,
                  c.slot7Cleared)
            << c.mode << " " << c.first << " " << c.last;
        if (c.slot7Cleared) {
            EXPECT_EQ(labels(Array::Label5, 6).fore, Colour(8));
        }
    }
}

TEST_F(JobTableTest, TheLinePanelShowsTheSlotInItsStationsHalf) {
    put(40, {"R1", {{"RED", "2"}, {"SALT", "5"}, {"GREEN", "1"}}, "10", "200"});
    load(18, 40);
    state.slotLineDispensed[row(18, 1)] = 19.98f;  // done within 0.025 g
    state.slotLineDispensed[row(18, 2)] = 3;
    state.slotWaterDosed[18] = 70;
    jobs.print3(18);
    EXPECT_EQ(labels(Array::Label2, 15).caption, QStringLiteral("RED"));
    EXPECT_EQ(labels(Array::Label10, 15).caption, QStringLiteral("20.00"));
    EXPECT_EQ(labels(Array::Label16, 15).caption, QStringLiteral("0.02"));
    EXPECT_EQ(labels(Array::Label16, 15).fore, Colour(15));
    EXPECT_EQ(labels(Array::Label17, 15).caption, QStringLiteral("D"));
    EXPECT_EQ(labels(Array::Label16, 16).caption, QStringLiteral("7.00"));
    EXPECT_EQ(labels(Array::Label16, 16).fore, Colour(14));
    EXPECT_EQ(labels(Array::Label17, 16).caption, QStringLiteral("A"));
    EXPECT_EQ(labels(Array::Label2, 17).caption, QString()) << "no bottle: a blank row";
    EXPECT_EQ(labels(Array::Label10, 17).back, Colour(8));
    EXPECT_EQ(labels(Array::Label18, 21).caption, QStringLiteral("170.00"));
    EXPECT_EQ(labels(Array::Label18, 25).caption, QStringLiteral("100.00"));
    EXPECT_EQ(labels(Array::Label2, 0).caption, QString()) << "station 1's half is not touched";
}

// The grey starts at 105 and falls by 7 a slot: the second slot has 98, the fifteenth 105 - 14 * 7
// = 7.
TEST_F(JobTableTest, GreyShadingPerStation) {
    jobs.PRINT55(2);
    EXPECT_EQ(labels(Array::Label9, 128).back, rgb(105, 105, 105));
    EXPECT_EQ(labels(Array::Label9, 128 + 14 * 8 + 7).back, rgb(7, 7, 7));
    // Asked with count, because calling labels would create the cell and make it look written.
    EXPECT_FALSE(labels.cells.count({Array::Label9, 0}));
    EXPECT_FALSE(labels.cells.count({Array::Label9, 128 + 15 * 8})) << "the 16th slot is not shaded";
    jobs.PRINT55(0);
    EXPECT_EQ(labels(Array::Label9, 8).back, rgb(98, 98, 98));
}

}  // namespace
}  // namespace qv
