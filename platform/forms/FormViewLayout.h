#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <vector>

namespace qv {

// Pixel rectangles for the twip rectangles of one control array. Plain
// rounding at 15 twips per pixel merges cells that lie one pixel apart and
// gives a regular grid rows of uneven height; so, on each axis, the cells of
// one size whose starts follow at one pitch get one whole-pixel pitch (the
// run centred where the twips put it, never wider), and a cell placed apart
// from the next keeps a gap of at least a pixel. Any other cell has its two
// edges rounded.
std::vector<QRect> pixelRectsOf(const std::vector<QRect>& twips, int twipsPerPixel);

// The font a caption is drawn in: `font`, or smaller where the caption would
// not fit `room` with the text flags given (a figure is never cut).
QFont fittedFont(const QFont& font, const QRect& room, int flags, const QString& text);

}  // namespace qv
