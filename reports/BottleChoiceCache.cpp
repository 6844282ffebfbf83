#include "reports/BottleChoiceCache.h"

#include "store/DoseArithmetic.h"
#include "store/IngredientDatabase.h"
#include "store/MachineTables.h"
#include "store/RecordBytes.h"

namespace qv {

namespace {
constexpr float kMaxChoiceConcentration = 1000.0f;

// The pair choice of chooseBottleAndAmount without a preferred pair, on a
// record already found.
BottleChoice choiceOf(const IngredientRecord& rec, float minDose, float value, float weight, float bath) {
    const QByteArray kindOverride = rec.kindOverride();
    const QByteArray baseKind = (kindOverride == "A" || kindOverride == "D") ? kindOverride : rec.kind();
    const int16_t kindFlag = baseKind == "A" ? 1 : 0;
    const float base = kindFlag ? bath : weight;
    const float divisor = bytes::trimBlanks(rec.unit()) == "%" ? 1.0f : 10.0f;
    BottleChoice out;
    for (int p = 1; p <= IngredientRecord::kPairs; ++p) {
        float c = rec.choiceConcentration(p);
        if (c > kMaxChoiceConcentration) c = 0.0f;
        if (!(c > 0.0f)) continue;
        float dye = 0.0f, amount = 0.0f;
        solutionAmount(kindFlag, base, c, value, dye, amount);
        out.bottle = rec.choiceBottle(p);
        out.grams = amount / divisor;
        if (out.grams >= minDose) break;
    }
    return out;
}

}  // namespace

BottleChoiceCache::BottleChoiceCache(IngredientDatabase& db, MachineTables& tables) : db_(db), tables_(tables) {}

BottleChoice BottleChoiceCache::choose(const QByteArray& code, float value, float weight, float bath) {
    const QByteArray key = bytes::trimBlanks(code).toUpper();
    auto hit = records_.constFind(key);
    if (hit != records_.constEnd()) {
        if (!*hit) return {};
        if (!(tables_.minDoseAmount >= 1.0f && tables_.minDoseAmount <= 10.0f)) tables_.minDoseAmount = 3.0f;
        return choiceOf(**hit, tables_.minDoseAmount, value, weight, bath);
    }
    ++reads_;
    float w = weight, conc = 0.0f, amount = 0.0f;
    int16_t bottle = 0;
    QByteArray kind, unit, raw;
    chooseBottleAndAmount(db_, tables_, bytes::trimBlanks(code), value, w, bath, kind, unit, raw, bottle, conc, amount);
    // The unit is set only when the code was found. A database that stays
    // locked through the retries counts as not holding the code for the rest
    // of the run, so that a run does not wait out the retries on every line.
    const bool found = !unit.isEmpty();
    records_.insert(key, found ? std::optional<IngredientRecord>(db_.ingredientBuffer) : std::nullopt);
    return {bottle, amount};
}

}  // namespace qv
