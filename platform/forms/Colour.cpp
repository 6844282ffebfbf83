/*
 * Builds opaque RGB colours from a range-checked palette number or from three clamped parts.
 */
#include "platform/forms/Colour.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace qv {

namespace {
// Written as 0xAARRGGBB: entry 12, 0xFFFF0000, is full red.
constexpr QRgb palette[16] = {
    0xFF000000, 0xFF000080, 0xFF008000, 0xFF008080, 0xFF800000, 0xFF800080, 0xFF808000, 0xFFC0C0C0,
    0xFF808080, 0xFF0000FF, 0xFF00FF00, 0xFF00FFFF, 0xFFFF0000, 0xFFFF00FF, 0xFFFFFF00, 0xFFFFFFFF,
};
}  // namespace

QRgb Colour::paletteRgb(int n) {
    if (n < 0 || n > 15) throw std::out_of_range("palette colour " + std::to_string(n) + " is not 0..15");
    return palette[n];
}

Colour::Colour(int paletteNumber) : isDefault_(false), palette_(paletteNumber), rgb_(paletteRgb(paletteNumber)) {}

Colour Colour::rgb(int red, int green, int blue) {
    // Starts as the default colour, so palette_ stays -1; rgb(300, -5, 0) ends up as (255, 0, 0).
    Colour c;
    c.isDefault_ = false;
    c.rgb_ = qRgb(std::clamp(red, 0, 255), std::clamp(green, 0, 255), std::clamp(blue, 0, 255));
    return c;
}

}  // namespace qv
