/*
 * Tests the ingredient database, the dose calculation that picks a bottle from it, and the file of
 * bottle records. An ingredient has up to six pairs of concentration and bottle number; tests
 * build such records byte by byte, write them as the database file and then search by code or by
 * bottle. The dose tests go one step further: chooseBottleAndAmount finds the ingredient by code,
 * picks one of its pairs and works out how much solution to dispense. Search and choice accept
 * different pairs, which the large case table sets side by side.
 */
#include "platform/Clock.h"
#include "platform/FileError.h"
#include "store/BottleFile.h"
#include "store/DoseArithmetic.h"
#include "store/IngredientDatabase.h"
#include "store/MachineTables.h"
#include "tests/store/LayoutBytes.h"
#include "tests/support/TempRoot.h"

#include <QDir>
#include <cmath>
#include <limits>

namespace qv {
namespace {

using test::le16;
using test::leFloat;
using test::place;
using test::text;

// One ingredient record built byte by byte at the database's offsets.
struct Ingredient {
    const char* name;
    const char* kind = "D";
    const char* unit = "%";
    // Each pair is a concentration followed by its bottle number. Pairs not given stay at 0 and 0,
    // which counts as no solution.
    std::array<std::pair<float, int16_t>, 6> pairs{};
    // A blank leaves the kind in force; a letter here decides whether the dose is based on fabric
    // or on bath.
    const char* kindOverride = " ";

    QByteArray bytes() const {
        QByteArray r(256, ' ');
        place(r, 0, text(name, 12));
        // The first four pairs are split: four concentrations from byte 12, then four bottle
        // numbers from byte 28. Pair 2, for example, has its concentration at 16 and its bottle at
        // 30.
        for (int i = 0; i < 4; ++i) {
            place(r, 12 + 4 * i, leFloat(pairs[i].first));
            place(r, 28 + 2 * i, le16(pairs[i].second));
        }
        place(r, 36, "0048");
        place(r, 40, text(kind, 1));
        place(r, 41, text(unit, 3));
        place(r, 142, text("long name", 50));
        place(r, 200, text("12.50", 8));
        // Pairs 5 and 6 are stored apart from the others, again with both concentrations first, so
        // a loop over all six pairs cannot use one offset formula.
        place(r, 218, leFloat(pairs[4].first));
        place(r, 222, leFloat(pairs[5].first));
        place(r, 226, le16(pairs[4].second));
        place(r, 228, le16(pairs[5].second));
        place(r, 230, text(kindOverride, 1));
        return r;
    }
};

class IngredientTest : public test::TempRoot {
protected:
    void database(const std::vector<Ingredient>& list) {
        QByteArray all;
        for (const auto& i : list) all += i.bytes();
        writeBytes(IngredientDatabase::systemPath(), all);
    }
    int16_t findByCode(const char* code, int16_t* err = nullptr) {
        // Both results start at values that the search has to replace, so an untouched one shows
        // up in the test.
        int16_t rec = -1, e = 5;
        QByteArray name(code);
        float conc = 0;
        db.accessIngredientFile(7, rec, name, conc, e);
        if (err) *err = e;
        return rec;
    }
    std::pair<float, QByteArray> findByBottle(int16_t bottle) {
        // For mode 8 the bottle number goes in through the record argument. The name and
        // concentration start with junk, so that a search without a hit must be seen to clear
        // them.
        int16_t rec = bottle, e = 0;
        QByteArray name = "junk";
        float conc = -1;
        db.accessIngredientFile(8, rec, name, conc, e);
        return {conc, name};
    }

