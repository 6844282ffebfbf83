/*
 * Computes the X and Y positions of 180 rack places from a start point, two pitches and two skews,
 * and writes them with two heights to the position file. PUT160 drives it: it checks inputs and
 * layout, calls computeGrid, turns the numbers into record texts and only then writes, so a
 * refusal leaves the database untouched. Places are numbered column by column, ten to a column,
 * starting at 1.
 */
#include "setup/GridGenerator.h"

#include "platform/Values.h"
#include "store/SettingsDatabase.h"
#include "store/SettingsRecordMap.h"

#include <cmath>

namespace qv {

namespace {

constexpr int kColumns = 18, kRows = 10, kPlaces = kColumns * kRows;

}  // namespace

// The range is tested after rounding, so the number tested is the number written. Halves go to the
// even neighbour: 2.5 gives 2 and 3.5 gives 4.
std::optional<QByteArray> positionFieldText(double wholeSteps) {
    if (!std::isfinite(wholeSteps)) return std::nullopt;
    const double v = roundHalfEven(wholeSteps);
    if (v < double(kLowestPositionField) || v > double(kHighestPositionField)) return std::nullopt;
    return formatPicture(v, "000000");
}

// Below 100 bottles the rack keeps ten columns and fills fewer rows, so 40 bottles give 4 rows. A
// result of 0 means the count cannot be laid out.
int16_t gridRowsFor(int16_t bottleCount) {
    if (bottleCount >= 100) return 10;
    switch (bottleCount) {
    case 20: return 2;
    case 40: return 4;
    case 60: return 6;
    case 80: return 8;
    default: return 0;
    }
}

bool rackPlacePresent(int16_t bottleCount, int place) {
    if (place < 1 || place > kPlaces) return false;
    // Place 13 is row 12 % 10 + 1 = 3. With 20 bottles only rows 1 and 2 exist, so 13 is absent
    // while 12 is present.
    const int row = (place - 1) % kRows + 1;
    const int limit = bottleCount >= 100 ? bottleCount : 100;
    return row <= gridRowsFor(bottleCount) && place <= limit;
}

QString gridLayoutFault(int16_t bottleCount) {
    if (gridRowsFor(bottleCount) == 0)
        return QStringLiteral("%1 bottles give no rows (below 100 only 20, 40, 60 or 80 can be laid out)").arg(bottleCount);
    if (bottleCount > kPlaces) return QStringLiteral("%1 bottles are more than the %2 rack places").arg(bottleCount).arg(kPlaces);
    if (bottleCount >= 100 && bottleCount % kRows != 0)
        return QStringLiteral("%1 bottles are no whole number of columns of ten").arg(bottleCount);
    return QString();
}

namespace {

// Clamps before the cast, because converting a double outside the int64_t range is undefined
// behaviour; 9.0e18 lies just inside that range.
int64_t wideWhole(float v) {
    const double r = roundHalfEven(double(v));
    constexpr double kLimit = 9.0e18;
    if (!(r > -kLimit)) return int64_t(-kLimit);  // NaN too: out of every field
    if (r > kLimit) return int64_t(kLimit);
    return int64_t(r);
}

}  // namespace

GridPlaces computeGrid(int16_t bottleCount, const GridInputs& in) {
    const float columns = float(bottleCount / 10 < 10 ? 10 : bottleCount / 10);
    const float rows = float(gridRowsFor(bottleCount));
    GridPlaces g;
    for (int d = 1; d <= kColumns; ++d) {
        for (int i = 1; i <= kRows; ++i) {
            const int b = (d - 1) * kRows + i;
            // The skew is spread evenly over the columns: with 100 bottles there are 10, so a
            // skewX of 90 moves column 4 by 3 x 90 / 9 = 30 and column 10 by the full 90. Columns
            // beyond the layout continue the same line.
            const float x = in.x0 - float(i - 1) * in.pitchX + float(d - 1) * in.skewX / (columns - 1.0f);
            const float y = in.y0 - float(d - 1) * in.pitchY + float(i - 1) * in.skewY / (rows - 1.0f);
            // Kept wide: a place off every scale is refused by the caller, not turned into 0.
            g.x[size_t(b)] = wideWhole(x);
            g.y[size_t(b)] = wideWhole(y);
        }
    }
    return g;
}

GridOutcome PUT160(SettingsDatabase& db, int16_t bottleCount, const GridInputs& in) {
    GridOutcome out;
    // Inputs below these minimums return without a reason, unlike the refusals that follow. A NaN
    // passes these comparisons and is caught by the isfinite loop.
    if (in.x0 < 200 || in.y0 < 200 || in.pitchX < 100 || in.pitchY < 100) return out;
    out.kind = GridOutcome::Kind::Refused;
    if (const QString fault = gridLayoutFault(bottleCount); !fault.isEmpty()) {
        out.reason = fault;
        return out;
    }
    for (float v : {in.x0, in.y0, in.pitchX, in.pitchY, in.skewX, in.skewY}) {
        if (!std::isfinite(v)) {
            out.reason = QStringLiteral("an input is not a number");
            return out;
        }
    }
    const GridPlaces g = computeGrid(bottleCount, in);
    for (int b = 1; b <= kPlaces; ++b) {
        // A place counts as used by its number or by its row: with 20 bottles, place 20 by number
        // and place 92 because it lies in row 2 within the first 100.
        const bool inUse = b <= bottleCount || rackPlacePresent(bottleCount, b);
        if (inUse && (g.x[size_t(b)] < 0 || g.y[size_t(b)] < 0)) {
            out.reason = QStringLiteral("place %1 would lie at X %2, Y %3, below 0")
                             .arg(b)
                             .arg(g.x[size_t(b)])
                             .arg(g.y[size_t(b)]);
            return out;
        }
    }
    // Every text first: a number that does not fit its record refuses the
    // whole grid before anything is written.
    const std::optional<QByteArray> z1 = positionFieldText(double(in.z1)), z2 = positionFieldText(double(in.z2));
    if (!z1 || !z2) {
        out.reason = QStringLiteral("the height Z%1 = %2 does not fit the position table (%3 to %4)")
                         .arg(z1 ? 2 : 1)
                         .arg(QString::number(z1 ? in.z2 : in.z1, 'f', 0))
                         .arg(kLowestPositionField)
                         .arg(kHighestPositionField);
        return out;
    }
    std::array<QByteArray, kPlaces + 1> xText, yText;
    for (int b = 1; b <= kPlaces; ++b) {
        // Only unused places can still have a negative Y here, since used ones were refused above;
        // theirs is stored as 0. X is not raised and has to fit as it is.
        const int64_t y = g.y[size_t(b)] < 0 ? 0 : g.y[size_t(b)];
        const std::optional<QByteArray> xt = positionFieldText(double(g.x[size_t(b)])), yt = positionFieldText(double(y));
        if (!xt || !yt) {
            out.reason = QStringLiteral("place %1 would lie at X %2, Y %3, beyond what the position table holds (%4 to %5)")
                             .arg(b)
                             .arg(g.x[size_t(b)])
                             .arg(g.y[size_t(b)])
                             .arg(kLowestPositionField)
                             .arg(kHighestPositionField);
            return out;
        }
        xText[size_t(b)] = *xt;
        yText[size_t(b)] = *yt;
    }
    // All 180 places are written whatever the bottle count, so no position from an earlier, larger
    // layout remains.
    for (int b = 1; b <= kPlaces; ++b) {
        db.writeText(settings::kPositionFile, settings::positionRecord(b, settings::kPosX), xText[size_t(b)]);
        db.writeText(settings::kPositionFile, settings::positionRecord(b, settings::kPosY), yText[size_t(b)]);
        db.writeText(settings::kPositionFile, settings::positionRecord(b, settings::kPosZ1), *z1);
        db.writeText(settings::kPositionFile, settings::positionRecord(b, settings::kPosZ2), *z2);
    }
    // The four input texts are stored as given apart from trimming and fitting to the record
    // length, not rebuilt from the numbers.
    for (int k = 0; k < 4; ++k)
        db.writeText(settings::kPositionFile, int16_t(settings::kGantryGridFirst + k),
                     fitField(in.storedTexts[size_t(k)].trimmed().toLatin1(), SettingsDatabase::kRecordLength));
    out.kind = GridOutcome::Kind::Written;
    return out;
}

}  // namespace qv
