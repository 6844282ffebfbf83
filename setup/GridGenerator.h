#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace qv {

class SettingsDatabase;

// Rows per column of ten rack places for the highest bottle number in use:
// 10 from 100 bottles up; 2, 4, 6 or 8 for 20, 40, 60 or 80; otherwise 0.
int16_t gridRowsFor(int16_t bottleCount);

// Whether rack place 1..180 exists on a machine of `bottleCount` bottles: its
// row lies within gridRowsFor and the place within the count (100 below 100
// bottles). The teach screen shows the others as "-".
bool rackPlacePresent(int16_t bottleCount, int place);

// What the bottle-grid generator computes from: the first place, the two
// pitches, the two skews (each spread over the whole grid) and the heights
// every place gets. The four texts are stored as typed (records 2042..2045).
struct GridInputs {
    float x0 = 0, y0 = 0;          // X and Y of place 1
    float pitchX = 0, pitchY = 0;  // from one row to the next, from one column to the next
    float skewX = 0, skewY = 0;    // over all columns, over all rows of a column
    double z1 = 0, z2 = 0;         // heights as read; rounded to whole steps when written
    std::array<QString, 4> storedTexts;  // pitchX, pitchY, skewX, skewY as typed
};

// A number of the position table (settings file 66) as it is written:
// "000000" at the start of the record, which readers take from its first 7
// characters. Nothing when the whole number does not fit those 7 characters
// (below -999999 or above 9999999), since it would read back as another one.
std::optional<QByteArray> positionFieldText(double wholeSteps);
constexpr int64_t kLowestPositionField = -999999, kHighestPositionField = 9999999;

// X and Y of every rack place 1..180 (index 0 unused), whole steps.
struct GridPlaces {
    std::array<int64_t, 181> x{};
    std::array<int64_t, 181> y{};
};

struct GridOutcome {
    enum class Kind {
        BelowLimits,  // a first place or a pitch below 200 / 100 steps: nothing written, no message
        Refused,      // the grid cannot be laid out, a place in use would lie below 0, or a number
                      // would not fit its record: nothing written
        Written,
    } kind = Kind::BelowLimits;
    QString reason;  // why it was refused
};

// Whether the grid of `bottleCount` bottles can be laid out evenly; the
// reason when not (rows of 0, a count that is no whole number of columns of
// ten, more bottles than rack places).
QString gridLayoutFault(int16_t bottleCount);

// X(b) = X0 - (i-1) pitchX + (D-1) skewX / (C-1), Y(b) = Y0 - (D-1) pitchY +
// (i-1) skewY / (R-1) for place b = (D-1) x 10 + i, in 32-bit floats, rounded
// halves to even; C = bottleCount / 10 (at least 10), R = gridRowsFor. The
// grid must be one gridLayoutFault accepts.
GridPlaces computeGrid(int16_t bottleCount, const GridInputs& in);

// The generator: computes every place 1..180, checks it, and only then
// writes X, Y, Z1 and Z2 of each place into the position table (settings file
// 66) and the four grid texts into records 2042..2045. A place in use (one of
// 1..bottleCount, or one the teach screen's grid shows) must not come out
// below 0; a place beyond them keeps a negative X as it is and gets 0 for a
// negative Y. Every number must fit its record (positionFieldText), else
// nothing is written. Throws FileError when a write fails (the records before it are
// written then).
GridOutcome PUT160(SettingsDatabase& db, int16_t bottleCount, const GridInputs& in);

}  // namespace qv
