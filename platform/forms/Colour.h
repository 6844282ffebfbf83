#pragma once

#include <QColor>
#include <QRgb>

namespace qv {

// A screen colour: a number of the standard 16-colour palette, an RGB triple,
// or "default" (the widget's own system colour, as a control has when its
// design sets none). Colours compare by the RGB they show, so palette 12 equals
// rgb(255, 0, 0).
class Colour {
public:
    constexpr Colour() = default;
    // Palette number 0..15 (0 black, 1 blue, 2 green, 3 cyan, 4 red,
    // 5 magenta, 6 brown, 7 light grey, 8 dark grey, 9 light blue, 10 light
    // green, 11 light cyan, 12 light red, 13 light magenta, 14 yellow, 15 white).
    // Any other number throws std::out_of_range.
    Colour(int paletteNumber);  // NOLINT: screens write setBackColor(12)

    // Each part is cut to 0..255.
    static Colour rgb(int red, int green, int blue);
    static QRgb paletteRgb(int paletteNumber);

    bool isDefault() const { return isDefault_; }
    // The palette number it was made from, -1 for an RGB or default colour.
    int paletteNumber() const { return palette_; }
    QRgb value() const { return rgb_; }
    QColor toQColor() const { return QColor(rgb_); }

    bool operator==(const Colour& o) const {
        return isDefault_ == o.isDefault_ && (isDefault_ || rgb_ == o.rgb_);
    }

private:
    bool isDefault_ = true;
    int palette_ = -1;
    QRgb rgb_ = 0;
};

inline Colour rgb(int red, int green, int blue) { return Colour::rgb(red, green, blue); }

}  // namespace qv
