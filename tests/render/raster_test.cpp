// The rectangle copy and the masked draw on plain pictures.
#include "render/raster.h"

#include <gtest/gtest.h>

#include <vector>

#include <QImage>
#include <cstdint>
#include <random>

namespace zemblox {
namespace {

// Builds a picture of one colour in the 32-bit format every test here draws into and reads back.
QImage Filled(int w, int h, QRgb c) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

// Fills a picture with seeded random colours, alpha forced opaque. The same seed always gives the
// same picture, which lets a test rebuild an untouched original to compare against.
QImage Noise(int w, int h, unsigned seed) {
  QImage img(w, h, QImage::Format_RGB32);
  std::mt19937 gen(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, 0xff000000u | (gen() & 0xffffffu));
  return img;
}

// One colour each for target and source, and the colour the operation must leave behind.
struct OpCase {
  RasterOp op;
  QRgb target, source, expected;
};

// Each operation works bit by bit on the channels. For example, Or of 0x0f00f0 and 0xf0000f gives
// 0xff00ff, and And of 0xff00ff with 0x3c3c3c gives 0x3c003c.
TEST(CopyRect, RasterOperationsAreBitwisePerChannel) {
  const OpCase cases[] = {
      {RasterOp::Copy, 0xff123456, 0xffabcdef, 0xffabcdef},
      {RasterOp::Or, 0xff0f00f0, 0xfff0000f, 0xffff00ff},
      {RasterOp::Or, 0xff123456, 0xff000000, 0xff123456},  // black mask leaves the target
      {RasterOp::Or, 0xff123456, 0xffffffff, 0xffffffff},  // white mask whitens it
      {RasterOp::And, 0xffff00ff, 0xff3c3c3c, 0xff3c003c},
      {RasterOp::And, 0xff123456, 0xffffffff, 0xff123456},  // white sprite leaves the target
      {RasterOp::And, 0xffffffff, 0xff000000, 0xff000000},
  };
  for (const OpCase& c : cases) {
    QImage dst = Filled(4, 3, c.target);
    const QImage src = Filled(4, 3, c.source);
    // The copy covers both 4 x 3 pictures whole, so every target pixel must come out as the
    // expected colour.
    CopyRect(dst, 0, 0, src, 0, 0, 4, 3, c.op);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x)
        ASSERT_EQ(dst.pixel(x, y), c.expected) << "op " << int(c.op) << " target " << std::hex << c.target;
  }
}

// Where the copy lands in the target (x, y), the source corner it reads from (sx, sy), and the
// size (w, h).
struct RectCase {
  const char* what;
  int x, y, sx, sy, w, h;
};

// Every target pixel inside the copy's rectangle whose source pixel exists gets that source
// pixel; every other target pixel keeps its colour.
TEST(CopyRect, ClipsToBothPictures) {
  // The last case puts the coordinates at the int32 limits, so any int sum inside the copy would
  // overflow; the reference below works in 64 bits.
  const RectCase cases[] = {
      {"inside", 3, 2, 1, 1, 5, 4},
      {"whole source at the origin", 0, 0, 0, 0, 12, 10},
      {"past the right and bottom of the target", 15, 9, 0, 0, 12, 10},
      {"left of and above the target", -4, -3, 2, 2, 8, 6},
      {"source rectangle starting left of the source", 2, 2, -3, -2, 8, 8},
      {"source rectangle running off the source", 0, 0, 8, 6, 10, 10},
      {"entirely outside the target", 40, 40, 0, 0, 5, 5},
      {"entirely outside the source", 0, 0, 30, 0, 5, 5},
      {"empty size", 1, 1, 0, 0, 0, 5},
      {"negative size", 1, 1, 0, 0, -5, 5},
      {"coordinates far out of range", INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX},
  };
  // Source and target use different seeds, so every copied pixel can be told from the one it
  // replaced.
  const QImage src = Noise(12, 10, 1);
  for (const RectCase& c : cases) {
    // Every case starts again from the same target.
    const QImage before = Noise(20, 12, 2);
    QImage dst = before;
    CopyRect(dst, c.x, c.y, src, c.sx, c.sy, c.w, c.h, RasterOp::Copy);
    for (int y = 0; y < dst.height(); ++y) {
      for (int x = 0; x < dst.width(); ++x) {
        // This is the source pixel a target pixel would read. In the "inside" case, target (3, 2)
        // reads source (1, 1).
        const int64_t sx = int64_t{c.sx} + x - c.x, sy = int64_t{c.sy} + y - c.y;
        const bool inRect =
            x >= int64_t{c.x} && x < int64_t{c.x} + c.w && y >= int64_t{c.y} && y < int64_t{c.y} + c.h;
        // A pixel is copied only if it lies in the rectangle and its source pixel exists.
        // Rectangles with zero or negative size hold no pixel, so they copy nothing.
        const bool fromSource = inRect && sx >= 0 && sx < src.width() && sy >= 0 && sy < src.height();
        const QRgb want = fromSource ? src.pixel(int(sx), int(sy)) : before.pixel(x, y);
        ASSERT_EQ(dst.pixel(x, y), want) << c.what << ", at (" << x << ", " << y << ")";
      }
    }
  }
}

// The indexed source is all green. If the copy ever read it, the target would show it.
TEST(CopyRect, EmptyOrForeignSourceLeavesTheTargetAlone) {
  const QImage before = Noise(8, 8, 3);
  QImage indexed(8, 8, QImage::Format_Indexed8);
  indexed.setColorCount(1);
  indexed.setColor(0, 0xff00ff00);
  indexed.fill(0);
  // A null source and a palette source are both ignored, whatever the operation.
  for (const QImage& src : {QImage(), indexed}) {
    for (RasterOp op : {RasterOp::Copy, RasterOp::Or, RasterOp::And}) {
      QImage dst = before;
      CopyRect(dst, 0, 0, src, 0, 0, 8, 8, op);
      EXPECT_EQ(dst, before);
    }
  }
  // A null target gets a full-size source and must stay null.
  QImage empty;
  CopyRect(empty, 0, 0, before, 0, 0, 8, 8, RasterOp::Copy);  // must not crash
  EXPECT_TRUE(empty.isNull());
}

// QImage shares pixels between copies. Writing into dst must detach it first, or `before` would
// turn black as well.
TEST(CopyRect, WritesIntoAnUnsharedCopyOfTheTarget) {
  const QImage before = Noise(6, 6, 4);
  QImage dst = before;  // shares its pixels with `before` until written
  CopyRect(dst, 0, 0, Filled(6, 6, 0xff000000), 0, 0, 6, 6, RasterOp::And);
  EXPECT_EQ(dst, Filled(6, 6, 0xff000000));
  // Noise with seed 4 rebuilds the original, which proves `before` kept its own pixels.
  EXPECT_EQ(before, Noise(6, 6, 4));
}

// A 6 x 5 sprite whose figure has every kind of colour, pure white and pure black included,
// and whose mask leaves a border and a hole transparent.
struct Sprite {
  // Outside the figure the sprite is white, and And with white keeps the target. The mask is black
  // there, and Or with black keeps it too.
  QImage sprite = Filled(6, 5, 0xffffffff);
  QImage mask = Filled(6, 5, 0xff000000);
  Sprite() {
    // Pure white and pure black are the cases where the And and Or halves could cancel out.
    const QRgb colours[] = {0xffffffff, 0xff000000, 0xffff0000, 0xff00ff00,
                            0xff0000ff, 0xff7f7f7f, 0xff010203};
    // k counts the 11 figure pixels (4 x 3 less the hole) and cycles them through the 7 colours.
    int k = 0;
    for (int y = 1; y < 4; ++y)
      for (int x = 1; x < 5; ++x) {
        // In the hole the sprite stays white and the mask black, so the background shows through.
        if (x == 3 && y == 2) continue;  // a hole in the middle
        sprite.setPixel(x, y, colours[k++ % 7]);
        // A white mask first whitens the target with Or. The sprite's And then leaves exactly the
        // sprite colour.
        mask.setPixel(x, y, 0xffffffff);
      }
  }
};

TEST(MaskedDraw, FigureTakesTheSpriteColourAndTheRestShowsThrough) {
  const Sprite s;
  const QImage backgrounds[] = {Filled(10, 8, 0xffffffff), Filled(10, 8, 0xff000000),
                                Filled(10, 8, 0xff346c6c), Noise(10, 8, 5)};
  for (const QImage& background : backgrounds) {
    QImage dst = background;
    // At (2, 1) the 6 x 5 frame covers target columns 2..7 and rows 1..5.
    MaskedDraw(dst, 2, 1, s.sprite, s.mask, 0, 0, 6, 5);
    for (int y = 0; y < dst.height(); ++y) {
      for (int x = 0; x < dst.width(); ++x) {
        const int fx = x - 2, fy = y - 1;
        // A pixel shows the sprite only where the mask is pure white. Everywhere else, including
        // the frame's border and its hole, the background must stay.
        const bool figure = fx >= 0 && fx < 6 && fy >= 0 && fy < 5 && s.mask.pixel(fx, fy) == 0xffffffffu;
        const QRgb want = figure ? s.sprite.pixel(fx, fy) : background.pixel(x, y);
        ASSERT_EQ(dst.pixel(x, y), want)
            << "at (" << x << ", " << y << ") over " << std::hex << background.pixel(0, 0);
      }
    }
    // A second draw changes nothing. Figure pixels take the sprite colour again, and all other
    // pixels are left as they are.
    QImage twice = dst;
    MaskedDraw(twice, 2, 1, s.sprite, s.mask, 0, 0, 6, 5);
    EXPECT_EQ(twice, dst) << "drawing the same frame again changed the picture";
  }
}

TEST(MaskedDraw, SameAsTheMaskOredThenTheSpriteAnded) {
  // Pictures that break the sprite convention show that the two halves come in this order.
  const QImage sprite = Noise(9, 7, 6), mask = Noise(9, 7, 7);
  const QImage background = Noise(12, 12, 8);
  const struct {
    int x, y, sx, sy, w, h;
  } frames[] = {{0, 0, 0, 0, 9, 7}, {5, 7, 2, 1, 6, 5}, {-2, -1, 0, 0, 9, 7}};
  for (const auto& f : frames) {
    QImage fused = background, twoCopies = background;
    MaskedDraw(fused, f.x, f.y, sprite, mask, f.sx, f.sy, f.w, f.h);
    CopyRect(twoCopies, f.x, f.y, mask, f.sx, f.sy, f.w, f.h, RasterOp::Or);
    CopyRect(twoCopies, f.x, f.y, sprite, f.sx, f.sy, f.w, f.h, RasterOp::And);
    EXPECT_EQ(fused, twoCopies) << "frame at (" << f.x << ", " << f.y << ")";
  }
}

TEST(MaskedDraw, MissingHalfDrawsTheOtherAlone) {
  const Sprite s;
  const QImage background = Noise(8, 8, 9);

  QImage noMask = background, andOnly = background;
  // A null mask reduces the draw to the sprite's And copy alone.
  MaskedDraw(noMask, 1, 1, s.sprite, QImage(), 0, 0, 6, 5);
  CopyRect(andOnly, 1, 1, s.sprite, 0, 0, 6, 5, RasterOp::And);
  EXPECT_EQ(noMask, andOnly);

  QImage noSprite = background, orOnly = background;
  // A null sprite reduces it to the mask's Or copy alone.
  MaskedDraw(noSprite, 1, 1, QImage(), s.mask, 0, 0, 6, 5);
  CopyRect(orOnly, 1, 1, s.mask, 0, 0, 6, 5, RasterOp::Or);
  EXPECT_EQ(noSprite, orOnly);
}

}  // namespace
}  // namespace zemblox

