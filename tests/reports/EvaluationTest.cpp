/*
 * Checks the browser's two month evaluations, statistics per bottle (Label1 58) and the deviation
 * check for one bottle (Label1 59), and the cache that finds bottle and grams for a dose line. The
 * evaluations run as scans, so a test clicks, lets finish() run the scan to its end and only then
 * reads the rows. The cache tests bypass the screen and compare each answer with
 * chooseBottleAndAmount, which therefore sets the expected values. They also count database reads,
 * since equal answers alone would not show that anything was cached.
 */
#include "tests/reports/HistoryRig.h"

#include "reports/BottleChoiceCache.h"
#include "store/DoseArithmetic.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::Line;

class Evaluation : public test::HistoryRig {
protected:
    // The lines in these tests store no bottle, so the numbers 7, 9 and 180 in the results come
    // from this list. 180 is the last row of the statistics and 500 lies beyond them.
    Evaluation() {
        tables.minDoseAmount = 3;
        // Dyes at 1 % on 10 g fabric: 1 % of a line gives 10 g of solution.
        ingredients({{.code = "D7", .concentration = 1, .bottle = 7},
                     {.code = "D9", .concentration = 1, .bottle = 9},
                     {.code = "FAR", .concentration = 1, .bottle = 500},
                     {.code = "LAST", .concentration = 1, .bottle = 180}});
    }
    pp88& statistics() {
        pp88& s = browser();
        s.Label1_Click(58);
        EXPECT_EQ(s.listMode, 58);
        finish(s);
        return s;
    }
    // Bottle rows count from 0, hence bottle - 1. Bottle and threshold must be set before the
    // click on 59, which starts the check.
    pp88& deviations(int bottle, const QString& threshold) {
        pp88& s = browser();
        s.Label19_Click(bottle - 1);
        s.Text2[51].setText(threshold);
        s.Label1_Click(59);
        finish(s);
        return s;
    }
};

TEST_F(Evaluation, StatisticsCountLinesAndGramsPerBottle) {
    add({.lines = {{"D7", 0.50, 0.50f}, {"D9", 0.20, 0.20f}}});
    add({.lines = {{"D7", 0.50, 0.50f}, {"UNKNOWN", 1.0, 1.0f}}});
    add({.lines = {{"D7", 0.24, 0.24f}, {"FAR", 1.0, 1.0f}, {"LAST", 0.3, 0.3f}}});
    pp88& s = statistics();
    EXPECT_EQ(s.Label7[0].caption(), QStringLiteral("1"));
    EXPECT_EQ(s.Label7[6].caption(), QStringLiteral("7"));
    EXPECT_EQ(s.Label8[6].caption(), QStringLiteral("3 - 12"));  // 5 + 5 + 2.4 g
    // 0.20 % gives 2 g, below minDoseAmount, yet bottle 9 still counts because D9 has no other
    // pair to choose.
    EXPECT_EQ(s.Label8[8].caption(), QStringLiteral("1 - 2"));
    EXPECT_TRUE(s.Label8[0].caption().isEmpty());
    EXPECT_EQ(s.statsTable[0].count, 1);  // the unknown ingredient: bottle 0, 0 g
    EXPECT_EQ(s.statsTable[0].realGrams, 0.0f);
    EXPECT_EQ(s.statsOther.count, 1);     // bottle 500 has no row
    EXPECT_TRUE(s.Label20[0].visible());
    EXPECT_TRUE(s.Text2[50].text().isEmpty());
    // Pages 1..60, 61..120, 121..180 and no further.
    s.Command1_Click(0);
    s.Command1_Click(0);
    s.Command1_Click(0);
    EXPECT_EQ(s.Label7[0].caption(), QStringLiteral("121"));
    EXPECT_EQ(s.Label7[59].caption(), QStringLiteral("180"));
    EXPECT_EQ(s.Label8[59].caption(), QStringLiteral("1 - 3"));
    s.Command1_Click(1);
    s.Command1_Click(1);
    s.Command1_Click(1);
    EXPECT_EQ(s.Label7[0].caption(), QStringLiteral("1"));
    // Row picks do nothing while the statistics are shown.
    s.Label1[1].setCaption(QStringLiteral("kept"));
    s.Label7_Click(6);
    EXPECT_EQ(s.Label1[1].caption(), QStringLiteral("kept"));
    // Nor does a range preset take a bottle number for a record.
    s.Text2[44].setText(QString());
    s.Label11_Click(9);
    EXPECT_TRUE(s.Text2[44].text().isEmpty());
}

