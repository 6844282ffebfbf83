/*
 * Sums a recipe's price by looking up each ingredient code and scaling its unit price by the
 * amount; lines that cannot be priced are skipped, so the total may cover only part of the recipe.
 */
#include "reports/RecipeCost.h"

#include "platform/Logging.h"
#include "platform/Values.h"
#include "store/IngredientDatabase.h"
#include "store/RecordBytes.h"

#include <cmath>
#include <exception>

namespace qv {

float recipeCost(IngredientDatabase& db, const std::vector<CostLine>& lines) {
    float price = 0;
    for (const CostLine& line : lines) {
        const QByteArray name = bytes::trimBlanks(line.code);
        // Written as a negation so that a NaN amount is skipped as well.
        if (name.isEmpty() || !(line.amount > 0)) continue;
        QByteArray key = fitField(name, 12);
        int16_t recNo = 0;
        float conc = 0;
        try {
            db.searchIngredientFile(6, recNo, key, conc);
        } catch (const std::exception& e) {
            qCWarning(lcApp) << "recipe cost: price of" << key << "not looked up:" << e.what();
            continue;
        }
        // The buffer holds the last record read when nothing matched.
        if (recNo <= 0) continue;
        const IngredientRecord& rec = db.ingredientBuffer;
        // At a unit price of 8, an amount of 2.5 in % adds 0.2, and 20 g/l adds 0.16.
        const float divisor = bytes::trimBlanks(rec.unit()) == "%" ? 100.0f : 1000.0f;
        const double unitPrice = leadingValue(rec.unitPrice());
        // One infinite or NaN price would otherwise spoil the whole sum.
        if (std::isfinite(unitPrice)) price += float(line.amount / double(divisor) * unitPrice);
    }
    return price;
}

}  // namespace qv
