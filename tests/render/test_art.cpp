/*
 * Builds one synthetic picture for each name and size the game uses, coloured so that any pixel
 * read back shows which picture and which spot of it was drawn. The constructor fills a hash from
 * the spec table, giving each entry a tag from its position. Source hands out a lookup function
 * that records every name it is asked for in a list shared with requested(). The free checks
 * compare a drawing with these pictures and stop at the first pixel that differs, reporting where
 * it is.
 */
#include "tests/render/test_art.h"

#include <memory>

namespace zemblox::test {

namespace {

// A mask and its sprite share width and height; maskOf is null for every picture that is not a
// mask.
struct Spec {
  const char* name;
  int w, h;
  const char* maskOf;  // for a mask: the sprite it belongs to
};

// An entry's position plus one is its tag, so MENU is tag 1 and winRaund tag 25. Every width and
// height stays under 512, so x and y fit their nine bits in Unique.
constexpr Spec kPictures[] = {
    {"MENU", 304, 364, nullptr},
    {"menuramka", 108, 29, nullptr},
    {"menuramkamaska", 108, 29, "menuramka"},
    {"help", 304, 364, nullptr},
    {"shapka", 304, 31, nullptr},
    {"kubok", 15, 21, nullptr},
    {"kubokMaska", 15, 21, "kubok"},
    {"bomber1", 68, 88, nullptr},
    {"bomber1mask", 68, 88, "bomber1"},
    {"bomber2", 68, 88, nullptr},
    {"bomber2mask", 68, 88, "bomber2"},
    {"bomba", 32, 16, nullptr},
    {"bombamask", 32, 16, "bomba"},
    {"fire", 224, 128, nullptr},
    {"fon", 400, 400, nullptr},
    {"block", 16, 16, nullptr},
    {"kirpich", 16, 16, nullptr},
    {"bonusB", 32, 16, nullptr},
    {"bonusF", 32, 16, nullptr},
    {"b1boom", 240, 22, nullptr},
    {"b1boomMask", 240, 22, "b1boom"},
    {"b2boom", 240, 22, nullptr},
    {"b2boomMask", 240, 22, "b2boom"},
    {"pausa", 304, 31, nullptr},
    {"winRaund", 304, 147, nullptr},
};

// (picture, x, y) packed into 23 bits: never pure white, never pure black.
QRgb Unique(int tag, int x, int y) {
  // Example: tag 1 at (2, 3) gives 0x40000 | 0x400 | 3, which is 0xff040403.
  return 0xff000000u | (uint32_t(tag) << 18) | (uint32_t(x) << 9) | uint32_t(y);
}

// Every seventh diagonal is background, such as (3, 0), (1, 2) and (0, 3).
bool OnFigure(int x, int y) { return (x + y) % 7 != 3; }

QRgb FigureColour(int tag, int x, int y) {
  // White is tested first, so a pixel matching both patterns, such as (0, 0), is white.
  if ((3 * x + y) % 11 == 0) return 0xffffffffu;  // highlights
  if ((x + 2 * y) % 13 == 0) return 0xff000000u;  // outlines
  return Unique(tag, x, y);
}

// True only when some mask names this picture: "bomber1" is a sprite, while "bomber1mask" and
// "fon" are not.
bool IsSprite(const char* name) {
  for (const Spec& s : kPictures)
    if (s.maskOf && QString::fromLatin1(s.maskOf) == QLatin1String(name)) return true;
  return false;
}

}  // namespace

TestArt::TestArt() {
  // Starting at 1 keeps bit 18 set, so Unique never yields pure black.
  int tag = 1;
  for (const Spec& s : kPictures) {
    QImage img(s.w, s.h, QImage::Format_RGB32);
    const bool sprite = IsSprite(s.name);
    for (int y = 0; y < s.h; ++y) {
      for (int x = 0; x < s.w; ++x) {
        QRgb c;
        // Masks come first, so a mask gets no colours of its own even though it is neither sprite
        // nor backdrop.
        if (s.maskOf)
          c = OnFigure(x, y) ? 0xffffffffu : 0xff000000u;
        else if (sprite)
          c = OnFigure(x, y) ? FigureColour(tag, x, y) : 0xffffffffu;
        else
          c = Unique(tag, x, y);
        img.setPixel(x, y, c);
      }
    }
    pictures_.insert(QString::fromLatin1(s.name), img);
    ++tag;
  }
}

const QImage& TestArt::operator[](const char* name) const {
  // An unknown name gets this static null image, so the returned reference stays valid.
  static const QImage none;
  const auto it = pictures_.constFind(QString::fromLatin1(name));
  return it == pictures_.constEnd() ? none : it.value();
}

PictureSource TestArt::Source() {
  // The hash is captured by value; the log goes through the shared pointer, so requested() sees
  // the names asked of every source handed out.
  return [pictures = pictures_, requested = requested_](const QString& name) {
    requested->append(name);
    return pictures.value(name);
  };
}

::testing::AssertionResult RegionIs(const QImage& img, QPoint at, const QImage& src, QRect from) {
  for (int dy = 0; dy < from.height(); ++dy) {
    for (int dx = 0; dx < from.width(); ++dx) {
      const QRgb got = img.pixel(at.x() + dx, at.y() + dy);
      const QRgb want = src.pixel(from.x() + dx, from.y() + dy);
      if (got != want)
        return ::testing::AssertionFailure()
               << "pixel (" << at.x() + dx << ", " << at.y() + dy << ") is " << std::hex << got
               << ", expected " << want << " from (" << std::dec << from.x() + dx << ", " << from.y() + dy
               << ") of the source";
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult MaskedRegionIs(const QImage& img, QPoint at, const QImage& sprite,
                                          const QImage& mask, QRect from, const QImage& beneath,
                                          QPoint beneathAt) {
  for (int dy = 0; dy < from.height(); ++dy) {
    for (int dx = 0; dx < from.width(); ++dx) {
      const QPoint p(at.x() + dx, at.y() + dy);
      const QPoint s(from.x() + dx, from.y() + dy);
      // Only the mask separates figure from ground, since the figure itself holds pure white.
      const bool figure = mask.pixel(s) == 0xffffffffu;
      const QRgb want = figure ? sprite.pixel(s) : beneath.pixel(p - beneathAt);
      const QRgb got = img.pixel(p);
      if (got != want)
        return ::testing::AssertionFailure()
               << "pixel (" << p.x() << ", " << p.y() << ") is " << std::hex << got << ", expected " << want
               << (figure ? " (figure)" : " (background)");
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameRows(const QImage& a, const QImage& b, int top, int bottom) {
  // The bottom row is included, and the width is taken from a.
  for (int y = top; y <= bottom; ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y))
        return ::testing::AssertionFailure() << "pictures differ at (" << x << ", " << y << ")";
  return ::testing::AssertionSuccess();
}

}  // namespace zemblox::test
