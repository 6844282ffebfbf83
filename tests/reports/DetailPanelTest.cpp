/*
 * Checks what the history browser shows for one record: header fields, a row for each dose line,
 * and the price. The tests write their records through the rig before browser() opens the screen,
 * which then shows the newest record. They read the labels directly, and Label7_Click(1) moves to
 * the next older record.
 */
#include "tests/reports/HistoryRig.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::Line;

class DetailPanel : public test::HistoryRig {
protected:
    // Only the first concentration and bottle pair is filled, so a line saved without a bottle can
    // resolve to just one: 31 for RED1, 32 for AUX1.
    DetailPanel() {
        tables.minDoseAmount = 3;
        ingredients({{.code = "RED1", .concentration = 1, .bottle = 31, .longName = "Red dye one", .price = "50"},
                     {.code = "AUX1", .concentration = 10, .bottle = 32, .unit = "g/l", .kind = "A",
                      .longName = "Levelling agent", .price = "50"}});
    }
};

TEST_F(DetailPanel, AmountsAndWeighingsViews) {
    // The later lines each bring a special case: no stored bottle, a g/l unit, 3 % over nominal,
    // and a nominal of zero.
    add({.code = "REC-A",
         .technician = "ANNA",
         .lines = {{"RED1", 1.5, 1.5f, 15.00f, 15.01f, 31},
                   {"RED1", 0.12345, 0.12f, 1.23f, 1.28f, 0},
                   {"AUX1", 2.0, 2.0f, 4.00f, 4.00f, 32, 'g', 'A'},
                   {"RED1", 1.03, 1.00f, 10.0f, 9.95f, 31},
                   {"RED1", 1.03, 0.00f, 10.0f, 9.95f, 31}}});
    pp88& s = browser();
    EXPECT_EQ(s.shownRecord, 1);
    EXPECT_EQ(s.Label1[1].caption().trimmed(), QStringLiteral("REC-A"));
    EXPECT_EQ(s.Label1[5].caption().trimmed(), QStringLiteral("ANNA"));
    EXPECT_EQ(s.Label1[17].caption(), QStringLiteral("14"));
    // The sixth row lies past the record's five lines and must be blank.
    EXPECT_EQ(column(s.Label4, 0, 5), (std::vector<QString>{"1.5", "0.12345", "2.0", "1.03", "1.03", ""}));
    EXPECT_EQ(column(s.Label9, 0, 2), (std::vector<QString>{"1.5", "0.12", "2.0"}));
    EXPECT_EQ(column(s.Label5, 0, 2), (std::vector<QString>{"%", "%", "g/l"}));
    EXPECT_EQ(column(s.Label6, 0, 2), (std::vector<QString>{"D", "D", "A"}));
    // The line without a stored bottle shows the one the dose arithmetic chooses.
    EXPECT_EQ(column(s.Label16, 0, 2), (std::vector<QString>{"31", "31", "32"}));
    EXPECT_EQ(s.Label4[3].foreColor(), Colour(12));
    EXPECT_EQ(s.Label4[4].foreColor(), Colour(15));  // no nominal amount
    EXPECT_EQ(s.Label4[0].foreColor(), Colour(7));
    EXPECT_EQ(s.lineMaterialNames[0], QStringLiteral("Red dye one"));
    EXPECT_EQ(s.lineMaterialNames[2], QStringLiteral("Levelling agent"));
    // Price: (1.5 + 0.12345 + 1.03 + 1.03) % x 50 / 100 + 2.0 g/l x 50 / 1000.
    const QString price = s.Label1[13].caption();
    // 3.68345 x 0.5 = 1.841725, plus 0.10 for the g/l line, gives 1.941725.
    EXPECT_EQ(price, QStringLiteral("1.94"));

    // In the weighings view Label4 holds dispensed grams, Label9 target grams, and Label5 their
    // difference instead of the unit: 1.28 - 1.23 = 0.05 in row 1.
    s.Label1_Click(50);
    EXPECT_EQ(s.detailMode, 1);
    EXPECT_EQ(s.Label1[50].backColor(), Colour(9));
    EXPECT_EQ(column(s.Label4, 0, 1), (std::vector<QString>{"15.01", "1.28"}));
    EXPECT_EQ(column(s.Label9, 0, 1), (std::vector<QString>{"15.00", "1.23"}));
    EXPECT_EQ(column(s.Label5, 0, 1), (std::vector<QString>{"0.01", "0.05"}));
    EXPECT_EQ(s.Label4[3].foreColor(), Colour(12));
    // The price is the same in both views: it follows the amounts, not the grams.
    EXPECT_EQ(s.Label1[13].caption(), price);
    s.Label1_Click(50);
    EXPECT_EQ(s.Label1[50].backColor(), Colour(0));
    EXPECT_EQ(s.Label4[1].caption(), QStringLiteral("0.12345"));
}

TEST_F(DetailPanel, PriceOfPercentAndGramPerLitreLines) {
    add({.code = "PCT", .lines = {{"RED1", 2.0, 2.0f, 1, 1, 31}}});
    add({.code = "GPL", .lines = {{"AUX1", 2.0, 2.0f, 1, 1, 32, 'g', 'A'}}});
    pp88& s = browser();
    // GPL was added last, so it shows first: 2.0 x 50 / 1000 = 0.10. Row 1 is PCT: 2.0 x 50 / 100
    // = 1.00.
    EXPECT_EQ(s.Label1[13].caption(), QStringLiteral("0.10"));
    s.Label7_Click(1);
    EXPECT_EQ(s.Label1[13].caption(), QStringLiteral("1.00"));
}

TEST_F(DetailPanel, AnUnknownIngredientShowsItsCodeAndNoOtherName) {
    add({.code = "NEW", .lines = {{"MYSTERY", 1.0, 1.0f, 1, 1, 44}, {"MYSTERY2", 1.0, 1.0f, 1, 1, 0}}});
    // Added last so that it shows first and fills name slot 0, which the move to NEW must then
    // clear.
    add({.code = "OLD", .lines = {{"RED1", 1.0, 1.0f, 1, 1, 31}}});
    pp88& s = browser();
    EXPECT_EQ(s.lineMaterialNames[0], QStringLiteral("Red dye one"));
    s.Label7_Click(1);
    EXPECT_EQ(s.Label3[0].caption().trimmed(), QStringLiteral("MYSTERY"));
    EXPECT_EQ(s.Label16[0].caption(), QStringLiteral("44"));
    // Neither the line nor the database gives a bottle here, while row 0 keeps its stored 44.
    EXPECT_EQ(s.Label16[1].caption(), QStringLiteral("0"));
    EXPECT_TRUE(s.lineMaterialNames[0].isEmpty());
    EXPECT_TRUE(s.lineMaterialNames[1].isEmpty());
    EXPECT_EQ(s.Label1[13].caption(), QStringLiteral("0.00"));
}

TEST_F(DetailPanel, ARecordWithoutAmountsShowsOnlyAPriceOfZero) {
    add({.code = "EMPTY"});
    pp88& s = browser();
    // The code EMPTY was saved, but without dose lines even the code stays off the panel.
    EXPECT_TRUE(s.Label1[1].caption().isEmpty());
    EXPECT_TRUE(s.Label3[0].caption().isEmpty());
    EXPECT_EQ(s.Label1[13].caption(), QStringLiteral("0.00"));
    s.PRINTS2(0);
    EXPECT_TRUE(s.Label1[13].caption().isEmpty());
}

}  // namespace
}  // namespace qv