TEST_F(Evaluation, StatisticsOfAnEmptyMonthShowEmptyRows) {
    pp88& s = statistics();
    EXPECT_EQ(s.Label7[0].caption(), QStringLiteral("1"));
    EXPECT_EQ(s.Label7[59].caption(), QStringLiteral("60"));
    for (int r = 0; r < 60; ++r) EXPECT_TRUE(s.Label8[r].caption().isEmpty());
}

TEST_F(Evaluation, DeviationCheckWithThreshold5) {
    // Nominal 1 % gives 10 g; the dispensed amount gives the real grams.
    add({.code = "PLUS49", .lines = {{"D7", 1.049, 1.0f}}});
    add({.code = "PLUS55", .lines = {{"D7", 1.055, 1.0f}}});
    // 9.40 g is -6.0 %, a hit because the size of the deviation counts, not its sign.
    add({.code = "MINUS6", .lines = {{"D7", 0.94, 1.0f}}});
    add({.code = "OTHER", .lines = {{"D9", 2.0, 1.0f}}});
    // Without a nominal amount there is nothing to measure against, so the line is no hit despite
    // its 20 g.
    add({.code = "NONOMINAL", .lines = {{"D7", 2.0, 0.0f}}});
    pp88& s = deviations(7, QStringLiteral("5"));
    ASSERT_EQ(s.deviationHits.size(), 2u);
    // Hits are listed newest first by record number, so MINUS6 (3) stands above PLUS55 (2).
    EXPECT_EQ(column(s.Label7, 0, 2), (std::vector<QString>{"3", "2", ""}));
    EXPECT_EQ(s.Label8[0].caption(), QStringLiteral("9.40 - -0.60 - -6.0"));
    EXPECT_EQ(s.Label8[1].caption(), QStringLiteral("10.55 - +0.55 - +5.5"));
    // A row pick shows the hit's record.
    s.Label7_Click(1);
    EXPECT_EQ(s.Label1[1].caption().trimmed(), QStringLiteral("PLUS55"));
}

TEST_F(Evaluation, DeviationCheckWithThreshold0KeepsThe180Newest) {
    // The D7 lines match their nominal exactly, so they are listed only if the threshold acts as
    // 0. The D9 line before each must not use up any of the 180 places.
    for (int i = 1; i <= 200; ++i) add({.lines = {{"D9", 1.0, 1.0f}, {"D7", 1.0, 1.0f}}});
    // Empty, negative and non-numeric texts must all behave like 0.
    for (const char* threshold : {"", "0", "-5", "abc"}) {
        pp88& s = deviations(7, QString::fromLatin1(threshold));
        ASSERT_EQ(s.deviationHits.size(), 180u) << threshold;
        EXPECT_EQ(s.Label7[0].caption(), QStringLiteral("200"));
        // Records 200 down to 21 make 180 hits; the 20 oldest drop out.
        EXPECT_EQ(s.deviationHits.back().record, 21);
        // Two clicks reach the last page, starting at hit 121, and the other two must not move it.
        // Its first row is record 200 - 120 = 80.
        for (int i = 0; i < 4; ++i) s.Command1_Click(0);
        EXPECT_EQ(s.firstHitIndex, 121);
        EXPECT_EQ(s.Label7[0].caption(), QStringLiteral("80"));
        EXPECT_EQ(s.Label7[59].caption(), QStringLiteral("21"));
        for (int i = 0; i < 4; ++i) s.Command1_Click(1);
        EXPECT_EQ(s.firstHitIndex, 1);
        // Closes the screen so that the next threshold starts from a newly opened browser.
        s.unload();
    }
}

TEST_F(Evaluation, DeviationCheckOfAnEmptyMonthDoesNotStart) {
    pp88& s = browser();
    s.Label7[0].setCaption(QStringLiteral("kept"));
    // Unlike the statistics, which still list bottles 1 to 60 for an empty month, this check
    // leaves the rows as they were.
    s.Label1_Click(59);
    EXPECT_FALSE(s.scanRunning());
    EXPECT_EQ(s.Label7[0].caption(), QStringLiteral("kept"));
}

