#include "reports/BottleChoiceCache.h"

#include "store/DoseArithmetic.h"
#include "store/IngredientDatabase.h"
#include "store/MachineTables.h"
#include "store/RecordBytes.h"

namespace qv {

BottleChoiceCache::BottleChoiceCache(IngredientDatabase& db, MachineTables& tables) : db_(db), tables_(tables) {}

BottleChoice BottleChoiceCache::choose(const QByteArray& code, float value, float weight, float bath) {
    const float minDose = minDoseOf(tables_);
    if (!haveLast_ || code != lastCode_) {
        const QByteArray key = bytes::trimBlanks(code).toUpper();
        auto hit = records_.constFind(key);
        if (hit == records_.constEnd()) {
            ++reads_;
            // A database that stays locked through the retries counts as not
            // holding the code for the rest of the run, so that a run does not
            // wait out the retries on every line.
            const bool found = findIngredient(db_, code) > 0;
            hit = records_.insert(key, found ? std::optional<PairChoiceFields>(pairChoiceFields(db_.ingredientBuffer))
                                             : std::nullopt);
        }
        lastCode_ = code;
        last_ = *hit;
        haveLast_ = true;
    }
    if (!last_) return {};
    BottleChoice out;
    float conc = 0.0f;
    choosePair(*last_, 0, minDose, value, weight, bath, out.bottle, conc, out.grams);
    return out;
}

}  // namespace qv
