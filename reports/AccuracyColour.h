#pragma once

#include <cstdint>
#include <optional>

namespace qv {

struct LineRecord;
struct NominalAmountsRecord;
struct WeighResultsRecord;

// How accurately a dispensed line met its recipe, as a palette colour:
// light red (12) when the amount is more than 2 % off its nominal amount and
// the weighing more than 0.02 g off its target, yellow (14) when only the
// amount is off, light grey (7) otherwise.
namespace accuracy {
constexpr int kGood = 7, kAmountOff = 14, kBothOff = 12;
}

// a = dispensed amount, n = nominal amount, t and d = target and dispensed
// grams. Nothing when the line takes no part (a or n not above 0). The
// limits are judged on the decimal values, so that 2 % and 0.02 g exactly
// are within them whatever the float rounding of the stored figures.
std::optional<int> lineAccuracyColour(double a, double n, double t, double d);
// The same for line i of a record with its side records.
std::optional<int> lineAccuracyColour(const LineRecord& line, const NominalAmountsRecord& nominal,
                                      const WeighResultsRecord& weighed, int i);

// The worst colour of the record's lines; light grey when no line takes part.
int recordAccuracyColour(const LineRecord& line, const NominalAmountsRecord& nominal, const WeighResultsRecord& weighed);

// The amount of line i (0..14) as a number; a value that is not finite reads as 0.
double lineAmount(const LineRecord& line, int i);
// A stored float that is not finite reads as 0.
float finiteOrZero(float v);

}  // namespace qv
