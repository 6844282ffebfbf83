#pragma once

#include "store/LabelLayoutFile.h"

#include <QString>
#include <array>
#include <vector>

namespace qv {

// The texts of the layout boxes Text2(0..53) of the history browser.
using LayoutBoxes = std::array<QString, 54>;

// A layout into its boxes (the other boxes are left as they are).
void layoutToBoxes(const LabelLayoutRecord& layout, LayoutBoxes& boxes);

// The boxes into the layout; elements without a box keep their values. A
// box whose value does not fit a 16-bit position refuses the whole save:
// the boxes at fault are returned and the layout is left unchanged.
std::vector<int> boxesToLayout(const LayoutBoxes& boxes, LabelLayoutRecord& layout);

// The layout values the label renderer draws with, read from the boxes at
// draw time (a value beyond 16 bits is limited to the range).
std::array<int16_t, 61> layoutFromBoxes(const LayoutBoxes& boxes);

}  // namespace qv
