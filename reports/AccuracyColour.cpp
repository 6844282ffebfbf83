/*
 * Judges dispensed lines by two tests in turn, first the amount against its nominal, then the
 * grams against their target. Values that are not finite are made 0 before a record's line is
 * judged.
 */
#include "reports/AccuracyColour.h"

#include "platform/Values.h"
#include "store/HistorySideRecords.h"
#include "store/LineRecord.h"

#include <cmath>

namespace qv {

namespace {
// Far below the resolution of the stored figures, far above float noise.
constexpr double kPercentSlack = 1e-4, kGramSlack = 1e-6;
}  // namespace

float finiteOrZero(float v) { return std::isfinite(v) ? v : 0.0f; }

double lineAmount(const LineRecord& line, int i) {
    const double v = leadingValue(line.amounts[size_t(i)]);
    return std::isfinite(v) ? v : 0.0;
}

std::optional<int> lineAccuracyColour(double a, double n, double t, double d) {
    if (!(a > 0.0 && n > 0.0)) return std::nullopt;
    const double deviation = std::fabs(1.0 - a / n) * 100.0;
    // For 102 against 100 the binary result lies a hair above 2, which the slack absorbs. A
    // weighing that is off does not count while the amount is good.
    if (!(deviation > 2.0 + kPercentSlack)) return accuracy::kGood;
    return std::fabs(t - d) > 0.02 + kGramSlack ? accuracy::kBothOff : accuracy::kAmountOff;
}

std::optional<int> lineAccuracyColour(const LineRecord& line, const NominalAmountsRecord& nominal,
                                      const WeighResultsRecord& weighed, int i) {
    const size_t k = size_t(i);
    // Grams are stored times 100, so 1250 means 12.5 g.
    return lineAccuracyColour(lineAmount(line, i), finiteOrZero(nominal.amounts[k]),
                              double(finiteOrZero(weighed.targetGramsX100[k])) / 100.0,
                              double(finiteOrZero(weighed.dispensedGramsX100[k])) / 100.0);
}

int recordAccuracyColour(const LineRecord& line, const NominalAmountsRecord& nominal, const WeighResultsRecord& weighed) {
    int worst = accuracy::kGood;
    for (int i = 0; i < LineRecord::kLines; ++i) {
        const auto c = lineAccuracyColour(line, nominal, weighed, i);
        // Nothing is worse, so the search can stop. The colour numbers do not rank by severity (12
        // is worse than 14), so a plain maximum would be wrong.
        if (c == accuracy::kBothOff) return accuracy::kBothOff;
        if (c == accuracy::kAmountOff) worst = accuracy::kAmountOff;
    }
    return worst;
}

}  // namespace qv
