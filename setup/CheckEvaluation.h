#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace qv {

// The result grid of the balance check screen as the evaluation reads and
// writes it: weights in cells 12..15, deviations in % in cells 16..19 and
// the sums in cells 20..23 (head h = 1..4 at cell 11 + h, 15 + h, 19 + h).
// The evaluation works on the texts shown, so their rounding is part of the
// logged result.
class CheckGrid {
public:
    virtual ~CheckGrid() = default;
    virtual QString cell(int index) const = 0;
    virtual void setCell(int index, const QString& text) = 0;
};

// Comparison of the four heads' weights of one check.
namespace evaluation {

constexpr float kReferenceAtLeast = 300.0f;  // a reference below this gives no deviations
constexpr float kDeviationCap = 9.99f;

// AUADD: the deviation row against reference head r (1..4); returns the sum
// of the relative deviations as fractions, 0 when the reference weighs less
// than 300 g (the row then stays empty).
float deviations(CheckGrid& grid, int r);

// The sums for every reference (a sum above 0 is shown in its sum cell) and
// the head with the smallest one, a tie keeping the lower head; 0 when no
// reference gives a sum above 0.
int bestReference(CheckGrid& grid);

// The first head weighing at least 300 g, 0 when none: the reference of a
// check whose heads all agree (or of which only one has a weight).
int firstUsableHead(const CheckGrid& grid);

// A log 10 / 12 record as the deviation row shows it: 30 blanks with the
// four deviations, each at most 9.99, "0.00", in characters 13-28 (the
// accessor stamps characters 1-12). An empty cell is 0.00.
QByteArray deviationRecord(const CheckGrid& grid);
// A log 11 record: the four weights "0000.00" (each cut to 7 characters) in
// characters 1-28.
QByteArray weightRecord(const CheckGrid& grid);

}  // namespace evaluation
}  // namespace qv
