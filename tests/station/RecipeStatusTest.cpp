/*
 * Checks the pop-up that shows the status of one recipe: target grams, what was dispensed, the
 * water to add, and when the window closes. A test writes its recipe with putRecipe; post then
 * sets the shared recipe number, shows the pop-up and fires its timer, after which the labels are
 * read back. Time comes from a fake clock, so the twelve-second closing is tested without waiting.
 * The last test puts the same form into a real Qt view.
 */
#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/Values.h"
#include "platform/Yield.h"
#include "platform/forms/FormView.h"
#include "platform/forms/RecordingWindowManager.h"
#include "station/TX3507E.h"
#include "store/IngredientDatabase.h"
#include "store/MachineTables.h"
#include "store/MessageFiles.h"
#include "store/RecipeStore.h"
#include "store/SettingsDatabase.h"
#include "tests/support/TempRoot.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace qv {
namespace {

// The pop-up over a main store and a waiting store, with RED (a 10 % dye
// solution in bottle 15) in the ingredient database.
class RecipeStatus : public test::TempRoot {
protected:
    RecipeStatus() {
        IngredientRecord red;
        red.setName("RED");
        red.setKind("D");
        red.setUnit("%");
        red.setPair(1, 10.0f, 15);
        writeBytes(IngredientDatabase::systemPath(), red.bytes);
        tables.minDoseAmount = 3;
        // Message 661 in language 2 is where the pop-up's caption comes from; the first test
        // expects this text back.
        int16_t n = 661, lang = 2;
        messages.messageBuffer.text = fitField("Recipe status", MessageLine::kTextWidth);
        messages.accessMessageFile(2, n, lang);
    }
    // A recipe of 100 g fabric and `bath` ml with its lines (code, nominal, real).
    void putRecipe(int16_t store, int16_t recNo, const std::vector<std::array<const char*, 3>>& lines,
                   const char* bath = "500", const char* water = "20") {
        RecipeRecord r;
        r.code = fitField("LAB-7", 30);
        // The blanks around this name and the technician's are deliberate: the labels must show
        // both trimmed.
        r.material = fitField("  cotton  ", 30);
        r.fabricWeight = fitField("100", 10);
        r.totalBath = fitField(bath, 10);
        r.liquorRatio = fitField("5", 10);
        r.volume = fitField("500", 10);
        r.technician = fitField(" ANN ", 20);
        r.water = fitField(water, 7);
        for (size_t i = 0; i < lines.size(); ++i) {
            r.ingredientCodes[i] = fitField(lines[i][0], 20);
            r.nominalAmounts[i] = fitField(lines[i][1], 10);
            r.realAmounts[i] = fitField(lines[i][2], 10);
        }
        recipes.recipeBuffer = r;
        int16_t err = 0;
        recipes.accessRecipeStore(RecipeStore::kWrite, recNo, store, err);
        // A fatal assertion leaves just this helper, not the calling test, which would go on with
        // the recipe missing.
        ASSERT_EQ(err, 0);
    }
    // The number has to be set before show(), because a pop-up shown while it is 0 unloads itself
    // at once.
    void post(int32_t n) {
        statusRecipeNumber = n;
        popup.show();
        ASSERT_TRUE(popup.Timer1.fire());
    }
    QString result(int i) { return popup.Label9[i].caption(); }

