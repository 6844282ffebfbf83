#include "platform/forms/FormViewLayout.h"

#include <QFontInfo>
#include <QFontMetrics>

#include <algorithm>
#include <cmath>
#include <map>

namespace qv {

namespace {

struct Span {
    int start = 0;
    int size = 0;
};

int roundedPixels(double twips, int perPixel) { return int(std::floor(twips / perPixel + 0.5)); }

// Length of the run of equal steps that starts at starts[i] (1 when none).
size_t runLength(const std::vector<int>& starts, size_t i) {
    if (i + 1 >= starts.size()) return 1;
    const int step = starts[i + 1] - starts[i];
    size_t j = i + 1;
    while (j + 1 < starts.size() && starts[j + 1] - starts[j] == step) ++j;
    return j - i + 1;
}

// The spans of one axis for cells of one size whose starts are `starts`
// (sorted, distinct).
void mapGroup(const std::vector<int>& starts, int size, int perPixel, std::map<int, Span>& out) {
    size_t i = 0;
    while (i < starts.size()) {
        size_t n = runLength(starts, i);
        // Two cells that only begin a longer run elsewhere are no run of their own.
        if (n == 2 && runLength(starts, i + 1) > 2) n = 1;
        if (n == 1) {
            const int a = roundedPixels(starts[i], perPixel);
            const int b = roundedPixels(double(starts[i]) + size, perPixel);
            out[starts[i]] = {a, size > 0 ? std::max(1, b - a) : 0};
            ++i;
            continue;
        }
        const int step = starts[i + 1] - starts[i];
        // A whole-pixel pitch no wider than the twips': the run stays inside
        // the room the twips give it.
        const int pitch = std::max(1, step / perPixel);
        int cell;
        if (size < step)
            cell = pitch > 1 ? std::clamp(roundedPixels(size, perPixel), 1, pitch - 1) : 1;
        else
            cell = pitch + roundedPixels(size - step, perPixel);
        if (size <= 0) cell = 0;
        const double centre = (double(starts[i]) + starts[i + n - 1]) / 2 / perPixel;
        const int first = int(std::floor(centre - double(n - 1) * pitch / 2 + 0.5));
        for (size_t k = 0; k < n; ++k) out[starts[i + k]] = {first + int(k) * pitch, cell};
        i += n;
    }
}

// Maps one axis of every cell: cells are grouped by their size.
std::vector<Span> mapAxis(const std::vector<Span>& twips, int perPixel) {
    std::map<int, std::vector<int>> startsBySize;
    for (const Span& s : twips) startsBySize[s.size].push_back(s.start);
    std::map<int, std::map<int, Span>> spans;
    for (auto& [size, starts] : startsBySize) {
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        mapGroup(starts, size, perPixel, spans[size]);
    }
    std::vector<Span> out;
    out.reserve(twips.size());
    for (const Span& s : twips) out.push_back(spans[s.size][s.start]);
    return out;
}

}  // namespace

std::vector<QRect> pixelRectsOf(const std::vector<QRect>& twips, int twipsPerPixel) {
    std::vector<Span> xs, ys;
    xs.reserve(twips.size());
    ys.reserve(twips.size());
    for (const QRect& r : twips) {
        xs.push_back({r.x(), std::max(0, r.width())});
        ys.push_back({r.y(), std::max(0, r.height())});
    }
    const std::vector<Span> px = mapAxis(xs, twipsPerPixel), py = mapAxis(ys, twipsPerPixel);
    std::vector<QRect> out;
    out.reserve(twips.size());
    for (size_t i = 0; i < twips.size(); ++i) out.emplace_back(px[i].start, py[i].start, px[i].size, py[i].size);
    return out;
}

QFont fittedFont(const QFont& font, const QRect& room, int flags, const QString& text) {
    constexpr double kSmallest = 3.0;  // points
    QFont f = font;
    if (text.isEmpty() || room.isEmpty()) return f;
    double size = f.pointSizeF() > 0 ? f.pointSizeF() : QFontInfo(f).pointSizeF();
    while (size > kSmallest) {
        const QRect need = QFontMetrics(f).boundingRect(room, flags, text);
        if (need.width() <= room.width() && need.height() <= room.height()) break;
        size = std::max(kSmallest, size - 0.5);
        f.setPointSizeF(size);
    }
    return f;
}

}  // namespace qv