    FakeClock clock;
    IngredientDatabase db{root, clock};
};

TEST_F(IngredientTest, FieldsOfTheRecord) {
    Ingredient i{"RED 3B", "A", "g/l"};
    i.pairs[0] = {2.5f, 12};
    i.pairs[5] = {50.0f, 180};
    const IngredientRecord r(i.bytes());
    EXPECT_EQ(r.name(), text("RED 3B", 12));
    EXPECT_EQ(r.kind(), QByteArray("A"));
    EXPECT_EQ(r.unit(), QByteArray("g/l"));
    EXPECT_EQ(r.shelfLifeHours(), QByteArray("0048"));
    EXPECT_EQ(r.longName(), text("long name", 50));
    EXPECT_EQ(r.unitPrice(), text("12.50", 8));
    EXPECT_EQ(r.concentration(1), 2.5f);
    EXPECT_EQ(r.bottle(1), 12);
    EXPECT_EQ(r.concentration(6), 50.0f);
    EXPECT_EQ(r.bottle(6), 180);
}

TEST_F(IngredientTest, FindByCodeIgnoresCaseAndOuterBlanks) {
    database({{"YELLOW"}, {"RED 3B"}, {"BLUE"}});
    int16_t err = 1;
    EXPECT_EQ(findByCode("red 3b   ", &err), 2);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(db.ingredientBuffer.name(), text("RED 3B", 12));
    EXPECT_EQ(findByCode("  BLUE"), 3);
    EXPECT_EQ(findByCode("GREEN", &err), 0);
    EXPECT_EQ(err, 0);
}

TEST_F(IngredientTest, OnlyTheFirst264RecordsAreSearched) {
    // Index 263 is record 264, the last one that mode 7 looks at; BEYOND is in the file but comes
    // one record too late.
    std::vector<Ingredient> list(265, Ingredient{"X"});
    list[263].name = "LAST";
    list[264].name = "BEYOND";
    database(list);
    EXPECT_EQ(findByCode("LAST"), 264);
    EXPECT_EQ(findByCode("BEYOND"), 0);
}

TEST_F(IngredientTest, AMissingDatabaseHoldsNothing) {
    EXPECT_EQ(findByCode("RED"), 0);
    EXPECT_EQ(findByBottle(3).first, 0.0f);
}

TEST_F(IngredientTest, AnUnreadableDatabaseReportsTheError) {
    QDir().mkpath(root.map(IngredientDatabase::systemPath()));  // a folder where the file should be
    int16_t err = 0;
    EXPECT_EQ(findByCode("RED", &err), 0);
    // An unreadable file and an unknown code both give record 0. The error code is the only thing
    // that tells them apart.
    EXPECT_EQ(err, IngredientDatabase::kFileError);
}

TEST_F(IngredientTest, FindByBottleTakesTheFirstPairWithThatBottle) {
    Ingredient a{"AAA"}, b{"BBB"};
    // The search goes record by record and passes over pairs without a concentration. Bottle 7 is
    // therefore found in BBB at 2.0, while bottle 9 stops at pair 3 of AAA and does not reach the
    // 3.0 in BBB.
    a.pairs[0] = {0.0f, 7};  // no solution: not this bottle's
    a.pairs[2] = {1.5f, 9};
    b.pairs[1] = {2.0f, 7};
    b.pairs[3] = {3.0f, 9};
    database({a, b});
    struct Case {
        int16_t bottle;
        float conc;
        const char* name;
    } cases[] = {{7, 2.0f, "BBB"}, {9, 1.5f, "AAA"}, {0, 0, ""}, {99, 0, ""}};
    for (auto k : cases) {
        auto [conc, name] = findByBottle(k.bottle);
        EXPECT_EQ(conc, k.conc) << k.bottle;
        EXPECT_EQ(name, k.name[0] ? text(k.name, 12) : QByteArray()) << k.bottle;
    }
}

TEST_F(IngredientTest, NameSearchNeedsTheCodePaddedAndClearsBadExtraPairs) {
    Ingredient a{"RED"}, b{"Blue"};
    b.pairs[4] = {150.0f, 20};
    b.pairs[5] = {5.0f, 21};
    database({a, b});
    int16_t rec = -1;
    float conc = 0;
    // Mode 6 ignores case but compares all 12 characters, so this short name finds nothing until
    // it is padded with blanks.
    QByteArray name = "blue";
    db.searchIngredientFile(6, rec, name, conc);
    EXPECT_EQ(rec, 0);
    name = text("BLUE", 12);
    db.searchIngredientFile(6, rec, name, conc);
    EXPECT_EQ(rec, 2);
    // A concentration of 150 is out of range for an extra pair, so the search clears it together
    // with its bottle in the buffer. Pair 6 is within range and stays.
    EXPECT_EQ(db.ingredientBuffer.storedConcentration(5), 0.0f);
    EXPECT_EQ(db.ingredientBuffer.bottle(5), 0);
    EXPECT_EQ(db.ingredientBuffer.storedConcentration(6), 5.0f);
    EXPECT_EQ(db.ingredientBuffer.bottle(6), 21);
}

TEST_F(IngredientTest, NameSearchCoversRecords1To200) {
    std::vector<Ingredient> list(201, Ingredient{"X"});
    // Record 201 is just outside this search, although mode 7 would still reach it. The two
    // searches do not cover the same records.
    list[200].name = "LATE";
    database(list);
    int16_t rec = -1;
    float conc = 0;
    QByteArray name = text("LATE", 12);
    db.searchIngredientFile(6, rec, name, conc);
    EXPECT_EQ(rec, 0);
}

// --- dose arithmetic ---

TEST(SolutionAmount, DyeOnFabricAndAuxiliaryOnBath) {
    float dye = -1, amount = -1;
    // The fabric needs 10 * 2 / 100 = 0.2 g of dye, and a 1 % solution carries that in 20 g. The
    // dye result is the same 0.2 divided by 1000.
    solutionAmount(0, 10.0f, 1.0f, 2.0f, dye, amount);  // 2 % on 10 g, 1 % solution
    EXPECT_FLOAT_EQ(amount, 20.0f);
    EXPECT_FLOAT_EQ(dye, 0.0002f);
    dye = -1;
    // Works on the bath: 200 * 50 / 10 = 1000. The dye result belongs to the other kind and is
    // left alone.
    solutionAmount(1, 200.0f, 10.0f, 50.0f, dye, amount);  // 50 % of 200 ml from a 10 % solution
    EXPECT_FLOAT_EQ(amount, 1000.0f);
    EXPECT_EQ(dye, -1.0f);
    amount = -1;
    // Zero and negative concentrations return before the division and leave the outputs as they
    // were, so callers must set these first.
    solutionAmount(0, 10.0f, 0.0f, 2.0f, dye, amount);
    solutionAmount(1, 10.0f, -1.0f, 2.0f, dye, amount);
    EXPECT_EQ(amount, -1.0f);
}

struct Choice {
    int16_t bottle;
    float conc;
    float amount;
};

class BottleChoiceTest : public IngredientTest {
protected:
    Choice choose(const char* code, float value, int16_t preferred, float fabric = 10.0f, float bath = 200.0f) {
        // Passed by reference and changed by the call, so it is kept as a member that tests can
        // look at afterwards, like the kind and unit texts.
        weight = fabric;
        // One variable serves both ways: the preferred pair number goes in, the chosen bottle
        // number comes out.
        int16_t bottle = preferred;
        float conc = -1, amount = -1;
        chooseBottleAndAmount(db, t, code, value, weight, bath, kind, unit, unitRaw, bottle, conc, amount);
        return {bottle, conc, amount};
    }
    MachineTables t;
    float weight = 0;
    QByteArray kind, unit, unitRaw;
};

TEST_F(BottleChoiceTest, TheExamplesOfTheDoseArithmetic) {
    Ingredient dye{"DYE"}, aux{"AUX", "A", "g/l"};
    dye.pairs[0] = {1.0f, 5};
    aux.pairs[0] = {10.0f, 6};
    database({dye, aux});
    t.minDoseAmount = 3;
    Choice c = choose("DYE", 2.0f, 0);
    EXPECT_EQ(c.bottle, 5);
    EXPECT_FLOAT_EQ(c.amount, 20.0f);
    EXPECT_EQ(c.conc, 1.0f);
    EXPECT_EQ(weight, 1.0f);  // the record number
    EXPECT_EQ(kind, QByteArray("D"));
    EXPECT_EQ(unit, QByteArray("%"));

    c = choose("AUX", 5.0f, 0);
    EXPECT_EQ(c.bottle, 6);
    // In 200 ml, 5 g/l is 1 g, and a 10 % solution carries that in 10 g. Read as a percentage, the
    // same 5 would give 100 g, so the unit has to be taken into account.
    EXPECT_FLOAT_EQ(c.amount, 10.0f);
    EXPECT_EQ(weight, 2.0f);
    EXPECT_EQ(kind, QByteArray("A"));
    EXPECT_EQ(unit, QByteArray("g/l"));
    EXPECT_EQ(unitRaw, QByteArray("g/l"));
}

TEST_F(BottleChoiceTest, TheKindOverrideDecidesTheBase) {
    Ingredient d{"X", "D", "%"};
    d.pairs[0] = {10.0f, 5};
    // Moves the dose from fabric to bath: 200 * 5 / 10 = 100 g instead of 10 * 5 / 10 = 5 g.
    d.kindOverride = "A";
    database({d});
    const Choice c = choose("X", 5.0f, 0, 10.0f, 200.0f);
    EXPECT_FLOAT_EQ(c.amount, 100.0f);  // on the 200 ml bath, not the 10 g fabric
    EXPECT_EQ(kind, QByteArray("D"));   // the kind itself is reported
}

// Each case is one ingredient: what the bottle choice makes of its pairs and
// what a find-by-bottle search for one bottle gives.
TEST_F(BottleChoiceTest, StoredPairsAsEachRoutineTakesThem) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Dye 2 % on 10 g: a c % solution gives 20 / c g; the minimum is 3 g.
    struct Case {
        const char* what;
        std::array<std::pair<float, int16_t>, 6> pairs;
        // Pair number from 1 to 4; 0 or 5 counts as no preference. A usable preferred pair wins
        // even below the minimum: pair 2 at 20 % gives 20 / 20 = 1 g and is still taken.
        int16_t preferred;
        // Without a preference the first usable pair that reaches 3 g wins. In the second case 40
        // % gives 0.5 g and 5 % gives 4 g, so bottle 12 is chosen and the 2 % pair behind it is
        // not considered. If none reaches the minimum, the last usable pair is taken.
        Choice want;
        // The search takes pairs the choice rejects, such as pair 5 at 150 %, but it finds no
        // bottle 0 or negative bottle and no concentration that is zero, negative, NaN or
        // infinite.
        int16_t searched;  // bottle searched by mode 8
        float found;       // its concentration (0: not found)
    } cases[] = {
        {"preferred pair wins below the minimum", {{{5, 11}, {20, 17}}}, 2, {17, 20, 1.0f}, 17, 20},
        {"first pair reaching the minimum", {{{40, 11}, {5, 12}, {2, 13}}}, 0, {12, 5, 4.0f}, 13, 2},
        {"none reaches: the last with a solution", {{{40, 11}, {0, 0}, {20, 13}}}, 0, {13, 20, 1.0f}, 11, 40},
        {"a pair without bottle comes back as bottle 0", {{{5, 0}}}, 0, {0, 5, 4.0f}, 0, 0},
        {"preferred pair without solution falls back", {{{5, 11}, {0, 17}}}, 2, {11, 5, 4.0f}, 17, 0},
        {"preferred pair without bottle falls back", {{{40, 11}, {5, 0}}}, 2, {0, 5, 4.0f}, 11, 40},
        {"preferred pair beyond 4 is no preference", {{{5, 11}, {}, {}, {}, {1, 15}}}, 5, {11, 5, 4.0f}, 15, 1},
        {"pair 6 at 5 % with bottle 1200: not chosen, but found", {{{40, 11}, {}, {}, {}, {}, {5, 1200}}}, 0,
         {11, 40, 0.5f}, 1200, 5},
        {"pair 5 at 150 %: not chosen, but found", {{{40, 11}, {}, {}, {}, {150, 15}}}, 0, {11, 40, 0.5f}, 15, 150},
        {"pair 5 at its limits 100 % and bottle 1000", {{{}, {}, {}, {}, {100, 1000}}}, 0, {1000, 100, 0.2f}, 1000, 100},
        {"pair 5 with bottle 500 is chosen as 500", {{{}, {}, {}, {}, {2, 500}}}, 0, {500, 2, 10.0f}, 500, 2},
        {"pair 6 at a negative concentration", {{{40, 11}, {}, {}, {}, {}, {-1, 16}}}, 0, {11, 40, 0.5f}, 16, 0},
        {"concentration 1500 with bottle 43: skipped, but found", {{{1500, 43}, {5, 12}}}, 0, {12, 5, 4.0f}, 43, 1500},
        {"concentration 1000 still counts", {{{1000, 43}}}, 0, {43, 1000, 0.02f}, 43, 1000},
        {"preferred pair at 1500 % is taken as stored", {{{1500, 43}, {5, 12}}}, 1, {43, 1500, 20.0f / 1500}, 12, 5},
        {"bottle 185 is chosen and found", {{{5, 185}}}, 0, {185, 5, 4.0f}, 185, 5},
        {"pair-1 bottle 200 comes back as 200", {{{5, 200}}}, 1, {200, 5, 4.0f}, 200, 5},
        {"bottle -3 comes back as stored but is never found", {{{5, -3}}}, 0, {-3, 5, 4.0f}, -3, 0},
        {"negative concentration is unset", {{{-5, 11}, {5, 12}}}, 1, {12, 5, 4.0f}, 11, 0},
        {"NaN concentration is unset", {{{nan, 11}, {5, 12}}}, 1, {12, 5, 4.0f}, 11, 0},
        {"infinite concentration is unset", {{{inf, 11}, {5, 12}}}, 1, {12, 5, 4.0f}, 11, 0},
        {"NaN in pair 5 is unset", {{{40, 11}, {}, {}, {}, {nan, 15}}}, 0, {11, 40, 0.5f}, 15, 0},
        {"infinity in pair 6 is unset", {{{40, 11}, {}, {}, {}, {}, {inf, 16}}}, 0, {11, 40, 0.5f}, 16, 0},
        {"no solution at all", {{}}, 0, {0, 0, 0.0f}, 1, 0},
    };
    // The limits depend on the pair. In pair 1 a concentration of 1000 counts and 1500 is skipped
    // unless that pair is preferred; in pair 5, 100 % and bottle 1000 still pass, while 150 % does
    // not.
    for (const auto& c : cases) {
        Ingredient i{"DYE"};
        i.pairs = c.pairs;
        // The file is replaced for each case while db stays the same, so the accessor has to read
        // the file again and may not answer from an earlier case.
        database({i});
        t.minDoseAmount = 3;
        const Choice got = choose("DYE", 2.0f, c.preferred);
        EXPECT_EQ(got.bottle, c.want.bottle) << c.what;
        EXPECT_FLOAT_EQ(got.conc, c.want.conc) << c.what;
        EXPECT_FLOAT_EQ(got.amount, c.want.amount) << c.what;
        auto [conc, name] = findByBottle(c.searched);
        EXPECT_EQ(conc, c.found) << c.what;
        EXPECT_EQ(name, c.found > 0 ? text("DYE", 12) : QByteArray()) << c.what;
    }
}

TEST_F(BottleChoiceTest, AMinimumOutside1To10BecomesThree) {
    Ingredient i{"DYE"};
    i.pairs[0] = {8, 11};   // 2.5 g
    i.pairs[1] = {5, 12};   // 4 g
    database({i});
    // The range check must also turn away NaN, for which every ordering comparison is false. The 3
    // is stored back into the tables, so later calls see it as well.
    for (float bad : {0.5f, 10.5f, std::numeric_limits<float>::quiet_NaN()}) {
        t.minDoseAmount = bad;
        EXPECT_EQ(choose("DYE", 2.0f, 0).bottle, 12);
        EXPECT_EQ(t.minDoseAmount, 3.0f);
    }
    // Within range, so it is used as given: the 2.5 g of pair 1 now reaches the minimum and bottle
    // 11 is chosen before bottle 12.
    t.minDoseAmount = 2;
    EXPECT_EQ(choose("DYE", 2.0f, 0).bottle, 11);
}

TEST_F(BottleChoiceTest, AnUnknownCodeGivesNoBottleAndKeepsTheWeight) {
    database({{"DYE"}});
    kind = "x";
    unit = "x";
    unitRaw = "x";
    const Choice c = choose("NONE", 2.0f, 2, 12.5f);
    EXPECT_EQ(c.bottle, 0);
    EXPECT_EQ(c.conc, 0.0f);
    EXPECT_EQ(c.amount, 0.0f);
    // The weight is replaced by a record number only when the ingredient is found. Without a hit
    // the caller's 12.5 g must remain, while the three texts are cleared.
    EXPECT_EQ(weight, 12.5f);
    EXPECT_TRUE(kind.isEmpty() && unit.isEmpty() && unitRaw.isEmpty());
}

TEST_F(BottleChoiceTest, ALockedDatabaseIsAskedAgainUpToTenTimes) {
    Ingredient i{"DYE"};
    i.pairs[0] = {1, 5};
    const QString path = root.map(IngredientDatabase::systemPath());
    struct Case {
        // The number of failing calls before the file can be read. There are at most ten tries
        // with a pause between two of them, so nine failures still succeed on the tenth try.
        int lockedCalls;
        int pauses;
        int16_t bottle;
    } cases[] = {{0, 0, 5}, {3, 3, 5}, {9, 9, 5}, {10, 9, 0}};
    for (auto c : cases) {
        QFile::remove(path);
        QDir().mkpath(path);  // unreadable while a folder stands in its place
        int pauses = 0;
        if (c.lockedCalls == 0) {
            QDir().rmdir(path);
            database({i});
        }
        // Takes the place of the real waiting time: it counts the pauses, moves the fake clock on,
        // and puts the readable file in place after the wanted number of failures.
        db.retryPause = [&] {
            ++pauses;
            clock.advance(0.35);
            if (pauses == c.lockedCalls) {
                QDir().rmdir(path);
                database({i});
            }
        };
        EXPECT_EQ(choose("DYE", 2.0f, 0).bottle, c.bottle) << c.lockedCalls;
        EXPECT_EQ(pauses, c.pauses) << c.lockedCalls;
        // Removes the folder left by the last case. Where the file is in place, this call fails
        // without effect, and the remove at the top of the loop takes care of it.
        QDir().rmdir(path);
    }
}

// --- bottle file ---

class BottleFileTest : public test::TempRoot {
protected:
    BottleFile bottles{root};
};

TEST_F(BottleFileTest, AShortFileIsExtendedTo180BlankRecords) {
    // The filler byte differs from a blank, so the test can see that the extension keeps the bytes
    // already there and adds blank records only behind them.
    QByteArray first(80, '\x01');
    place(first, 20, text("2026/03/01 07:45", 20));
    writeBytes(BottleFile::systemPath(), first);
    bottles.accessBottleFile(1, 1);
    EXPECT_EQ(bottles.bottleBuffer.preparedAt(), text("2026/03/01 07:45", 20));
    const QByteArray b = bytesOf(BottleFile::systemPath());
    ASSERT_EQ(b.size(), 180 * 80);
    EXPECT_EQ(b.left(80), first);
    EXPECT_EQ(b.mid(80), QByteArray(179 * 80, ' '));
}

TEST_F(BottleFileTest, ReadsOutsideTheFileGiveABlankRecord) {
    for (int16_t n : {0, -1, 181}) {
        // Filled with an old date first, because a date left in the buffer would be taken for that
        // of the bottle asked for. Number 181 is one past the last place.
        bottles.bottleBuffer.setPreparedAt("stale");
        bottles.accessBottleFile(1, n);
        EXPECT_EQ(bottles.bottleBuffer.bytes, QByteArray(80, ' ')) << n;
    }
}

}  // namespace
}  // namespace qv