    // Members are built in this order and destroyed in reverse: the recipe store needs the tables
    // and the ingredient database, and the pop-up is handed nearly everything above it, so it
    // stays last.
    FakeClock clock{QDateTime(QDate(2026, 3, 14), QTime(9, 0, 0))};
    Config config;
    MachineTables tables;
    IngredientDatabase ingredients{root, clock};
    RecipeStore recipes{root, tables, ingredientLineSolution(ingredients, tables)};
    SettingsDatabase settings{root};
    MessageFiles messages{root, config};
    ScriptedYielder yielder;
    int32_t statusRecipeNumber = 0;
    // Read through the lambda at the time of the call, so a test can switch stores after the
    // pop-up is built: 1 selects the main store, 0 the waiting one.
    int16_t activeStore = 1;
    RecordingWindowManager wm;
    TX3507E popup{wm, RecipeStatusServices{tables, recipes, ingredients, settings, messages, clock, yielder,
                                           statusRecipeNumber, [this] { return activeStore; }}};
};

TEST_F(RecipeStatus, ShowsTheLinesWithTheirResultsAndTheTotals) {
    // 1 % of 100 g fabric is 1 g of dye, which takes 10 g of the 10 % solution. Real amounts
    // convert the same way: 0.997 becomes 9.97 g.
    putRecipe(RecipeStore::kMain, 7,
              {{{"RED", "1", ""}},        // 10 g, not dispensed
               {{"RED", "1", "0.997"}},   // 0.03 g short: per cent
               {{"RED", "1", "0.998"}},   // 0.02 g short: grams
               {{"RED", "1", "1.1"}},     // 1 g over
               {{"RED", "1", "0.95"}},    // 5 % short: the target again
               {{"GREEN", "2", "1"}},     // unknown: no bottle
               {{"", "3", "3"}},          // no code
               {{"RED", "abc", "x"}},     // garbage amounts
               {{"RED", "0", "1"}}});
    post(7);
    // The pop-up sets the number back to 0 once it has taken the recipe, so a later non-zero value
    // counts as a new request.
    EXPECT_EQ(statusRecipeNumber, 0) << "taken";
    EXPECT_EQ(popup.caption(), QStringLiteral("Recipe status"));
    EXPECT_EQ(popup.Label2[6].caption(), QStringLiteral("7"));
    EXPECT_EQ(popup.Label3[0].caption(), QStringLiteral("LAB-7"));
    EXPECT_EQ(popup.Label3[1].caption(), QStringLiteral("cotton"));
    EXPECT_EQ(popup.Label3[2].caption(), QStringLiteral("500.0"));
    EXPECT_EQ(popup.Label3[3].caption(), QStringLiteral("100.0"));
    EXPECT_EQ(popup.Label2[12].caption(), QStringLiteral("ANN"));

    EXPECT_EQ(popup.Label5[0].caption(), QStringLiteral("RED"));
    EXPECT_EQ(popup.Label6[0].caption(), QStringLiteral("1.0"));
    EXPECT_EQ(popup.Label7[0].caption(), QStringLiteral("15"));
    EXPECT_EQ(popup.Label8[0].caption(), QStringLiteral("10.00"));
    EXPECT_EQ(popup.Label1[0].caption(), QStringLiteral("~"));
    // Target minus real: 10 - 9.97 leaves 0.03 g, shown as 0.3 %; 10 - 9.98 stays in grams as
    // 0.02; 10 - 11 gives -1.00. At 9.5 g the row shows the full target, not the missing 0.5 g.
    const char* results[] = {"10.00", "0.3%", "0.02", "-1.00", "10.00"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(result(i), QString::fromLatin1(results[i])) << i;
    EXPECT_EQ(popup.Label1[1].caption(), QStringLiteral("0.997"));
    // A code missing from the database keeps its row, with the bottle and code labels coloured.
    EXPECT_EQ(popup.Label7[5].backColor(), Colour(12));
    EXPECT_EQ(popup.Label5[5].backColor(), Colour(12));
    // No code, unreadable amounts and a zero nominal amount each blank the row, even where a real
    // amount was stored.
    for (int i : {6, 7, 8}) {
        EXPECT_EQ(popup.Label5[i].caption(), QString()) << i;
        EXPECT_EQ(popup.Label8[i].caption(), QString()) << i;
        EXPECT_EQ(popup.Label1[i].caption(), QStringLiteral("~")) << i;
    }
    // Five RED targets of 10 g make 50; GREEN adds nothing, and dispensed amounts don't count. The
    // bath of 500 less 50 leaves 450, and the recipe's 20 of water is shown without being
    // subtracted.
    EXPECT_EQ(popup.Label2[10].caption(), QStringLiteral("50.0"));
    EXPECT_EQ(popup.Label2[8].caption(), QStringLiteral("450.0"));
    EXPECT_EQ(popup.Label2[9].caption(), QStringLiteral("20.0"));
    EXPECT_EQ(popup.Label2[7].backColor(), Colour(0));
}

TEST_F(RecipeStatus, WaterToAdd) {
    // The RED line takes 10 g in each case. With "**20" the 100 g of fabric goes off too: 500 -
    // 100 - 10 = 390. A water field of -99999 gives 0.0 whatever the bath, and a negative result
    // is coloured.
    const struct {
        const char* name;
        const char* setting41;
        const char *bath, *water;
        const char* toAdd;
        int colour;
    } cases[] = {
        {"no water", "", "500", "-99999", "0.0", 0},
        {"fabric taken off", "**20", "500", "0", "390.0", 0},
        {"95 is no fabric setting", "**95", "500", "0", "490.0", 0},
        {"05 is no fabric setting", "**05", "500", "0", "490.0", 0},
        {"more than the bath", "", "5", "0", "-5.0", 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written in each case, the empty ones too, since the setting would otherwise carry over
        // from the case before.
        settings.writeText(44, 41, c.setting41);
        putRecipe(RecipeStore::kMain, 9, {{{"RED", "1", ""}}}, c.bath, c.water);
        post(9);
        EXPECT_EQ(popup.Label2[8].caption(), QString::fromLatin1(c.toAdd));
        EXPECT_EQ(popup.Label2[7].backColor(), Colour(c.colour));
        popup.unload();
    }
}

TEST_F(RecipeStatus, ReadsTheStoreTheBrowserShows) {
    putRecipe(RecipeStore::kMain, 4, {{{"RED", "1", ""}}});
    putRecipe(RecipeStore::kWaiting, 4, {{{"RED", "2", ""}}});
    // Both stores hold a record 4, so the amount tells them apart: 20.00 g from the waiting store,
    // 10.00 g from the main one.
    activeStore = 0;
    post(4);
    EXPECT_EQ(popup.Label8[0].caption(), QStringLiteral("20.00"));
}

TEST_F(RecipeStatus, ClosesTwelveSecondsAfterTheLastRecipeUnlessPinned) {
    putRecipe(RecipeStore::kMain, 3, {{{"RED", "1", ""}}});
    post(3);
    clock.advanceMs(6000);
    popup.Timer1.fire();
    // Seconds left: 12 - 6.
    EXPECT_EQ(popup.Label2[11].caption(), QStringLiteral("6"));
    statusRecipeNumber = 3;  // the next click in the browser restarts the time
    popup.Timer1.fire();
    clock.advanceMs(12000);
    popup.Timer1.fire();
    // The limit is exclusive: at exactly 12 s the window is still open.
    EXPECT_TRUE(popup.isLoaded()) << "12.0 s";
    clock.advanceMs(10);
    popup.Timer1.fire();
    EXPECT_FALSE(popup.isLoaded()) << "12.01 s";

    post(3);
    // This click pins the window, which stops the timed closing but not the close button below.
    popup.Label2.click(4);
    clock.advanceMs(60000);
    popup.Timer1.fire();
    EXPECT_TRUE(popup.isLoaded()) << "pinned";
    popup.Command1.click(0);
    EXPECT_FALSE(popup.isLoaded());
}

TEST_F(RecipeStatus, NothingPostedUnloadsItAgain) {
    // No timer tick is needed here: show() itself unloads the form.
    popup.show();
    EXPECT_FALSE(popup.isLoaded());
}

TEST_F(RecipeStatus, ShowsInAView) {
    putRecipe(RecipeStore::kMain, 3, {{{"RED", "1", "0.997"}}});
    post(3);
    FormView view(popup);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.flush();
    auto* r = qobject_cast<QLabel*>(view.widgetOf(popup.Label9[0]));
    // Stops the test before the dereference if the view made no QLabel for this control.
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->text(), QStringLiteral("0.3%"));
}

}  // namespace
}  // namespace qv
