#include "assets/gen/assetgen.h"
#include "assets/gen/lettering.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace assetgen {
namespace {

constexpr QRgb kMenuGround = 0xff000040;  // (0, 0, 64)
constexpr QRgb kStripBlue = 0xff000838;   // (0, 8, 56)
constexpr QRgb kFrameRed = 0xff7f0000;    // (127, 0, 0)
constexpr QRgb kBannerBlue = 0xff001996;  // (0, 25, 150)
constexpr QRgb kBannerRed = 0xffff0000;

const QString kSans = QStringLiteral("DejaVu Sans");
const QString kCondensed = QStringLiteral("DejaVu Sans Condensed");

QRgb lerp(QRgb a, QRgb b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  auto m = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
  return qRgb(m(qRed(a), qRed(b)), m(qGreen(a), qGreen(b)), m(qBlue(a), qBlue(b)));
}

// A colour from a vertical ramp, in a fixed number of flat steps (so the palette stays small).
QRgb ramp(const std::vector<QRgb>& stops, double t, int steps) {
  t = std::clamp(t, 0.0, 1.0);
  t = std::min(std::floor(t * steps), double(steps - 1)) / double(steps - 1);
  const double at = t * double(stops.size() - 1);
  const size_t i = std::min(size_t(at), stops.size() - 2);
  return lerp(stops[i], stops[i + 1], at - double(i));
}

// Menu-line lettering: warm gold with a dark drop shadow to the bottom right.
// Its ink (shadow included) fills exactly rows top..bottom and is centred on centreX.
// A line too wide for the frame at that height is made lower and stays vertically centred.
void menuLine(QImage& screen, const QString& text, int top, int bottom, double centreX) {
  const QFont font = artFont(kSans, QFont::Bold);
  Ink ink = inkOfHeight(text, font, bottom - top);
  for (int rows = bottom - top - 1; ink.alpha.width() + 1 > 100 && rows > 6; --rows) {
    ink = inkOfHeight(text, font, rows);
    top = (top + bottom - rows) / 2;
    bottom = top + rows;
  }
  const int width = ink.alpha.width() + 1;
  const int x = int(std::lround(centreX - width / 2.0));
  const int h = ink.alpha.height();
  paintInk(screen, ink, x + 1, top + 1, qRgb(0, 0, 16));
  paintInk(screen, ink, x, top, [&](int, int y) {
    return ramp({qRgb(255, 250, 200), qRgb(255, 214, 90), qRgb(240, 150, 40)}, double(y - top) / h, 5);
  });
}

// The title: heavy slanted letters with a fiery ramp, a dark outline and a deep extrusion
// towards the bottom right; the O is a bomb's body, its fuse burning up into a spark.
void titleLogo(const ArtBook& book, QImage& screen, int top, int bottom) {
  const QString title = QStringLiteral("ZEMBLOX");
  const QFont font = artFont(kCondensed, QFont::Bold);
  const double shear = 0.14;
  const int depth = 5, outline = 2;
  const Ink glyphs = inkOfWidth(title, font, screen.width() - 12 - 2 * outline - depth, shear);
  const Ink rim = dilate(glyphs, outline);
  const int x = (screen.width() - rim.alpha.width() - depth) / 2;
  const int y = bottom + 1 - rim.alpha.height() - depth;
  for (int d = depth; d >= 1; --d) {
    const QRgb side = lerp(qRgb(150, 30, 12), qRgb(50, 0, 24), double(d) / depth);
    paintInk(screen, rim, x + d, y + d, side);
  }
  paintInk(screen, rim, x, y, qRgb(16, 4, 24));
  const int gy = y + outline, gx = x + outline, gh = glyphs.alpha.height();
  auto clear = [&](int ax, int ay) {
    return ax < 0 || ay < 0 || glyphs.alpha.constScanLine(ay)[ax] == 0;
  };
  paintInk(screen, glyphs, gx, gy, [&](int px, int py) {
    const double t = double(py - gy) / gh;
    const QRgb c = ramp({qRgb(255, 255, 215), qRgb(255, 226, 70), qRgb(255, 140, 30), qRgb(215, 40, 20)}, t, 8);
    // A lit rim where the letter's edge faces the light (top left).
    const int ix = px - gx, iy = py - gy;
    const bool edge = clear(ix - 1, iy - 1) || clear(ix - 1, iy) || clear(ix, iy - 1);
    return edge ? lerp(c, qRgb(255, 255, 255), 0.55) : c;
  });

  // Where the O's top is: the middle of its topmost ink, between the end of "ZEMBL" and
  // the end of "ZEMBLO" (both measured the same way as the title itself).
  const double size = [&] {
    double lo = 1.0, hi = 400.0;
    for (int k = 0; k < 40; ++k) {
      const double mid = (lo + hi) / 2;
      if (inkOf(title, font, mid, 0.0, shear).alpha.width() <= glyphs.alpha.width()) lo = mid; else hi = mid;
    }
    return lo;
  }();
  const int oLeft = inkOf(QStringLiteral("ZEMBL"), font, size, 0.0, shear).alpha.width();
  const int oRight = inkOf(QStringLiteral("ZEMBLO"), font, size, 0.0, shear).alpha.width();
  int oTop = -1, sum = 0, count = 0;
  for (int iy = 0; iy < gh && oTop < 0; ++iy)
    for (int ix = oLeft; ix < oRight && ix < glyphs.alpha.width(); ++ix)
      if (!clear(ix, iy)) {
        oTop = iy;
        sum += ix;
        ++count;
      }
  const int fuseX = gx + (count ? sum / count : (oLeft + oRight) / 2), fuseY = gy + std::max(oTop, 0);

  // The fuse: a curve of fat pixels with a dark edge, from a metal cap on the O to the spark.
  const Grid& spark = book.grid("spark");
  const int sparkX = fuseX + 14, sparkY = top;
  const QPointF p0(fuseX, fuseY - 3), p1(fuseX - 2, fuseY - 14), p2(sparkX - 4, fuseY - 8),
      p3(sparkX + spark.width / 2, sparkY + spark.height / 2);
  auto curve = [&](double t) {
    const double u = 1 - t;
    return p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
  };
  for (int pass = 0; pass < 2; ++pass)
    for (int k = 0; k <= 200; ++k) {
      const QPointF q = curve(k / 200.0);
      const int qx = int(std::floor(q.x())), qy = int(std::floor(q.y()));
      const int grow = pass == 0 ? 1 : 0;
      for (int dy = -grow; dy <= 1 + grow - 1; ++dy)
        for (int dx = -grow; dx <= 1 + grow - 1; ++dx)
          screen.setPixel(qx + dx, qy + dy, pass == 0 ? qRgb(24, 10, 4) : (k % 24 < 12 ? qRgb(214, 160, 96) : qRgb(168, 112, 56)));
    }
  for (int dy = -4; dy <= 0; ++dy)
    for (int dx = -4; dx <= 4; ++dx) {
      const bool edge = dy == -4 || dx == -4 || dx == 4;
      screen.setPixel(fuseX + dx, fuseY + dy, edge ? qRgb(16, 4, 24) : dy == -3 ? qRgb(230, 234, 244) : qRgb(150, 156, 176));
    }
  SymbolCanvas sparkCanvas(spark.width, spark.height);
  sparkCanvas.stamp(spark, 0, 0);
  const QImage sparkImage = sparkCanvas.render(book.palette("spark"), 0);
  for (int sy = 0; sy < spark.height; ++sy)
    for (int sx = 0; sx < spark.width; ++sx)
      if (sparkCanvas.at(sx, sy) != '.') screen.setPixel(sparkX + sx, sparkY + sy, sparkImage.pixel(sx, sy));
}

void footer(QImage& screen, const QString& text, int top, int bottom) {
  const Ink ink = inkOfHeight(text, artFont(kSans, QFont::Normal), bottom - top + 1);
  paintInk(screen, ink, (screen.width() - ink.alpha.width()) / 2, top, qRgb(120, 140, 210));
}

// A figure enlarged by a whole factor, as crisp as the sprite itself.
void drawFigure(QImage& target, const Figure& f, int x, int y, int scale) {
  for (int fy = 0; fy < f.colours.height(); ++fy)
    for (int fx = 0; fx < f.colours.width(); ++fx) {
      if ((f.silhouette.pixel(fx, fy) & 0xffffff) == 0) continue;
      for (int k = 0; k < scale * scale; ++k)
        target.setPixel(x + scale * fx + k % scale, y + scale * fy + k / scale, f.colours.pixel(fx, fy));
    }
}

Figure gridFigure(const ArtBook& book, const std::string& grid, const std::string& palette) {
  const Grid& g = book.grid(grid);
  SymbolCanvas canvas(g.width, g.height);
  canvas.stamp(g, 0, 0);
  return {canvas.render(book.palette(palette), qRgb(255, 255, 255)), canvas.silhouette()};
}

// Under the menu: the two bombers face off over a lit bomb, on a ledge of bricks.
void menuScene(const ArtBook& book, QImage& screen) {
  const int ledge = 300;
  const Figure brick = gridFigure(book, "kirpich", "kirpich");
  for (int x = 48; x < 256; x += 16) drawFigure(screen, brick, x, ledge, 1);
  drawFigure(screen, walkFrame(book, 1, 0, 3), 62, ledge - 44, 2);
  drawFigure(screen, walkFrame(book, 2, 0, 2), 208, ledge - 44, 2);
  drawFigure(screen, gridFigure(book, "bomb-0", "bomb"), 136, ledge - 32, 2);
}

QImage menuScreen(const ArtBook& book, const QString& line1, const QString& line2, const QString& line3) {
  QImage screen(304, 364, QImage::Format_RGB32);
  screen.fill(kMenuGround);
  titleLogo(book, screen, 26, 91);
  // Lines centred in the selection frame (x 101..208).
  const double centre = 101 + 108 / 2.0;
  menuLine(screen, line1, 128, 142, centre);
  menuLine(screen, line2, 159, 172, centre);
  menuLine(screen, line3, 187, 204, centre);
  menuScene(book, screen);
  footer(screen, QStringLiteral("Zemblox v.1.2"), 349, 360);
  return screen;
}

// The selection frame: a rounded outline two pixels thick, decided per pixel centre so the
// corners come out the same every time.
bool insideRounded(double x, double y, double left, double top, double right, double bottom, double r) {
  const double cx = std::clamp(x, left + r, right - r), cy = std::clamp(y, top + r, bottom - r);
  return std::hypot(x - cx, y - cy) <= r;
}

Figure menuFrame() {
  Figure f{QImage(108, 29, QImage::Format_RGB32), QImage(108, 29, QImage::Format_RGB32)};
  f.colours.fill(qRgb(255, 255, 255));
  f.silhouette.fill(qRgb(0, 0, 0));
  for (int y = 0; y < 29; ++y)
    for (int x = 0; x < 108; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      const bool outer = insideRounded(px, py, 0, 0, 108, 29, 7);
      const bool inner = insideRounded(px, py, 2, 2, 106, 27, 5);
      if (outer && !inner) {
        f.colours.setPixel(x, y, kFrameRed);
        f.silhouette.setPixel(x, y, qRgb(255, 255, 255));
      }
    }
  return f;
}

QImage pauseStrip() {
  QImage strip(304, 31, QImage::Format_RGB32);
  strip.fill(kStripBlue);
  const QRgb key = qRgb(255, 214, 90), label = qRgb(200, 210, 240);
  auto small = [](const QString& s, int size) { return inkOf(s, artFont(kSans, QFont::Bold), size); };
  auto place = [&](const Ink& ink, double centreX, int top, QRgb colour) {
    paintInk(strip, ink, int(std::lround(centreX - ink.alpha.width() / 2.0)), top, colour);
  };
  place(small(QStringLiteral("F10"), 11), 46, 3, key);
  place(inkOf(QStringLiteral("Выход в меню"), artFont(kSans, QFont::Normal), 10), 46, 17, label);
  place(small(QStringLiteral("Enter"), 11), 258, 3, key);
  place(inkOf(QStringLiteral("Продолжить"), artFont(kSans, QFont::Normal), 10), 258, 17, label);
  const Ink title = inkOfHeight(QStringLiteral("ПАУЗА"), artFont(kSans, QFont::Bold), 21);
  const int tx = int(std::lround(152 - (title.alpha.width() + 1) / 2.0));
  paintInk(strip, title, tx + 1, 5, qRgb(0, 0, 0));
  paintInk(strip, title, tx, 4, [](int, int y) {
    return ramp({qRgb(255, 250, 200), qRgb(255, 200, 60), qRgb(240, 120, 30)}, (y - 4) / 21.0, 5);
  });
  return strip;
}

void crossOut(QImage& target, int x, int y, int w, int h) {
  QPainter p(&target);
  p.setRenderHint(QPainter::Antialiasing, false);
  for (int pass = 0; pass < 2; ++pass) {
    p.setPen(QPen(pass == 0 ? QColor(60, 0, 0) : QColor(255, 0, 0), pass == 0 ? 6 : 4, Qt::SolidLine, Qt::SquareCap));
    p.drawLine(x, y, x + w, y + h);
    p.drawLine(x + w, y, x, y + h);
  }
}

QImage resultBanner(const ArtBook& book) {
  QImage banner(304, 147, QImage::Format_RGB32);
  const Figure p1 = walkFrame(book, 1, 0, 0), p2 = walkFrame(book, 2, 0, 0);
  const Figure cup = gridFigure(book, "kubok", "kubok");
  for (int band = 0; band < 3; ++band) {
    const int top = 49 * band;
    QPainter p(&banner);
    p.fillRect(0, top, 304, 49, QColor(kBannerBlue));
    p.fillRect(0, top, 304, 1, QColor(kBannerRed));
    p.fillRect(0, top + 48, 304, 1, QColor(kBannerRed));
    p.end();
    // Player 1 on the left, player 2 on the right, each 34 x 44 at twice the size.
    const int fy = top + 3, leftX = 70, rightX = 200;
    drawFigure(banner, p1, leftX, fy, 2);
    drawFigure(banner, p2, rightX, fy, 2);
    if (band == 0) crossOut(banner, rightX + 3, fy + 4, 28, 36);
    if (band == 1) crossOut(banner, leftX + 3, fy + 4, 28, 36);
    // The winner's cup beside the winner; a draw shows the two facing each other.
    // The winner's cup, as big as the figures, beside the winner.
    if (band == 0) drawFigure(banner, cup, leftX - 40, top + 3, 2);
    if (band == 1) drawFigure(banner, cup, rightX + 44, top + 3, 2);
    const QString middle = band == 2 ? QStringLiteral("=") : QStringLiteral("VS");
    const Ink ink = inkOfHeight(middle, artFont(kSans, QFont::Bold), band == 2 ? 12 : 18);
    const int mx = 152 - ink.alpha.width() / 2, my = top + 24 - ink.alpha.height() / 2;
    paintInk(banner, ink, mx + 1, my + 1, qRgb(0, 0, 40));
    paintInk(banner, ink, mx, my, qRgb(255, 214, 90));
  }
  return banner;
}

// The window icon: the bomb, big, with a bright spark, on a transparent ground. Drawn on a
// 32-unit square, at any pixel size: small sizes are drawn afresh rather than shrunk.
//
// Painted here sample by sample rather than with QPainter: its antialiasing and gradients take
// different rounding paths on different processors, and the icon must come out the same byte
// for byte wherever the generator runs. Only + - * / and sqrt are used, which IEEE arithmetic
// gives exactly alike everywhere.
struct Paint {
  double r = 0, g = 0, b = 0, a = 0;  // premultiplied, 0..1

