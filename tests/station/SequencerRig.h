#pragma once

#include "store/IngredientDatabase.h"
#include "store/IngredientRecord.h"
#include "store/RecipeRecord.h"
#include "store/RecipeStore.h"
#include "tests/station/JobsRig.h"
#include "tests/station/StationMachine.h"

#include <gtest/gtest.h>

namespace qv::test {

// The station machine as a test fixture, with recipes loaded through the job
// table and the operator's problem list.
class SequencerRig : public ::testing::Test, public StationMachine {
protected:
    // The ingredient database: code, kind ("D" or "A"), concentration %, bottle.
    void ingredients(const std::vector<Ingredient>& list) {
        writeBytes(IngredientDatabase::systemPath(), ingredientBytes(list));
    }
    // A recipe in the main store at `record`, queued into cup slot `slot`
    // and loaded by the job table.
    void loadRecipe(int16_t slot, int16_t record, const Recipe& r) {
        screen->recipes.recipeBuffer = recipeRecordOf(r);
        int16_t no = record, err = 0;
        screen->recipes.accessRecipeStore(RecipeStore::kWrite, no, RecipeStore::kMain, err);
        ASSERT_EQ(err, 0);
        screen->queueOrder().fill(slot, record, rig.clock.secondsSinceMidnight());
        screen->gggccc(slot);
        for (int i = 0; i < 20; ++i) screen->jobTable().advanceLoading();
    }

    // The operator empties the problem list.
    void clearProblemList() {
        for (int i = 4; i <= 28; ++i)
            if (screen->Text1.contains(i)) screen->Text1[i].setText(QString());
    }
    int32_t anomalyRecords() {
        int32_t n = 0;
        store.anomalies.accessAnomalyLog(0, n);
        return n;
    }
};

}  // namespace qv::test
