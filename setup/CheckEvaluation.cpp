/*
 * Compares the four heads' weights through the texts of the result grid. bestReference runs
 * deviations for each head as reference and picks the smallest sum, and the record functions pack
 * the grid's texts into log records, so deviationRecord reflects whichever reference was computed
 * last.
 */
#include "setup/CheckEvaluation.h"

#include "platform/Values.h"

#include <cmath>

namespace qv::evaluation {

namespace {

float valueIn(const CheckGrid& grid, int index) { return float(leadingValue(grid.cell(index).toLatin1())); }
float weight(const CheckGrid& grid, int head) { return valueIn(grid, 11 + head); }

}  // namespace

float deviations(CheckGrid& grid, int r) {
    float sum = 0;
    for (int k = 1; k <= 4; ++k) grid.setCell(15 + k, QString());
    const float wr = weight(grid, r);
    if (wr < kReferenceAtLeast) return sum;
    for (int k = 1; k <= 4; ++k) {
        const float wk = weight(grid, k);
        if (!(wk > kReferenceAtLeast)) continue;
        // With a reference of 1000 g and a head at 998 g, d is 0.002: that fraction goes into the
        // sum, while the cell gets 0.20 percent.
        const float d = std::fabs(wr - wk) / wr;
        sum += d;
        grid.setCell(15 + k, QString::fromLatin1(formatPicture(d * 100.0f, "#0.00")));
    }
    return sum;
}

int bestReference(CheckGrid& grid) {
    int best = 0;
    float bestSum = 99999.0f;
    // Each pass rewrites the deviation row, so on return it belongs to reference 4, not to the
    // head returned; calling deviations with that head brings its row back.
    for (int r = 1; r <= 4; ++r) {
        const float sum = deviations(grid, r);
        if (!(sum > 0)) continue;
        grid.setCell(19 + r, QString::fromLatin1(formatPicture(sum, "#0.000")));
        if (sum < bestSum) {
            best = r;
            bestSum = sum;
        }
    }
    return best;
}

int firstUsableHead(const CheckGrid& grid) {
    for (int k = 1; k <= 4; ++k)
        if (weight(grid, k) >= kReferenceAtLeast) return k;
    return 0;
}

QByteArray deviationRecord(const CheckGrid& grid) {
    QByteArray rec(30, ' ');
    for (int k = 1; k <= 4; ++k) {
        float v = valueIn(grid, 15 + k);
        if (v > kDeviationCap) v = kDeviationCap;
        rec.replace(12 + 4 * (k - 1), 4, fitField(formatPicture(v, "0.00"), 4));
    }
    return rec;
}

QByteArray weightRecord(const CheckGrid& grid) {
    QByteArray rec(30, ' ');
    for (int k = 1; k <= 4; ++k) rec.replace(7 * (k - 1), 7, fitField(formatPicture(weight(grid, k), "0000.00"), 7));
    return rec;
}

}  // namespace qv::evaluation
