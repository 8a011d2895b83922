#include "assets/gen/assetgen.h"

#include <QPainter>

#include <cmath>
#include <string>

namespace assetgen {
namespace {

constexpr int kWalkW = 17, kWalkH = 22, kDeathW = 20, kDeathH = 22;

Figure fromCanvas(const SymbolCanvas& canvas, const Palette& palette) {
  return {canvas.render(palette, qRgb(255, 255, 255)), canvas.silhouette()};
}

SymbolCanvas walkCanvas(const ArtBook& book, int player, int frame, int facing) {
  static const char* const views[] = {"front", "back", "left", "left"};
  const bool mirrored = facing == 3;
  const std::string view = views[facing];
  // The head sinks one pixel into the shoulders on the long steps.
  const int bob = (frame == 1 || frame == 3) ? 1 : 0;
  SymbolCanvas canvas(kWalkW, kWalkH);
  canvas.stamp(book.grid("body-" + view + "-" + std::to_string(frame)), 0, 13, mirrored);
  canvas.stamp(book.grid("head" + std::to_string(player) + "-" + view), 0, bob, mirrored);
  return canvas;
}

const Palette& playerPalette(const ArtBook& book, int player) {
  return book.palette("player" + std::to_string(player));
}

// The burst a bomber turns into: a spiky fireball that swells, burns out from the middle
// and leaves a ring that thins away. Colours step in bands; no blending, so it stays crisp.
struct BurstStep {
  double radius;   // outer radius of the spikes' base
  double spike;    // how far spikes reach beyond it, as a share of the radius
  double hollow;   // inner radius where the fire has burnt out (0: solid)
  int heat;        // 0 white-hot .. 3 dull embers
};

QRgb burstColour(double depth, int heat) {
  // depth: 0 at the outer edge .. 1 at the centre
  static const QRgb bands[4][4] = {
      {0xffff3b1f, 0xffff8a1f, 0xffffd83f, 0xffffffff},
      {0xffe02a1a, 0xffff5a1f, 0xffffa52f, 0xffffe66f},
      {0xffa8141c, 0xffd8261c, 0xffff5a1f, 0xffff9a2f},
      {0xff6a0a14, 0xff9c121a, 0xffc81e1c, 0xffe0401f},
  };
  const int band = depth < 0.25 ? 0 : depth < 0.5 ? 1 : depth < 0.72 ? 2 : 3;
  return bands[heat][band];
}

}  // namespace

Figure walkFrame(const ArtBook& book, int player, int frame, int facing) {
  return fromCanvas(walkCanvas(book, player, frame, facing), playerPalette(book, player));
}

Figure deathFrame(const ArtBook& book, int player, int k) {
  const Palette& palette = playerPalette(book, player);
  const Figure standing = walkFrame(book, player, 0, 0);
  Figure f{QImage(kDeathW, kDeathH, QImage::Format_RGB32), QImage(kDeathW, kDeathH, QImage::Format_RGB32)};
  f.colours.fill(qRgb(255, 255, 255));
  f.silhouette.fill(qRgb(0, 0, 0));
  const QRgb outline = palette.tones.at('o')[0];

  // Frames 0..3: the figure itself, then a white flash, then glowing red as the burst
  // breaks out of it.
  if (k <= 3) {
    for (int y = 0; y < kWalkH; ++y)
      for (int x = 0; x < kWalkW; ++x) {
        if ((standing.silhouette.pixel(x, y) & 0xffffff) == 0) continue;
        QRgb c = standing.colours.pixel(x, y);
        if (k == 1) c = c == outline ? qRgb(255, 96, 64) : qRgb(255, 255, 255);
        if (k == 2) c = c == outline ? qRgb(120, 8, 16) : qRgb(255, qGreen(c) * 2 / 5, qBlue(c) / 4);
        if (k == 3) c = c == outline ? qRgb(90, 4, 12) : qRgb(200, qGreen(c) / 5, qBlue(c) / 8);
        f.colours.setPixel(x + 1, y, c);
        f.silhouette.setPixel(x + 1, y, qRgb(255, 255, 255));
      }
    if (k < 2) return f;
  }

  static const BurstStep steps[12] = {
      {0, 0, 0, 0},        {0, 0, 0, 0},        {2.5, 0.2, 0, 0},   {4.5, 0.35, 0, 0},
      {6.5, 0.4, 0, 0},    {8.0, 0.3, 0, 1},    {8.5, 0.2, 2.5, 1}, {9.0, 0.12, 4.5, 2},
      {9.3, 0.06, 6.0, 2}, {9.5, 0.0, 7.2, 3},  {9.5, 0.0, 8.1, 3}, {9.6, 0.0, 8.8, 3},
  };
  const BurstStep& s = steps[k];
  const double cx = 9.5, cy = 12.0;
  for (int y = 0; y < kDeathH; ++y)
    for (int x = 0; x < kDeathW; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      const double d = std::sqrt(dx * dx + dy * dy);
      const double angle = std::atan2(dy, dx);
      // Eight spikes, turned a little each frame so the burst seems to churn.
      const double edge = s.radius * (1.0 + s.spike * std::cos(8.0 * angle + 0.6 * k));
      if (d > edge || d < s.hollow) continue;
      const double span = edge - s.hollow;
      const double depth = s.hollow > 0 ? 1.0 - std::fabs((d - s.hollow) / span * 2.0 - 1.0)
                                         : 1.0 - d / edge;
      f.colours.setPixel(x, y, burstColour(depth, s.heat));
      f.silhouette.setPixel(x, y, qRgb(255, 255, 255));
    }
  return f;
}

void makeFigures(const ArtBook& book, Output& out) {
  for (int player = 1; player <= 2; ++player) {
    QImage sheet(kWalkW * 4, kWalkH * 4, QImage::Format_RGB32);
    QImage mask(sheet.size(), QImage::Format_RGB32);
    {
      QPainter ps(&sheet), pm(&mask);
      for (int facing = 0; facing < 4; ++facing)
        for (int frame = 0; frame < 4; ++frame) {
          const Figure f = walkFrame(book, player, frame, facing);
          ps.drawImage(kWalkW * frame, kWalkH * facing, f.colours);
          pm.drawImage(kWalkW * frame, kWalkH * facing, f.silhouette);
        }
    }
    const QString n = QString::number(player);
    out.masked8("bomber" + n, "bomber" + n + "mask", maskedPair(sheet, mask));

    QImage death(kDeathW * 12, kDeathH, QImage::Format_RGB32);
    QImage deathMask(death.size(), QImage::Format_RGB32);
    {
      QPainter ps(&death), pm(&deathMask);
      for (int k = 0; k < 12; ++k) {
        const Figure f = deathFrame(book, player, k);
        ps.drawImage(kDeathW * k, 0, f.colours);
        pm.drawImage(kDeathW * k, 0, f.silhouette);
      }
    }
    out.masked8("b" + n + "boom", "b" + n + "boomMask", maskedPair(death, deathMask));
  }
}

}  // namespace assetgen