namespace zemblox {
namespace {

// The copy writes exactly the cells that differ and names them: every changed pixel of the
// area is in the region, and nothing outside its cells.
TEST(CopyChangedCells, WritesAndNamesOnlyTheCellsThatDiffer) {
  // One case gives the copied area, the pixels made to differ, and the 16 x 16 cells the returned
  // region must hold.
  struct Case {
    const char* what;
    QRect area;  // in the target; the source sits 30 rows higher, as the arena in the back buffer
    std::vector<QPoint> changed;  // target pixels whose source differs
    std::vector<QRect> cells;
  };
  // Cells are counted from the area's corner. The last pixel (303, 333) lies in cell 18 of each
  // axis, at x 0 + 288 and y 30 + 288 = 318. Pixels 15 and 16 of row 50 fall in neighbouring
  // cells, which merge into one 32-wide rectangle. A 300-wide area ends in a 12 x 12 cell.
  const std::vector<Case> cases = {
      {"nothing changed", {0, 30, 304, 304}, {}, {}},
      {"first pixel", {0, 30, 304, 304}, {{0, 30}}, {{0, 30, 16, 16}}},
      {"last pixel", {0, 30, 304, 304}, {{303, 333}}, {{288, 318, 16, 16}}},
      {"two cells side by side merge", {0, 30, 304, 304}, {{15, 50}, {16, 50}}, {{0, 46, 32, 16}}},
      {"outside the area stays out", {0, 30, 304, 304}, {{5, 5}, {100, 200}}, {{96, 190, 16, 16}}},
      {"ragged edge", {0, 30, 300, 300}, {{299, 329}}, {{288, 318, 12, 12}}},
      {"one tile", {32, 46, 16, 16}, {{40, 50}}, {{32, 46, 16, 16}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QImage target = Filled(304, 364, 0xFFFFFF);
    // copy() gives an independent picture, so later writes to target can't show up in `before`.
    const QImage before = target.copy();
    QImage source = Filled(400, 400, 0xFFFFFF);
    // The source is shifted 30 rows up, so target point (x, y) is source (x, y - 30). Points
    // outside the area change the source but must not reach the target or the region.
    for (const QPoint& p : c.changed) source.setPixel(p.x(), p.y() - 30, 0x102030);
    const QRegion region = CopyChangedCells(target, c.area.x(), c.area.y(), source, c.area.x(), c.area.y() - 30,
                                            c.area.width(), c.area.height());
    QRegion expected;
    for (const QRect& r : c.cells) expected += r;
    EXPECT_EQ(region, expected);
    for (int y = 0; y < target.height(); ++y) {
      for (int x = 0; x < target.width(); ++x) {
        // Inside the area every pixel equals the source, whether or not it changed. Outside, every
        // pixel keeps its old colour.
        const bool copied = c.area.contains(x, y);
        const QRgb want = copied ? source.pixel(x, y - 30) : before.pixel(x, y);
        ASSERT_EQ(target.pixel(x, y), want) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace zemblox
