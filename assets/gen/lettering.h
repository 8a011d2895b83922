#pragma once

#include <QFont>
#include <QImage>
#include <QString>

#include <functional>

namespace assetgen {

// Lettering is filled from the glyph outlines (no hinting, no system font settings), so a
// run gives the same pixels on every machine with the same fonts. Coverage is kept as an
// 8-bit alpha image cropped to the ink; it is quantised when it is painted.
struct Ink {
  QImage alpha;  // Format_Grayscale8, cropped to the ink
  bool empty() const { return alpha.isNull(); }
};

// Loads the fonts the art uses from their files. Throws when one is missing.
void loadFonts();
// A font of the given family ("DejaVu Sans", "DejaVu Sans Condensed") and weight.
QFont artFont(const QString& family, int weight);

// Coverage is rounded to this many steps (0 and full included) when the ink is made.
inline constexpr int kInkLevels = 5;

// The ink of `text` at a pixel size (fractional sizes allowed), moved down by yPhase pixels
// before rasterising and slanted by `shear` (0.2 leans the tops right by a fifth of the height).
Ink inkOf(const QString& text, const QFont& font, double pixelSize, double yPhase = 0.0,
          double shear = 0.0);
// The largest ink of `text` in this font whose height is exactly `rows`.
Ink inkOfHeight(const QString& text, const QFont& font, int rows, double shear = 0.0);

// The largest ink of `text` in this font no wider than maxWidth.
Ink inkOfWidth(const QString& text, const QFont& font, int maxWidth, double shear = 0.0);

// Grows the ink by `radius` pixels in every direction (for outlines).
Ink dilate(const Ink& ink, int radius);

// Paints ink onto target with its top-left at (x, y): each pixel is blended from the target
// towards fill(x, y) by the (already quantised) coverage.
void paintInk(QImage& target, const Ink& ink, int x, int y, const std::function<QRgb(int, int)>& fill);
inline void paintInk(QImage& target, const Ink& ink, int x, int y, QRgb colour) {
  paintInk(target, ink, x, y, [colour](int, int) { return colour; });
}

}  // namespace assetgen
