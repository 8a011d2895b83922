#include "assets/gen/assetgen.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace assetgen {
namespace {

constexpr int kCell = 16;

QImage renderGrid(const ArtBook& book, const std::string& grid, const std::string& palette,
                  QRgb empty = qRgb(255, 255, 255)) {
  const Grid& g = book.grid(grid);
  SymbolCanvas canvas(g.width, g.height);
  canvas.stamp(g, 0, 0);
  return canvas.render(book.palette(palette), empty);
}

Figure gridFigure(const ArtBook& book, const std::string& grid, const std::string& palette) {
  const Grid& g = book.grid(grid);
  SymbolCanvas canvas(g.width, g.height);
  canvas.stamp(g, 0, 0);
  return {canvas.render(book.palette(palette), qRgb(255, 255, 255)), canvas.silhouette()};
}

// A small fixed hash: flame texture that is the same on every run.
double noise(int x, int y, int seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return double(h & 0xffff) / 65535.0;
}

// Flame colours from the hot core outwards; every flame pixel is one of these.
const QRgb kFlameBands[] = {0xfffffbe0, 0xffffe04a, 0xffffa52a, 0xffff6a1f, 0xffd8301c};

QRgb flameColour(double t) {  // t: 0 at the axis .. 1 at the edge
  if (t < 0.30) return kFlameBands[0];
  if (t < 0.52) return kFlameBands[1];
  if (t < 0.72) return kFlameBands[2];
  if (t < 0.88) return kFlameBands[3];
  return kFlameBands[4];
}

// How big a flame is at column c of the sheet: small, full, small again; the same from
// both ends, so a flame grows as fast as it dies down.
double flameSize(int column) {
  static const double half[7] = {0.34, 0.55, 0.74, 0.88, 0.97, 1.0, 1.0};
  return half[std::min(column, 13 - column)];
}

// Distance from the flame's axis for piece `piece`, in units of the flame's half width
// (<= 1 is flame). x, y are pixel centres in the cell, 0..16.
double flameDistance(int piece, double x, double y, double halfWidth) {
  const double c = 8.0;
  auto along = [&](double across) { return std::fabs(across - c) / halfWidth; };
  auto cap = [&](double px, double py) { return std::hypot(px - c, py - c) / halfWidth; };
  switch (piece) {
    case 0: {  // centre: both arms and a round heart
      const double heart = std::hypot(x - c, y - c) / (halfWidth * 1.2);
      return std::min({along(y), along(x), heart});
    }
    case 1: return along(y);                        // horizontal arm
    case 2: return x <= c ? along(y) : cap(x, y);   // end of an arm to the right
    case 3: return x >= c ? along(y) : cap(x, y);   // end of an arm to the left
    case 4: return along(x);                        // vertical arm
    case 5: return y >= c ? along(x) : cap(x, y);   // end of an arm upwards
    case 6: return y <= c ? along(x) : cap(x, y);   // end of an arm downwards
  }
  return 99;
}

QImage flameCell(int column, int piece) {
  QImage cell(kCell, kCell, QImage::Format_RGB32);
  cell.fill(kFloor);
  const double size = flameSize(column);
  const int look = std::min(column, 13 - column);  // the texture too is symmetric in time
  const double halfWidth = 6.0 * size;
  for (int y = 0; y < kCell; ++y)
    for (int x = 0; x < kCell; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      // Ripples along the arm, with a period that divides the cell so arms join seamlessly.
      const double along = (piece == 4 || piece == 5 || piece == 6) ? py : px;
      const double ripple = 1.0 + 0.13 * std::sin(along * 3.14159265358979 / 4.0 + look * 1.7);
      double t = flameDistance(piece, px, py, halfWidth * ripple);
      t += (noise(x, y, look * 8 + piece) - 0.5) * 0.12;
      if (t <= 1.0) cell.setPixel(x, y, flameColour(std::max(0.0, t)));
    }
  return cell;
}

// A brick catching fire and burning away: tongues of flame climb out of the joints while
// the bricks char and crumble, then only embers are left. Unlike the arms this runs one
// way: column 13 is the first tick, column 0 the last.
QImage burningBrick(const QImage& brick, int column) {
  const int age = 13 - column;  // ticks since the blast
  QImage cell(kCell, kCell, QImage::Format_RGB32);
  cell.fill(kFloor);
  const double charred = std::min(1.0, age / 8.0);
  // Share of the brick that has crumbled away: nothing for a while, then fast.
  const double crumbled = age < 5 ? 0.0 : std::min(1.0, (age - 4) / 6.0);
  // Strength of the fire: catches, roars, dies down.
  static const double strength[14] = {0.35, 0.55, 0.75, 0.9, 1.0, 1.0, 1.0, 0.95, 0.85, 0.7, 0.55, 0.4, 0.25, 0.12};
  const double fire = strength[age];
  for (int y = 0; y < kCell; ++y)
    for (int x = 0; x < kCell; ++x) {
      // Crumbling starts at the top: the wall sinks as it burns.
      const double height = double(kCell - y) / kCell;
      if (noise(x, y, 7) * 0.5 + height * 0.5 >= crumbled) {
        const QRgb b = brick.pixel(x, y);
        auto dim = [&](int v, int to) { return int(std::lround(v + (to - v) * charred * 0.8)); };
        cell.setPixel(x, y, qRgb(dim(qRed(b), 40), dim(qGreen(b), 12), dim(qBlue(b), 8)));
      }
      // Tongues: each column of the cell has its own height, flickering with the tick.
      const double tongue = 0.5 + 0.5 * std::sin(x * 0.9 + age * 2.1) * std::cos(x * 0.45 - age * 0.7);
      const double top = kCell * (1.0 - fire * (0.45 + 0.55 * tongue));
      const double py = y + 0.5;
      if (py >= top) {
        const double u = (kCell - py) / std::max(1.0, kCell - top);  // 0 at the root, 1 at the tip
        const double t = std::clamp(u * 0.9 + (noise(x, y, 50 + age) - 0.5) * 0.2 + (1.0 - fire) * 0.6, 0.0, 1.0);
        cell.setPixel(x, y, flameColour(t));
      }
    }
  // Embers left on the floor as the fire dies.
  if (age >= 10)
    for (int y = 8; y < kCell; ++y)
      for (int x = 1; x < kCell - 1; ++x)
        if (cell.pixel(x, y) == kFloor && noise(x, y, 200 + age) < 0.16 - (age - 10) * 0.03)
          cell.setPixel(x, y, kFlameBands[age < 12 ? 3 : 4]);
  return cell;
}

}  // namespace

