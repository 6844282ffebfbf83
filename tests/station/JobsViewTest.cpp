/*
 * Runs the path from a stored recipe to the cup grid through the real widgets. The test writes a
 * database and a recipe, shows the form, then clicks a tray, a store slot and a cup slot in that
 * order, since each click works on the selection left by the one before. It then compares the
 * texts of the label widgets, not just the state behind them.
 */
#include "tests/station/MainScreenRig.h"

#include "platform/forms/FormView.h"
#include "store/IngredientRecord.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace qv {
namespace {

class JobsView : public test::MainScreenRig {
protected:
    QLabel* labelOf(FormView& view, Control& c) { return qobject_cast<QLabel*>(view.widgetOf(c)); }
    void click(FormView& view, Control& c) {
        // The cast gives null when the control has no QLabel. The assertion then leaves this
        // helper alone; the calling test runs on.
        QLabel* l = labelOf(view, c);
        ASSERT_NE(l, nullptr);
        QTest::mouseClick(l, Qt::LeftButton, {}, l->rect().center());
        view.flush();
    }
};

TEST_F(JobsView, AStoreSlotClickedIntoACupSlotShowsItsBottlesInTheCupGrid) {
    QByteArray db;
    for (auto [code, kind, unit, bottle] : {std::tuple{"RED", "D", "%", 5}, {"SALT", "A", "g/l", 7}}) {
        IngredientRecord r;
        r.setName(code);
        r.setKind(kind);
        r.setUnit(unit);
        // With both solutions at 1 %, the recipe below needs 20 g of RED and 100 g of SALT, so
        // both lines are pending and both bottles appear.
        r.setPair(1, 1.0f, int16_t(bottle));
        db += r.bytes;
    }
    writeBytes(IngredientDatabase::systemPath(), db);
    QV09E& e = start();
    RecipeRecord recipe;
    recipe.code = "VIEW-1";
    recipe.ingredientCodes[0] = "RED";
    recipe.nominalAmounts[0] = "2";
    recipe.ingredientCodes[1] = "SALT";
    recipe.nominalAmounts[1] = "5";
    recipe.fabricWeight = "10";
    recipe.totalBath = "200";
    e.recipes.recipeBuffer = recipe;
    int16_t rec = 3, err = 0;
    e.recipes.accessRecipeStore(RecipeStore::kWrite, rec, RecipeStore::kMain, err);
    ASSERT_EQ(err, 0);

    FormView view(e);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.flush();
    // The recipe was stored after the screen had started, so the tray is shown again before its
    // slot 3 is picked.
    click(view, e.Label7[0]);   // tray 1 shown afresh
    click(view, e.Label11[2]);  // store slot 3
    EXPECT_EQ(labelOf(view, e.Label4[4])->text(), QStringLiteral("3"));
    click(view, e.Label5[0]);   // cup slot 1

    EXPECT_EQ(e.state.queueSlotPosition[1], 3);
    EXPECT_EQ(labelOf(view, e.Label5[0])->text(), QStringLiteral("VIEW-1"));
    EXPECT_EQ(labelOf(view, e.Label9[0])->text(), QStringLiteral("5"));
    EXPECT_EQ(labelOf(view, e.Label9[1])->text(), QStringLiteral("7"));
    EXPECT_EQ(labelOf(view, e.Label9[2])->text(), QString());
    EXPECT_EQ(labelOf(view, e.Label9[8])->text(), QString()) << "slot 2 holds nothing";
    EXPECT_EQ(labelOf(view, e.Label20[0])->text(), QStringLiteral("1"));
    EXPECT_EQ(labelOf(view, e.Label2[0])->text(), QStringLiteral("RED"));
}

}  // namespace
}  // namespace qv
