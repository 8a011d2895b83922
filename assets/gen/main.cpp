// zemblox_assetgen: draws every picture and synthesises every sound the game carries.
//
//   zemblox_assetgen ART_DIR OUT_DIR [--contact FILE.png]
//
// ART_DIR holds the hand-drawn grids (assets/art). The output is the same, byte for byte,
// on every run. --contact also writes every picture at 3x onto one sheet for looking at.

#include "assets/gen/assetgen.h"
#include "assets/gen/lettering.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace assetgen {

QImage contactSheet(const std::vector<std::pair<QString, QImage>>& pictures) {
  constexpr int kScale = 3, kGap = 16, kLabel = 16, kWidth = 2000;
  struct Place {
    int x, y;
  };
  std::vector<Place> places;
  int x = kGap, y = kGap, rowHeight = 0;
  for (const auto& [name, image] : pictures) {
    // The 400 x 400 floor is one flat colour: a corner of it says all there is.
    QSize size = name == "fon" ? QSize(64, 64) * kScale : image.size() * kScale;
    size.setWidth(std::max(size.width(), 150));  // room for the label
    if (x + size.width() > kWidth && x > kGap) {
      x = kGap;
      y += rowHeight + kGap + kLabel;
      rowHeight = 0;
    }
    places.push_back({x, y});
    x += size.width() + kGap;
    rowHeight = std::max(rowHeight, size.height());
  }
  QImage sheet(kWidth, y + rowHeight + kGap + kLabel, QImage::Format_RGB32);
  sheet.fill(qRgb(96, 96, 104));
  QPainter p(&sheet);
  p.setPen(Qt::white);
  p.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
  for (size_t i = 0; i < pictures.size(); ++i) {
    const auto& [name, image] = pictures[i];
    const QImage shown = name == "fon" ? image.copy(0, 0, 64, 64) : image;
    p.drawText(places[i].x, places[i].y + 11, name + QStringLiteral("  %1x%2").arg(image.width()).arg(image.height()));
    p.drawImage(QRect(QPoint(places[i].x, places[i].y + kLabel), shown.size() * kScale), shown);
  }
  return sheet;
}

}  // namespace assetgen

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 3 && !(args.size() == 5 && args[3] == QStringLiteral("--contact"))) {
    std::fprintf(stderr, "usage: zemblox_assetgen ART_DIR OUT_DIR [--contact FILE.png]\n");
    return 2;
  }
  try {
    assetgen::loadFonts();
    const assetgen::ArtBook book = assetgen::ArtBook::load(args[1]);
    assetgen::Output out(args[2]);
    assetgen::makeScreens(book, out);
    assetgen::makeFigures(book, out);
    assetgen::makeTiles(book, out);
    assetgen::makeSounds(out);
    out.writeAll();
    if (args.size() == 5 && !assetgen::contactSheet(out.pictures()).save(args[4], "PNG"))
      throw std::runtime_error("cannot write " + args[4].toStdString());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zemblox_assetgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
