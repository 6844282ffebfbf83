/*
 * Checks helpers that work on machine positions and water bottle groups, partly in the in-memory
 * `MachineTables` and partly in numbered text records of the settings files. A test sets up tables
 * or records, calls one helper, and looks at its output argument or reads the records back.
 * Records come back padded with spaces to 20 characters, so an unset one equals 20 spaces. Several
 * helpers read the bottle count from the settings, so it has to be written before they are called.
 */
#include "platform/Clock.h"
#include "platform/Values.h"
#include "store/IngredientDatabase.h"
#include "store/MachineTables.h"
#include "store/PositionHelpers.h"
#include "store/SettingsDatabase.h"
#include "store/SettingsRecordMap.h"
#include "tests/support/TempRoot.h"

namespace qv {
namespace {

using namespace settings;

class PositionHelpers : public test::TempRoot {
protected:
    void setBottles(int n) { db.writeText(kGeneralFile, general::kBottleCount, QByteArray::number(n)); }
    QByteArray rec66(int r) { return db.readText(kPositionFile, int16_t(r)); }
    // Stores the number without padding; `positionRecord` turns position and field into the record
    // number.
    void set66(int p, int f, int v) { db.writeText(kPositionFile, positionRecord(p, f), QByteArray::number(v)); }
    MachineTables t;
    SettingsDatabase db{root};
};

TEST_F(PositionHelpers, SideSignTable) {
    // A negative height at either position makes the sign -1, while zero counts as positive.
    // `posB` 0 means no second position. Side 1 looks in `positionZ1`; sides 2 and 3 look in
    // `positionZ2`.
    struct Case {
        int side, zA, posB, zB, sign;
    } cases[] = {{1, -5, 0, 0, -1}, {1, 0, 0, 0, 1}, {1, 10, 2, -1, -1}, {1, 10, 2, 3, 1}, {2, 7, 0, 0, 1}, {3, -1, 0, 0, -1}};
    for (auto c : cases) {
        MachineTables m;
        auto& z = c.side == 1 ? m.positionZ1 : m.positionZ2;
        z[1] = int16_t(c.zA);
        if (c.posB > 0) z[c.posB] = int16_t(c.zB);
        int16_t sign = 0;
        positionSideSign(m, int16_t(c.side), 1, int16_t(c.posB), sign);
        EXPECT_EQ(sign, c.sign) << "side " << c.side << " zA " << c.zA << " zB " << c.zB;
        // With this option string the result is 1 even for the negative heights that gave -1 just
        // before. The tables are new for each case, so the string does not carry over.
        m.optionString = "1111111111";
        positionSideSign(m, int16_t(c.side), 1, int16_t(c.posB), sign);
        EXPECT_EQ(sign, 1);
    }
    int16_t sign = 0;
    positionSideSign(t, 1, 250, 0, sign);  // no such position
    EXPECT_EQ(sign, -1);
}

TEST_F(PositionHelpers, MidpointsFromTheAnchorPositions) {
    // With 180 bottles, X is the middle of positions 178 and 179, and Y the middle of 178 and 168.
    // The odd sums are chosen to show the rounding of halves.
    setBottles(180);
    set66(178, kPosX, 1001);
    set66(179, kPosX, 1002);
    set66(178, kPosY, 3000);
    set66(168, kPosY, 3101);
    int32_t x = 0, y = 0;
    derivePositionMidpoints(db, x, y);
    EXPECT_EQ(x, 1002);  // 1001.5 to even
    EXPECT_EQ(y, 3050);  // 3050.5 to even

    // With 40 bottles the positions are 93, 94 and 83, so they cannot be worked out as the count
    // minus two. Here 1000.5 goes down to 1000, where rounding halves up would give 1001.
    setBottles(40);
    set66(93, kPosX, 1000);
    set66(94, kPosX, 1001);
    set66(93, kPosY, 500);
    set66(83, kPosY, 600);
    derivePositionMidpoints(db, x, y);
    EXPECT_EQ(x, 1000);
    EXPECT_EQ(y, 550);

    // The anchor is the highest bottle number up to the 190 positions of the table.
    for (int n : {190, 250}) {
        setBottles(n);
        set66(188, kPosX, 2000);
        set66(189, kPosX, 2010);
        set66(188, kPosY, 4000);
        set66(178, kPosY, 4100);
        derivePositionMidpoints(db, x, y);
        EXPECT_EQ(x, 2005) << n;
        EXPECT_EQ(y, 4050) << n;
    }

    // Both outputs still hold 2005 and 4050 from the loop, so this shows that the fixed fallback
    // values are really assigned.
    setBottles(30);  // no anchor
    derivePositionMidpoints(db, x, y);
    EXPECT_EQ(x, 800);
    EXPECT_EQ(y, 2000);
}

TEST_F(PositionHelpers, DefaultsMarkRowEndsForEachBottleCount) {
    struct Case {
        int bottles, groups;
    } cases[] = {{180, 18}, {190, 19}, {999, 19}, {40, 4}, {15, 2}, {25, 2}};
    for (auto c : cases) {
        int16_t any = 0;
        db.accessSettingsFile(3, any, kPositionFile);  // fresh table
        setBottles(c.bottles);
        set66(2, kPosZ1, 250);  // a taught height stays
        initPositionDefaults(t, db);
        for (int p = 1; p <= 190; ++p) {
            const QByteArray z1 = rec66(positionRecord(p, kPosZ1)), z2 = rec66(positionRecord(p, kPosZ2));
            // A row end is marked even beyond the bottle count: 15 bottles give 2 groups, so
            // position 20 gets the negative height while 16 to 19 stay blank. With 25 bottles, 21
            // to 25 get the plain default but no third row is marked.
            const bool lastOfTen = p % 10 == 0 && p / 10 <= c.groups;
            const bool firstOfTen = p % 10 == 1 && p / 10 < c.groups;
            QByteArray wantZ1 = p == 2 ? "250" : lastOfTen ? "-000005" : p <= c.bottles ? "000001" : "";
            EXPECT_EQ(z1, fitField(wantZ1, 20)) << c.bottles << " bottles, position " << p;
            EXPECT_EQ(z2, fitField(firstOfTen ? "-000005" : "", 20)) << c.bottles << " bottles, position " << p;
        }
    }
}

TEST_F(PositionHelpers, DefaultsDoNothingOnTheAlternativeBuildAndKeepGantryRecords) {
    t.optionString = "1111111111";
    setBottles(180);
    initPositionDefaults(t, db);
    EXPECT_EQ(rec66(3), QByteArray(20, ' '));
    // A bottle count past 190 is limited to the table: the records after position 190 stay.
    t.optionString = "0111111110";
    db.writeText(kPositionFile, kGantryTravelHeight, "1234");
    setBottles(999);
    initPositionDefaults(t, db);
    EXPECT_EQ(rec66(kGantryTravelHeight), fitField("1234", 20));
    EXPECT_EQ(rec66(positionRecord(190, kPosZ1)), fitField("-000005", 20));
    // Each position has six records, so this covers the whole of position 191, the first one past
    // the table.
    for (int f = 1; f <= 6; ++f) EXPECT_EQ(rec66(positionRecord(191, f)), QByteArray(20, ' ')) << f;
}

TEST_F(PositionHelpers, StationTwoLinksToIngredientBottlesAreBlanked) {
    // These record numbers are six apart because they are the same field of successive positions.
    db.writeText(kPositionFile, 5, "12");      // position 1: ingredient bottle
    db.writeText(kPositionFile, 11, "1234");   // position 2: not a bottle number
    db.writeText(kPositionFile, 17, "13");     // position 3: free bottle
    db.writeText(kPositionFile, 23, "0");      // position 4: none
    db.writeText(kPositionFile, 29, "185");    // position 5: an ingredient bottle past the rack
    db.writeText(kPositionFile, 35, "186");    // position 6: a free number past the rack
    std::vector<int> asked;
    clearAssignedPositionBottles(db, [&](int16_t b) {
        asked.push_back(b);
        return b == 12 || b == 185;
    });
    EXPECT_EQ(rec66(5), QByteArray(20, ' '));
    EXPECT_EQ(rec66(11), QByteArray(20, ' '));
    EXPECT_EQ(rec66(17), fitField("13", 20));
    EXPECT_EQ(rec66(23), fitField("0", 20));
    EXPECT_EQ(rec66(29), QByteArray(20, ' '));
    EXPECT_EQ(rec66(35), fitField("186", 20));
    // Neither 1234 nor 0 reaches the callback: the first is blanked without asking and the second
    // is kept. The others are asked about once each, in order of position.
    EXPECT_EQ(asked, (std::vector<int>{12, 13, 185, 186}));
}

TEST_F(PositionHelpers, AStationTwoLinkThatTheDatabaseListsIsBlanked) {
    FakeClock clock;
    IngredientDatabase ingredients(root, clock);
    IngredientRecord dye;
    dye.setName("DYE");
    dye.setPair(2, 1.5f, 185);
    // The file is written after `ingredients` was constructed, so the lookup has to see content
    // that arrives later. Only bottle 185 is listed, which is why the link to 184 stays.
    writeBytes(IngredientDatabase::systemPath(), dye.bytes);
    db.writeText(kPositionFile, positionRecord(7, kPosStation2Bottle), "185");
    db.writeText(kPositionFile, positionRecord(8, kPosStation2Bottle), "184");
    clearAssignedPositionBottles(db, ingredients);
    EXPECT_EQ(rec66(positionRecord(7, kPosStation2Bottle)), QByteArray(20, ' '));
    EXPECT_EQ(rec66(positionRecord(8, kPosStation2Bottle)), fitField("184", 20));
}

TEST_F(PositionHelpers, WaterGroupMembership) {
    // The ten entries of group 1 are at 1 to 10 and those of group 2 at 11 to 20. The current
    // entry of each group follows at 21 and 22, so index 15 is entry 5 of group 2.
    t.waterBottleGroups[11] = 40;  // group 2 entry 1
    t.waterBottleGroups[15] = 44;
    t.waterBottleGroups[22] = 3;
    // Starts at a value that is neither 0 nor 1, so the helper has to write its answer.
    int16_t found = 9;
    waterGroupHasBottle(t, 2, 44, found);
    EXPECT_EQ(found, 1);
    waterGroupHasBottleFromCurrent(t, 2, 40, found);  // wraps from 3 round to 1
    EXPECT_EQ(found, 1);
    waterGroupHasBottle(t, 1, 44, found);
    EXPECT_EQ(found, 0);
    waterGroupHasBottle(t, 2, 0, found);  // an empty entry is no bottle
    EXPECT_EQ(found, 0);
    t.waterBottleGroups[22] = 77;  // outside 1..10: from entry 1
    waterGroupHasBottleFromCurrent(t, 2, 44, found);
    EXPECT_EQ(found, 1);
    waterGroupHasBottle(t, 3, 44, found);
    EXPECT_EQ(found, 0);
}

TEST_F(PositionHelpers, AdvanceWaterGroup) {
    // The search begins after the current entry and wraps: from 10 it finds 1, and from 1 it finds
    // 4, not itself. A lone entry 4 is found again after a full round. Values outside the range,
    // such as 25 and -3, search from entry 1.
    struct Case {
        int current;
        std::vector<int> filled;
        int expected;  // 0 = nothing written
    } cases[] = {{10, {1, 4}, 1}, {1, {1, 4}, 4}, {4, {4}, 4}, {3, {}, 0}, {25, {6}, 6}, {-3, {2, 9}, 2}};
    for (const auto& c : cases) {
        MachineTables m;
        int16_t any = 0;
        // Emptied for each case, so a blank record afterwards proves that nothing was written when
        // the group has no filled entry.
        db.accessSettingsFile(3, any, kWaterGroupFile);
        for (int e : c.filled) m.waterBottleGroups[e] = int16_t(100 + e);
        m.waterBottleGroups[21] = int16_t(c.current);
        int16_t out = 5;
        advanceWaterGroup(m, db, 1, 0, out);
        // The output becomes 0 in every case, including the empty group, so it does not tell
        // whether the entry moved.
        EXPECT_EQ(out, 0);
        // The new entry goes both into the table and into the settings record of the same number,
        // 21, and the two have to agree. An empty group keeps its current entry.
        EXPECT_EQ(m.waterBottleGroups[21], c.expected ? c.expected : c.current) << "from " << c.current;
        EXPECT_EQ(db.readText(kWaterGroupFile, 21), fitField(c.expected ? formatPicture(double(c.expected), "00") : "", 20))
            << "from " << c.current;
        EXPECT_EQ(m.waterBottleGroups[22], 0);  // the other group untouched
    }
}

}  // namespace
}  // namespace qv