  void over(double sr, double sg, double sb, double sa) {
    r = sr * sa + r * (1 - sa);
    g = sg * sa + g * (1 - sa);
    b = sb * sa + b * (1 - sa);
    a = sa + a * (1 - sa);
  }
  void over(QRgb c, double alpha = 1) { over(qRed(c) / 255.0, qGreen(c) / 255.0, qBlue(c) / 255.0, alpha); }
};

double distanceSquared(double x, double y, double cx, double cy) {
  return (x - cx) * (x - cx) + (y - cy) * (y - cy);
}

// Squared distance from (x, y) to the segment (ax, ay)-(bx, by).
double segmentDistanceSquared(double x, double y, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double length = dx * dx + dy * dy;
  double t = length > 0 ? ((x - ax) * dx + (y - ay) * dy) / length : 0;
  t = std::clamp(t, 0.0, 1.0);
  return distanceSquared(x, y, ax + t * dx, ay + t * dy);
}

QRgb bodyShade(double x, double y) {
  const double t = std::min(std::sqrt(distanceSquared(x, y, 10, 14)) / 15, 1.0);
  const QRgb light = qRgb(110, 116, 150), mid = qRgb(40, 42, 64), dark = qRgb(10, 10, 18);
  const auto mix = [](QRgb p, QRgb q, double f) {
    const auto m = [f](int u, int v) { return u + (v - u) * f; };
    return Paint{m(qRed(p), qRed(q)) / 255, m(qGreen(p), qGreen(q)) / 255, m(qBlue(p), qBlue(q)) / 255, 1};
  };
  const Paint c = t < 0.5 ? mix(light, mid, t * 2) : mix(mid, dark, (t - 0.5) * 2);
  return qRgb(int(c.r * 255 + 0.5), int(c.g * 255 + 0.5), int(c.b * 255 + 0.5));
}

Paint iconSample(double x, double y) {
  static const std::vector<std::pair<double, double>> fuse = [] {
    // The fuse: a cubic curve cut into short straight pieces.
    std::vector<std::pair<double, double>> points;
    const double p[4][2] = {{20, 6.5}, {21, 2}, {24, 3}, {25.5, 5}};
    for (int i = 0; i <= 24; ++i) {
      const double t = i / 24.0, u = 1 - t;
      const double w[4] = {u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t};
      points.emplace_back(w[0] * p[0][0] + w[1] * p[1][0] + w[2] * p[2][0] + w[3] * p[3][0],
                          w[0] * p[0][1] + w[1] * p[1][1] + w[2] * p[2][1] + w[3] * p[3][1]);
    }
    return points;
  }();
  const QRgb outline = qRgb(8, 8, 14);
  Paint paint;
  // The body with its outline, and the shine on it.
  const double body = distanceSquared(x, y, 14, 19);
  if (body <= 12.25 * 12.25) paint.over(body <= 10.75 * 10.75 ? bodyShade(x, y) : outline);
  const double hx = (x - 9.5) / 2.6, hy = (y - 14) / 3.2;
  if (hx * hx + hy * hy <= 1) paint.over(qRgb(255, 255, 255), 230 / 255.0);
  // The cap.
  if (x >= 17 && x <= 23 && y >= 6 && y <= 11)
    paint.over(x >= 18 && x <= 22 && y >= 7 && y <= 10 ? qRgb(170, 176, 196) : outline);
  // The fuse.
  for (size_t i = 1; i < fuse.size(); ++i)
    if (segmentDistanceSquared(x, y, fuse[i - 1].first, fuse[i - 1].second, fuse[i].first, fuse[i].second) <=
        0.8 * 0.8) {
      paint.over(qRgb(160, 110, 52));
      break;
    }
  // The spark: eight rays, long and short in turn, and its white heart.
  const double diagonal = std::sqrt(0.5);
  const double rays[8][2] = {{1, 0},  {diagonal, diagonal},   {0, 1},  {-diagonal, diagonal},
                             {-1, 0}, {-diagonal, -diagonal}, {0, -1}, {diagonal, -diagonal}};
  for (int k = 0; k < 8; ++k) {
    const double length = k % 2 ? 3.0 : 5.0;
    if (segmentDistanceSquared(x, y, 26, 5, 26 + rays[k][0] * length, 5 + rays[k][1] * length) <= 0.7 * 0.7)
      paint.over(k % 2 ? qRgb(255, 120, 30) : qRgb(255, 230, 70));
  }
  if (distanceSquared(x, y, 26, 5) <= 1.6 * 1.6) paint.over(qRgb(255, 255, 240));
  return paint;
}

QImage icon(int size = 32) {
  constexpr int kSamples = 8;  // per pixel and axis
  QImage image(size, size, QImage::Format_ARGB32);
  const double unit = 32.0 / size;
  for (int py = 0; py < size; ++py)
    for (int px = 0; px < size; ++px) {
      Paint sum;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          const Paint s = iconSample((px + (sx + 0.5) / kSamples) * unit, (py + (sy + 0.5) / kSamples) * unit);
          sum.r += s.r, sum.g += s.g, sum.b += s.b, sum.a += s.a;
        }
      const double n = kSamples * kSamples;
      const int alpha = int(sum.a / n * 255 + 0.5);
      const auto channel = [&](double premultiplied) {
        return alpha == 0 ? 0 : std::clamp(int(premultiplied / sum.a * 255 + 0.5), 0, 255);
      };
      image.setPixel(px, py, qRgba(channel(sum.r), channel(sum.g), channel(sum.b), alpha));
    }
  return image;
}

}  // namespace

