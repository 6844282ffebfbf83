// The recipe status pop-up of the store browser.
#include "station/QV09E.h"
#include "station/TX3507E.h"
#include "store/Store.h"

namespace qv {

// Opens the recipe status pop-up, building it on the first call and showing the same window again
// afterwards.
void QV09E::showRecipeStatus() {
    if (!recipeStatus_) {
        // The store is passed as a function so the kept window reads the current one: 1 stays 1,
        // other values give 2.
        recipeStatus_ = std::make_unique<TX3507E>(
            windows(), RecipeStatusServices{t_, recipes, store_.ingredients, store_.settings, store_.messages, clock_,
                                            yielder_, state.statusRecipeNumber,
                                            [this] { return int16_t(state.activeStore == 1 ? 1 : 2); }});
    }
    recipeStatus_->show();
}

}  // namespace qv
