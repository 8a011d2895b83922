/*
 * Turns text into pixel coverage images and puts them onto pictures. After loadFonts has
 * registered the font files, artFont builds a font, and inkOf fills the text's outline into an
 * 8-bit alpha image cropped to its ink. inkOfHeight and inkOfWidth call inkOf many times to find a
 * size that meets a pixel height or width. dilate thickens an ink for outlines, and paintInk
 * blends an ink into a target image.
 */
#include "assets/gen/lettering.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace assetgen {

void loadFonts() {
  static const char* const files[] = {
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf",
  };
  // Stops at the first file Qt cannot register, so later fonts are not loaded either.
  for (const char* file : files)
    if (QFontDatabase::addApplicationFont(QString::fromLatin1(file)) < 0)
      throw std::runtime_error(std::string("cannot load font ") + file);
}

QFont artFont(const QString& family, int weight) {
  QFont font(family);
  font.setWeight(QFont::Weight(weight));
  font.setHintingPreference(QFont::PreferNoHinting);
  // With merging off, characters missing from the family are not filled in from other installed
  // fonts.
  font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline));
  font.setKerning(true);
  return font;
}

Ink inkOf(const QString& text, const QFont& font, double pixelSize, double yPhase, double shear) {
  // Outlines at a large fixed size, scaled down: independent of any pixel-size rounding.
  QFont big(font);
  // Outlines are built at 200 px, then scaled by pixelSize / 200.
  big.setPixelSize(200);
  QPainterPath path;
  path.addText(0, 0, big, text);
  const double scale = pixelSize / 200.0;
  QTransform t;
  t.translate(0, yPhase);
  t.shear(-shear, 0);
  // Qt applies these in reverse order: points are scaled, then sheared (ascenders have negative y,
  // so they move right), then moved down by yPhase.
  t.scale(scale, scale);
  path = t.map(path);
  const QRectF box = path.boundingRect();
  if (box.isEmpty()) return {};
  // One spare pixel on every side keeps antialiased edges inside the canvas. Box x 3.4..10.2 gives
  // left 2 and width 11.
  const int left = int(std::floor(box.left())) - 1, top = int(std::floor(box.top())) - 1;
  QImage canvas(int(std::ceil(box.right())) - left + 2, int(std::ceil(box.bottom())) - top + 2,
                QImage::Format_Grayscale8);
  canvas.fill(0);
  {
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(-left, -top);
    p.fillPath(path, Qt::white);
  }
  int x0 = canvas.width(), y0 = canvas.height(), x1 = -1, y1 = -1;
  for (int y = 0; y < canvas.height(); ++y) {
    uchar* line = canvas.scanLine(y);
    for (int x = 0; x < canvas.width(); ++x) {
      // With 5 levels, 255 becomes 4 → 255 and 64 becomes 1 → 63. 31 becomes 0, so it counts as no
      // ink and falls outside the crop.
      const int q = (line[x] * (kInkLevels - 1) + 127) / 255;
      line[x] = uchar(q * 255 / (kInkLevels - 1));
      if (q == 0) continue;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  }
  // Text whose coverage all rounds to zero, like empty text, gives an empty Ink.
  if (x1 < 0) return {};
  return {canvas.copy(x0, y0, x1 - x0 + 1, y1 - y0 + 1)};
}

Ink inkOfHeight(const QString& text, const QFont& font, int rows, double shear) {
  // Heights grow almost in proportion to the size: start from the proportional guess and
  // walk the sizes around it in small steps, keeping the largest that fits exactly.
  const Ink probe = inkOf(text, font, 100.0, 0.0, shear);
  if (probe.empty()) throw std::runtime_error("no ink for " + text.toStdString());
  // For 14 rows and a 72-row probe, the guess is about 19.44, so 97 sizes from 16.44 to 22.44 are
  // tried at four phases each.
  const double guess = 100.0 * rows / probe.alpha.height();
  Ink best;
  for (double size = guess - 3.0; size <= guess + 3.0; size += 1.0 / 16) {
    for (double phase : {0.0, 0.25, 0.5, 0.75}) {
      Ink ink = inkOf(text, font, size, phase, shear);
      // Sizes rise, so the last match is the largest size with exactly `rows` rows.
      if (!ink.empty() && ink.alpha.height() == rows) best = ink;
    }
  }
  if (best.empty()) throw std::runtime_error("lettering does not fit " + text.toStdString());
  return best;
}

Ink inkOfWidth(const QString& text, const QFont& font, int maxWidth, double shear) {
  double lo = 1.0, hi = 400.0;
  for (int k = 0; k < 40; ++k) {
    const double mid = (lo + hi) / 2;
    const Ink ink = inkOf(text, font, mid, 0.0, shear);
    // lo only moves to sizes whose ink fits, and empty inks push hi down. After 40 halvings the
    // interval is far below a pixel's effect.
    if (!ink.empty() && ink.alpha.width() <= maxWidth) lo = mid; else hi = mid;
  }
  return inkOf(text, font, lo, 0.0, shear);
}

Ink dilate(const Ink& ink, int radius) {
  const QImage& a = ink.alpha;
  QImage out(a.width() + 2 * radius, a.height() + 2 * radius, QImage::Format_Grayscale8);
  out.fill(0);
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) {
      int best = 0;
      for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
          // The limit r² + r gives a slightly fuller disc than r². At radius 2 it admits (1, 2)
          // but not (2, 2).
          if (dx * dx + dy * dy > radius * radius + radius) continue;
          // Output pixel (x, y) lies over source pixel (x - radius, y - radius), because the
          // output grows by radius on every side.
          const int sx = x - radius + dx, sy = y - radius + dy;
          if (sx < 0 || sy < 0 || sx >= a.width() || sy >= a.height()) continue;
          best = std::max(best, int(a.constScanLine(sy)[sx]));
        }
      out.scanLine(y)[x] = uchar(best);
    }
  return {out};
}

void paintInk(QImage& target, const Ink& ink, int x, int y, const std::function<QRgb(int, int)>& fill) {
  for (int iy = 0; iy < ink.alpha.height(); ++iy)
    for (int ix = 0; ix < ink.alpha.width(); ++ix) {
      const int tx = x + ix, ty = y + iy;
      if (tx < 0 || ty < 0 || tx >= target.width() || ty >= target.height()) continue;
      const int a = ink.alpha.constScanLine(iy)[ix];
      if (a == 0) continue;
      const QRgb bg = target.pixel(tx, ty), fg = fill(tx, ty);
      // Rounded blend: full coverage gives exactly the fill colour. fill is only called for pixels
      // that are covered and inside the target.
      auto mix = [a](int b, int f) { return (b * (255 - a) + f * a + 127) / 255; };
      target.setPixel(tx, ty, qRgb(mix(qRed(bg), qRed(fg)), mix(qGreen(bg), qGreen(fg)), mix(qBlue(bg), qBlue(fg))));
    }
}

}  // namespace assetgen