TEST_F(Evaluation, AMonthClickDuringARunKeepsTheNewMonthsList) {
    for (int i = 0; i < 5; ++i) add({.code = "M", .lines = {{"D7", 1.0, 1.0f}}});
    pp88& s = browser();
    s.Label1_Click(58);
    ASSERT_TRUE(s.scanRunning());
    // Picks March, the month that holds the records, while the statistics scan is still running. A
    // scan that outlived the click would write counts and grams over the record codes during
    // finish().
    s.Label13_Click(2);
    finish(s);
    EXPECT_EQ(s.listMode, 0);
    EXPECT_EQ(s.Label8[0].caption(), QStringLiteral("M"));
}

TEST_F(Evaluation, TheCachedChoiceIsTheDoseArithmeticsChoice) {
    ingredients({{.code = "DYE", .concentration = 0.1f, .bottle = 11},
                 {.code = "AUX", .concentration = 10, .bottle = 12, .unit = "g/l", .kind = "A"}});
    // A record with several pairs: the first whose grams reach the minimum dose.
    QByteArray all = bytesOf(IngredientDatabase::systemPath());
    IngredientRecord r;
    r.setName("MULTI");
    r.setKind("D");
    // The pairs make the choice depend on the amount. On 10 g fabric, 2.5 % gives 5 g at
    // concentration 5 and takes bottle 21; 0.3 % gives only 0.6 g there, but 6 g at 0.5, and takes
    // bottle 22. Pair 4 stays empty to leave a gap before pair 5.
    r.setUnit("%");
    r.setPair(1, 5, 21);
    r.setPair(2, 0.5f, 22);
    r.setPair(3, 0.05f, 23);
    r.setPair(5, 2000, 24);
    all += r.bytes;
    writeBytes(IngredientDatabase::systemPath(), all);
    BottleChoiceCache cache(store.ingredients, tables);
    const char* codes[] = {"DYE", "aux ", "MULTI", "NONE"};
    const float values[] = {0.01f, 0.3f, 1.0f, 2.5f, 40.0f};
    const float weights[] = {10.0f, 0.5f};
    for (int round = 0; round < 2; ++round)
        for (const char* code : codes)
            for (float v : values)
                for (float w : weights) {
                    // Fresh variables for each call, so a result the arithmetic leaves unset
                    // cannot carry over from the previous one.
                    float weight = w, conc = 0, amount = 0;
                    int16_t bottle = 0;
                    QByteArray kind, unit, raw;
                    chooseBottleAndAmount(store.ingredients, tables, code, v, weight, 200.0f, kind, unit, raw, bottle, conc,
                                          amount);
                    const BottleChoice c = cache.choose(code, v, w, 200.0f);
                    EXPECT_EQ(c.bottle, bottle) << code << " " << v << " " << w;
                    EXPECT_EQ(c.grams, amount) << code << " " << v << " " << w;
                }
    // One read for each code across both rounds, all values and both weights. NONE counts once
    // too, so a failed lookup is remembered as well.
    EXPECT_EQ(cache.databaseReads(), 4);
}

// A month's lines ask for each line's code twice, real and nominal amount,
// with the codes spelled as the recipes spell them.
TEST_F(Evaluation, TheCachedChoiceFollowsTheCodeOfEveryCall) {
    ingredients({{.code = "DYE", .concentration = 0.1f, .bottle = 11},
                 {.code = "AUX", .concentration = 10, .bottle = 12, .unit = "g/l", .kind = "A"}});
    BottleChoiceCache cache(store.ingredients, tables);
    // Repeats, changes of code and returns to an earlier code are mixed on purpose: a cache that
    // wrongly reused its latest entry would answer for the wrong ingredient.
    const char* codes[] = {"DYE", "DYE", "aux", "aux", " DYE", "NONE", "NONE", "dye ", "AUX", "DYE", "NONE", "AUX"};
    const float values[] = {0.3f, 2.5f};
    for (int round = 0; round < 2; ++round)
        for (const char* code : codes)
            for (float v : values) {
                float weight = 10, conc = 0, amount = 0;
                int16_t bottle = 0;
                QByteArray kind, unit, raw;
                chooseBottleAndAmount(store.ingredients, tables, code, v, weight, 200.0f, kind, unit, raw, bottle, conc,
                                      amount);
                const BottleChoice c = cache.choose(code, v, 10, 200.0f);
                EXPECT_EQ(c.bottle, bottle) << code << " " << v;
                EXPECT_EQ(c.grams, amount) << code << " " << v;
            }
    // Six spellings but three reads: case and surrounding blanks do not make a new entry.
    EXPECT_EQ(cache.databaseReads(), 3);
}

}  // namespace
}  // namespace qv
