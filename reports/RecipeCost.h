#pragma once

#include <QByteArray>
#include <vector>

namespace qv {

class IngredientDatabase;

// One line of a recipe as a view shows it: the ingredient code and its amount
// (% or g/l).
struct CostLine {
    QByteArray code;
    double amount = 0;
};

// The cost of the lines from the unit prices of the first ingredient data
// set: amount / 100 (ingredient measured in %) or / 1000 (g/l) times the unit
// price. Lines without a code or an amount above 0, and ingredients the
// database does not hold, add nothing; a failed look-up is logged and adds
// nothing either.
float recipeCost(IngredientDatabase& db, const std::vector<CostLine>& lines);

}  // namespace qv