void makeTiles(const ArtBook& book, Output& out) {
  // The bomb, two frames side by side.
  {
    QImage sheet(2 * kCell, kCell, QImage::Format_RGB32), mask(sheet.size(), QImage::Format_RGB32);
    QPainter ps(&sheet), pm(&mask);
    for (int k = 0; k < 2; ++k) {
      const Figure f = gridFigure(book, "bomb-" + std::to_string(k), "bomb");
      ps.drawImage(k * kCell, 0, f.colours);
      pm.drawImage(k * kCell, 0, f.silhouette);
    }
    ps.end();
    pm.end();
    out.masked8("bomba", "bombamask", maskedPair(sheet, mask));
  }
  {
    const Figure cup = gridFigure(book, "kubok", "kubok");
    out.masked8("kubok", "kubokMaska", maskedPair(cup.colours, cup.silhouette));
  }

  const QImage brick = renderGrid(book, "kirpich", "kirpich");
  {
    QImage fire(14 * kCell, 8 * kCell, QImage::Format_RGB32);
    QPainter p(&fire);
    for (int piece = 0; piece < 7; ++piece)
      for (int column = 0; column < 14; ++column) p.drawImage(column * kCell, piece * kCell, flameCell(column, piece));
    for (int column = 0; column < 14; ++column) p.drawImage(column * kCell, 7 * kCell, burningBrick(brick, column));
    p.end();
    out.bmp24("fire", fire);
  }
  {
    QImage floor(400, 400, QImage::Format_RGB32);
    floor.fill(kFloor);
    out.bmp24("fon", floor);
  }
  out.bmp24("block", renderGrid(book, "block", "block"));
  out.bmp24("kirpich", brick);

  for (const char* kind : {"B", "F"}) {
    QImage sheet(2 * kCell, kCell, QImage::Format_RGB32);
    QPainter p(&sheet);
    for (int k = 0; k < 2; ++k) {
      const Grid& frame = book.grid("bonus-frame");
      const Grid& icon = book.grid(kind[0] == 'B' ? "icon-bomb" : "icon-flame");
      SymbolCanvas canvas(kCell, kCell);
      canvas.stamp(frame, 0, 0);
      canvas.stamp(icon, (kCell - icon.width) / 2, (kCell - icon.height) / 2);
      p.drawImage(k * kCell, 0, canvas.render(book.palette("bonus-" + std::to_string(k)), qRgb(0, 0, 0)));
    }
    p.end();
    out.bmp8(QStringLiteral("bonus") + kind, sheet);
  }
}

}  // namespace assetgen