void makeScreens(const ArtBook& book, Output& out) {
  // The two screens share one palette, so what they have in common is identical.
  const std::vector<QImage> screens = toIndexed8(
      {menuScreen(book, QStringLiteral("СТАРТ"), QStringLiteral("ОПЦИИ"), QStringLiteral("ВЫХОД")),
       menuScreen(book, QStringLiteral("HOST GAME"), QStringLiteral("JOIN GAME"), QStringLiteral("Назад"))},
      {kMenuGround});
  out.bmp8Indexed("MENU", screens[0]);
  const Figure frame = menuFrame();
  out.masked8("menuramka", "menuramkamaska", maskedPair(frame.colours, frame.silhouette));
  out.bmp8Indexed("help", screens[1]);
  QImage header(304, 31, QImage::Format_RGB32);
  header.fill(kStripBlue);
  out.bmp8("shapka", header);
  out.bmp8("pausa", pauseStrip(), {kStripBlue});
  out.bmp24("winRaund", resultBanner(book));
  out.png("MAINICON", icon());
  // The application menu's icons. Each size is either drawn at that size or a smaller drawing
  // with every pixel repeated a whole number of times, so that every size stays sharp.
  const auto blocks = [](const QImage& image, int factor) {
    return image.scaled(image.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  };
  const QImage small = icon(16), medium = icon(24), large = icon(32);
  out.png("icons/16", small);
  out.png("icons/24", medium);
  out.png("icons/32", large);
  out.png("icons/48", blocks(medium, 2));
  out.png("icons/64", blocks(large, 2));
  out.png("icons/128", blocks(large, 4));
  out.png("icons/256", blocks(large, 8));
}

}  // namespace assetgen
