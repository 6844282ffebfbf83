/*
 * Converts a label layout between its 16-bit elements and the texts of its edit boxes. Loading,
 * saving and drawing share the pairing in forEachBox, so a change there reaches all three. The
 * report font is kept out of that pairing because its element is stored in thousandths.
 */
#include "reports/LabelLayoutPanel.h"

#include "platform/Values.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace qv {

namespace {
// Element and its box, besides elements 1..43 in boxes 0..42 and element 49.
constexpr std::pair<int, int> kOtherBoxes[] = {{47, 46}, {48, 47}, {50, 49}, {51, 52}, {52, 53}};
constexpr int kReportFontElement = 49, kReportFontBox = 48;

template <class F>
void forEachBox(F f) {
    for (int k = 1; k <= 43; ++k) f(k, k - 1);
    for (const auto& [k, box] : kOtherBoxes) f(k, box);
}

double boxValue(const QString& text) {
    const double v = leadingValue(text.trimmed().toLatin1());
    return std::isfinite(v) ? v : 0;
}

// The value a save writes for a box; empty when it does not fit 16 bits.
std::optional<int16_t> savedValue(int box, const QString& text) {
    double v = boxValue(text);
    // A size of 8.5 is stored as 8500. The limit of 24 keeps the product within 16 bits.
    if (box == kReportFontBox) v = std::min(v, 24.0) * 1000;
    if (box == 52 || box == 53) v = std::min(v, 30000.0);
    // Rounded before the range test, so 32767.4 is accepted as 32767 and 32767.6 is refused.
    v = std::nearbyint(v);
    if (v < -32768 || v > 32767) return std::nullopt;
    return int16_t(v);
}
}  // namespace

void layoutToBoxes(const LabelLayoutRecord& layout, LayoutBoxes& boxes) {
    forEachBox([&](int k, int box) { boxes[size_t(box)] = QString::fromLatin1(formatPicture(double(layout.element(k)), "####0")); });
    boxes[kReportFontBox] = QString::fromLatin1(formatPicture(layout.element(kReportFontElement) / 1000.0, "####0.0##"));
}

std::vector<int> boxesToLayout(const LayoutBoxes& boxes, LabelLayoutRecord& layout) {
    std::vector<int> bad;
    // Filled as a copy, so a bad box leaves nothing half saved, while the remaining boxes are
    // still checked and reported together.
    LabelLayoutRecord next = layout;
    auto take = [&](int k, int box) {
        if (const auto v = savedValue(box, boxes[size_t(box)])) next.setElement(k, *v);
        else bad.push_back(box);
    };
    forEachBox(take);
    take(kReportFontElement, kReportFontBox);
    if (bad.empty()) layout = next;
    std::sort(bad.begin(), bad.end());
    return bad;
}

std::array<int16_t, 61> layoutFromBoxes(const LayoutBoxes& boxes) {
    // Elements without a pair in forEachBox, the report font among them, stay 0.
    std::array<int16_t, 61> e{};
    forEachBox([&](int k, int box) { e[size_t(k)] = int16_t(std::clamp(std::nearbyint(boxValue(boxes[size_t(box)])), -32768.0, 32767.0)); });
    return e;
}

}  // namespace qv
