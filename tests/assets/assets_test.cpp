// The pictures, sounds and icon as the game carries them (read back from the embedded
// resources), and the generator that makes them.

#include "assets/asset_lookup.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

// Builds a little-endian 32-bit value from four bytes starting at `at`; each byte goes through
// uint8_t first so bytes above 0x7f do not sign-extend into the higher bits. There is no bounds
// check: callers assert the array is long enough beforehand.
uint32_t le32(const QByteArray& b, int at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}
// Same as le32 for two bytes.
uint16_t le16(const QByteArray& b, int at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

// Loads a resource by asset name and converts it to RGB32, so pixel() can be compared with qRgb
// values whatever the file's depth or palette.
QImage picture(const char* name) {
  QImage image(zemblox::assetPath(QString::fromLatin1(name)));
  return image.convertToFormat(QImage::Format_RGB32);
}

QRgb rgb(int r, int g, int b) { return qRgb(r, g, b); }
// Only the colour bits count: RGB32 pixels carry 0xff in the alpha byte.
bool isWhite(QRgb c) { return (c & 0xffffff) == 0xffffff; }
bool isBlack(QRgb c) { return (c & 0xffffff) == 0; }

// ---------------------------------------------------------------------------------------
// Every picture: name, size and colour depth as the BMP header says.

struct PictureSpec {
  const char* name;
  int width, height, bits;
};

// Expected width, height and bits per pixel of every embedded picture; 8-bit ones carry a
// 256-entry palette, 24-bit ones none.
const PictureSpec kPictures[] = {
    {"MENU", 304, 364, 8},        {"menuramka", 108, 29, 8},  {"menuramkamaska", 108, 29, 8},
    {"help", 304, 364, 8},        {"shapka", 304, 31, 8},     {"kubok", 15, 21, 8},
    {"kubokMaska", 15, 21, 8},    {"bomber1", 68, 88, 8},     {"bomber1mask", 68, 88, 8},
    {"bomber2", 68, 88, 8},       {"bomber2mask", 68, 88, 8}, {"bomba", 32, 16, 8},
    {"bombamask", 32, 16, 8},     {"fire", 224, 128, 24},     {"fon", 400, 400, 24},
    {"block", 16, 16, 24},        {"kirpich", 16, 16, 24},    {"bonusB", 32, 16, 8},
    {"bonusF", 32, 16, 8},        {"b1boom", 240, 22, 8},     {"b1boomMask", 240, 22, 8},
    {"b2boom", 240, 22, 8},       {"b2boomMask", 240, 22, 8}, {"pausa", 304, 31, 8},
    {"winRaund", 304, 147, 24},
};

TEST(Pictures, HeaderGivesNameSizeAndDepth) {
  for (const PictureSpec& p : kPictures) {
    SCOPED_TRACE(p.name);
    const QString path = zemblox::assetPath(QString::fromLatin1(p.name));
    // Pictures resolve to :/assets/ with a .bmp suffix and the name in its stored case.
    EXPECT_EQ(path, QStringLiteral(":/assets/") + QString::fromLatin1(p.name) + QStringLiteral(".bmp"));
    const QByteArray bmp = zemblox::assetBytes(QString::fromLatin1(p.name));
    ASSERT_GE(bmp.size(), 54);
    EXPECT_EQ(bmp.left(2), QByteArray("BM"));
    // Bytes 2–5 of the file header hold the whole file size.
    EXPECT_EQ(le32(bmp, 2), uint32_t(bmp.size()));
    EXPECT_EQ(le32(bmp, 14), 40u) << "plain BITMAPINFOHEADER";
    EXPECT_EQ(int32_t(le32(bmp, 18)), p.width);
    // Width sits at offset 18 and height at 22; a positive height means rows are stored bottom-up,
    // which is why the value is read as signed.
    EXPECT_EQ(int32_t(le32(bmp, 22)), p.height) << "bottom-up rows";
    EXPECT_EQ(le16(bmp, 26), 1);
    EXPECT_EQ(le16(bmp, 28), p.bits);
    EXPECT_EQ(le32(bmp, 30), 0u) << "uncompressed";
    const uint32_t paletteEntries = p.bits == 8 ? 256 : 0;
    const uint32_t used = le32(bmp, 46);
    // biClrUsed at offset 46 may be 0, meaning a full palette for 8-bit files, so it is counted as
    // 256 before comparing; 24-bit files must give 0.
    EXPECT_EQ(used == 0 && p.bits == 8 ? 256u : used, paletteEntries);
    // Rows are padded to a multiple of four bytes: kubok's 15-pixel 8-bit row is 15 bytes, (15 +
    // 3) / 4 × 4 = 16.
    const uint32_t stride = (uint32_t(p.width) * p.bits / 8 + 3) / 4 * 4;
    // Pixel data starts after the 14-byte file header, the 40-byte info header and 4 bytes per
    // palette entry: 54 + 1024 = 1078 for 8-bit files, 54 for 24-bit.
    EXPECT_EQ(le32(bmp, 10), 54 + 4 * paletteEntries) << "pixels follow the palette";
    // Nothing follows the rows: kubok is 1078 + 16 × 21 = 1414 bytes.
    EXPECT_EQ(uint32_t(bmp.size()), 54 + 4 * paletteEntries + stride * uint32_t(p.height));
    const QImage decoded = QImage::fromData(bmp);
    EXPECT_EQ(decoded.size(), QSize(p.width, p.height));
  }
}

TEST(Pictures, NamesAreFoundWithoutRegardToCase) {
  struct Case {
    const char* asked;
    const char* found;
  };
  // Lookups ignore case but need the whole name without its extension: a prefix, an empty name or
  // a name ending in .wav find nothing.
  const Case cases[] = {
      {"menu", ":/assets/MENU.bmp"},         {"KUBOKMASKA", ":/assets/kubokMaska.bmp"},
      {"B1BoomMask", ":/assets/b1boomMask.bmp"}, {"Sound2", ":/assets/sound2.wav"},
      {"mainicon", ":/assets/MAINICON.png"}, {"bomber", ""},
      {"", ""},                              {"sound1.wav", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    EXPECT_EQ(zemblox::assetPath(QString::fromLatin1(c.asked)), QString::fromLatin1(c.found));
    // An empty expected path marks a name that must not resolve, and then the returned bytes must
    // be empty too.
    EXPECT_EQ(zemblox::assetBytes(QString::fromLatin1(c.asked)).isEmpty(), *c.found == 0);
  }
}

// ---------------------------------------------------------------------------------------
// Masked pairs: the mask is pure white on pure black, the sprite pure white wherever the
// mask is black, and every frame of a sheet holds a figure.

struct MaskedSpec {
  const char* sprite;
  const char* mask;
  int frameWidth, frameHeight;
};

// Each sprite with its mask and the size of one animation frame; sheets must hold whole frames,
// e.g. bomber1 at 68×88 is 4×4 frames of 17×22.
const MaskedSpec kMasked[] = {
    {"bomber1", "bomber1mask", 17, 22}, {"bomber2", "bomber2mask", 17, 22},
    {"b1boom", "b1boomMask", 20, 22},   {"b2boom", "b2boomMask", 20, 22},
    {"bomba", "bombamask", 16, 16},     {"kubok", "kubokMaska", 15, 21},
    {"menuramka", "menuramkamaska", 108, 29},
};

TEST(MaskedPictures, SpriteIsWhiteWhereMaskIsBlackAndEveryFrameHasAFigure) {
  for (const MaskedSpec& m : kMasked) {
    SCOPED_TRACE(m.sprite);
    const QImage sprite = picture(m.sprite), mask = picture(m.mask);
    ASSERT_FALSE(sprite.isNull());
    ASSERT_EQ(sprite.size(), mask.size());
    ASSERT_EQ(sprite.width() % m.frameWidth, 0);
    ASSERT_EQ(sprite.height() % m.frameHeight, 0);
    // Counting bad pixels instead of asserting on each one reports the totals in a single failure
    // rather than stopping at the first.
    int badMask = 0, badSprite = 0;
    for (int y = 0; y < mask.height(); ++y)
      for (int x = 0; x < mask.width(); ++x) {
        const QRgb mp = mask.pixel(x, y);
        if (!isWhite(mp) && !isBlack(mp)) ++badMask;
        if (isBlack(mp) && !isWhite(sprite.pixel(x, y))) ++badSprite;
      }
    EXPECT_EQ(badMask, 0) << "mask pixels neither white nor black";
    EXPECT_EQ(badSprite, 0) << "sprite pixels not white where the mask is black";
    // Every frame needs at least one white mask pixel (figure) and one black one (ground), so no
    // frame is blank or fully opaque.
    for (int fy = 0; fy < sprite.height(); fy += m.frameHeight)
      for (int fx = 0; fx < sprite.width(); fx += m.frameWidth) {
        int figure = 0, ground = 0;
        for (int y = fy; y < fy + m.frameHeight; ++y)
          for (int x = fx; x < fx + m.frameWidth; ++x) (isWhite(mask.pixel(x, y)) ? figure : ground)++;
        EXPECT_GT(figure, 0) << "empty frame at " << fx << "," << fy;
        EXPECT_GT(ground, 0) << "frame without background at " << fx << "," << fy;
      }
  }
}

// Frames of one sheet that must differ: the walk cycle moves, the bomb's spark flickers,
// the death animation never stands still.
TEST(MaskedPictures, AnimationFramesDiffer) {
  struct Sheet {
    const char* name;
    int frameWidth, frameHeight, columns, rows;
  };
  // bonusB and bonusF have no mask but are still two 16×16 frames that must differ.
  const Sheet sheets[] = {{"bomber1", 17, 22, 4, 4}, {"bomber2", 17, 22, 4, 4}, {"b1boom", 20, 22, 12, 1},
                          {"b2boom", 20, 22, 12, 1},  {"bomba", 16, 16, 2, 1},   {"bonusB", 16, 16, 2, 1},
                          {"bonusF", 16, 16, 2, 1}};
  for (const Sheet& s : sheets) {
    SCOPED_TRACE(s.name);
    const QImage sheet = picture(s.name);
    for (int r = 0; r < s.rows; ++r) {
      // Each frame's raw bytes go into a set where duplicates collapse, so the set's size equals
      // the column count only when every frame in the row differs from every other.
      std::set<QByteArray> frames;
      for (int c = 0; c < s.columns; ++c) {
        const QImage frame = sheet.copy(c * s.frameWidth, r * s.frameHeight, s.frameWidth, s.frameHeight);
        frames.insert(QByteArray(reinterpret_cast<const char*>(frame.constBits()), int(frame.sizeInBytes())));
      }
      EXPECT_EQ(int(frames.size()), s.columns) << "row " << r;
    }
  }
  // The two players are told apart by more than where they stand.
  EXPECT_NE(picture("bomber1"), picture("bomber2"));
}

TEST(MaskedPictures, SelectionFrameIsADarkRedRoundedOutline) {
  const QImage frame = picture("menuramka"), mask = picture("menuramkamaska");
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x)
      if (isWhite(mask.pixel(x, y))) {
        // Wherever the mask shows the outline, the sprite must be exactly rgb(127, 0, 0).
        ASSERT_EQ(frame.pixel(x, y), rgb(127, 0, 0)) << x << "," << y;
      }
  // The midpoints of all four edges belong to the outline and the centre is hollow; the four
  // corner pixels must be clear, which is what rounds the corners.
  EXPECT_TRUE(isWhite(mask.pixel(54, 0)));    // top edge
  EXPECT_TRUE(isWhite(mask.pixel(54, 28)));   // bottom edge
  EXPECT_TRUE(isWhite(mask.pixel(0, 14)));    // left edge
  EXPECT_TRUE(isWhite(mask.pixel(107, 14)));  // right edge
  EXPECT_TRUE(isBlack(mask.pixel(54, 14)));   // hollow
  for (QPoint corner : {QPoint(0, 0), QPoint(107, 0), QPoint(0, 28), QPoint(107, 28)})
    EXPECT_TRUE(isBlack(mask.pixel(corner))) << "rounded corner " << corner.x() << "," << corner.y();
}

// ---------------------------------------------------------------------------------------
// Flat colours the drawing relies on.

TEST(FlatPictures, FloorHeaderAndBannerColours) {
  // Counts pixels exactly equal to the colour inside the rectangle, both bounds inclusive.
  auto countOf = [](const QImage& image, QRect area, QRgb colour) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) n += image.pixel(x, y) == colour;
    return n;
  };
  const QImage floor = picture("fon");
  EXPECT_EQ(countOf(floor, floor.rect(), rgb(52, 108, 108)), 400 * 400);
  const QImage header = picture("shapka");
  EXPECT_EQ(countOf(header, header.rect(), rgb(0, 8, 56)), 304 * 31);

  const QImage pause = picture("pausa");
  // The pause strip's last row and outermost columns are plain header colour, and each of the
  // three label areas must hold something else.
  EXPECT_EQ(countOf(pause, QRect(0, 30, 304, 1), rgb(0, 8, 56)), 304) << "unused last row";
  EXPECT_EQ(countOf(pause, QRect(0, 0, 1, 31), rgb(0, 8, 56)), 31);
  EXPECT_EQ(countOf(pause, QRect(303, 0, 1, 31), rgb(0, 8, 56)), 31);
  for (QRect label : {QRect(0, 0, 92, 30), QRect(100, 0, 104, 30), QRect(212, 0, 92, 30)})
    EXPECT_LT(countOf(pause, label, rgb(0, 8, 56)), label.width() * label.height()) << "a label in each third";

  const QImage banner = picture("winRaund");
  for (int band = 0; band < 3; ++band) {
    SCOPED_TRACE(band);
    // Three bands of 49 rows (3 × 49 = 147), each with a red first and last row (rows 0 and 48 of
    // the band) and 20-pixel blue margins on both sides.
    const int top = 49 * band;
    EXPECT_EQ(countOf(banner, QRect(0, top, 304, 1), rgb(255, 0, 0)), 304);
    EXPECT_EQ(countOf(banner, QRect(0, top + 48, 304, 1), rgb(255, 0, 0)), 304);
    EXPECT_EQ(countOf(banner, QRect(0, top + 1, 20, 47), rgb(0, 25, 150)), 20 * 47);
    EXPECT_EQ(countOf(banner, QRect(284, top + 1, 20, 47), rgb(0, 25, 150)), 20 * 47);
  }
  // Band 0 crosses out player 2 (right half), band 1 player 1 (left half), band 2 nobody.
  auto red = [&](int band, int left) { return countOf(banner, QRect(left, 49 * band + 2, 152, 45), rgb(255, 0, 0)); };
  EXPECT_EQ(red(0, 0), 0);
  EXPECT_GT(red(0, 152), 40);
  EXPECT_GT(red(1, 0), 40);
  EXPECT_EQ(red(1, 152), 0);
  EXPECT_EQ(red(2, 0) + red(2, 152), 0);
}

// ---------------------------------------------------------------------------------------
// Flames: copied opaque, so everything that is not flame is the floor colour; each row
// grows and shrinks the same way in time; end pieces close before the cell's far edge.

bool isFlame(QRgb c) { return qRed(c) >= 200 && qRed(c) >= qGreen(c) && qGreen(c) >= qBlue(c); }

// The sheet is 14 time columns by 7 flame pieces of 16×16 cells, covering 224×112 of its 224×128;
// the row at y 112 is the burning brick tested below.
TEST(FlameSheet, EveryCellIsFlameOnTheFloorColour) {
  const QImage fire = picture("fire");
  const QRgb floor = rgb(52, 108, 108);
  for (int piece = 0; piece < 7; ++piece)
    for (int column = 0; column < 14; ++column) {
      SCOPED_TRACE(testing::Message() << "piece " << piece << " column " << column);
      int flame = 0, other = 0;
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
          const QRgb c = fire.pixel(16 * column + x, 16 * piece + y);
          if (isFlame(c)) ++flame;
          else if (c != floor) ++other;
        }
      EXPECT_EQ(other, 0);
      EXPECT_GT(flame, 0);
      // The corner pixels of every cell are floor colour.
      for (QPoint corner : {QPoint(0, 0), QPoint(15, 0), QPoint(0, 15), QPoint(15, 15)})
        EXPECT_EQ(fire.pixel(16 * column + corner.x(), 16 * piece + corner.y()), floor);
    }
}

TEST(FlameSheet, FlamesGrowAndShrinkSymmetricallyAndEndsCloseRound) {
  const QImage fire = picture("fire");
  auto cell = [&](int column, int piece) { return fire.copy(16 * column, 16 * piece, 16, 16); };
  auto flameCount = [&](const QImage& c) {
    int n = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) n += isFlame(c.pixel(x, y));
    return n;
  };
  for (int piece = 0; piece < 7; ++piece) {
    SCOPED_TRACE(piece);
    // Column c equals column 13 − c, so each piece's animation runs the same forwards and
    // backwards around its middle.
    for (int column = 0; column < 7; ++column) EXPECT_EQ(cell(column, piece), cell(13 - column, piece));
    EXPECT_LT(flameCount(cell(0, piece)), flameCount(cell(6, piece))) << "small at the ends, full in the middle";
  }
  // Which edge of the cell the flame reaches: arms join their neighbours, ends stop short.
  struct Edges {
    int piece;
    bool left, right, top, bottom;
  };
  // Piece 0 reaches all four edges and pieces 1 and 4 reach two opposite edges, so they join their
  // neighbours; pieces 2, 3, 5 and 6 each touch only one edge and so stop short like ends.
  const Edges edges[] = {{0, true, true, true, true},   {1, true, true, false, false},
                         {2, true, false, false, false}, {3, false, true, false, false},
                         {4, false, false, true, true},  {5, false, false, false, true},
                         {6, false, false, true, false}};
  for (const Edges& e : edges)
    for (int column = 0; column < 14; ++column) {
      SCOPED_TRACE(testing::Message() << "piece " << e.piece << " column " << column);
      const QImage c = cell(column, e.piece);
      bool left = false, right = false, top = false, bottom = false;
      // Each pass checks the k-th pixel of all four border lines, so every border pixel of the
      // cell is looked at.
      for (int k = 0; k < 16; ++k) {
        left |= isFlame(c.pixel(0, k));
        right |= isFlame(c.pixel(15, k));
        top |= isFlame(c.pixel(k, 0));
        bottom |= isFlame(c.pixel(k, 15));
      }
      EXPECT_EQ(left, e.left);
      EXPECT_EQ(right, e.right);
      EXPECT_EQ(top, e.top);
      EXPECT_EQ(bottom, e.bottom);
    }
}

TEST(FlameSheet, BurningBrickBurnsAway) {
  const QImage fire = picture("fire");
  // Counts bare floor pixels in one column of the brick row, which starts at y 112.
  auto floorPixels = [&](int column) {
    int n = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) n += fire.pixel(16 * column + x, 112 + y) == rgb(52, 108, 108);
    return n;
  };
  // Column 13 has no floor pixels at all, while column 0 must show more than half of its 256
  // pixels as floor.
  EXPECT_EQ(floorPixels(13), 0) << "the brick still stands when it catches fire";
  EXPECT_GT(floorPixels(0), 128) << "little is left at the end";
}

// ---------------------------------------------------------------------------------------
// The menu pictures: lettering where the frame and the window expect it.

// Rows and columns of the non-ground pixels inside `area`.
QRect inkBox(const QImage& image, QRect area, QRgb ground) {
  // `|=` grows the box over each off-ground pixel; a box that is never touched stays null, so
  // isEmpty() means the area holds no ink.
  QRect box;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (image.pixel(x, y) != ground) box |= QRect(x, y, 1, 1);
  return box;
}

TEST(MenuPictures, LinesSitInsideTheFrameAndTitleAndFooterInTheirRows) {
  // Dark blue background of both menu screens; anything else counts as ink.
  const QRgb ground = rgb(0, 0, 64);
  for (const char* name : {"MENU", "help"}) {
    SCOPED_TRACE(name);
    const QImage screen = picture(name);
    // Menu lines: each between the frame's rows, centred between its sides.
    // The main menu's lines fill exactly these rows; the help page's lines only need to sit
    // inside the frame.
    const bool exactRows = std::string(name) == "MENU";
    // Exact first and last ink rows of the three menu lines, checked only for MENU.
    const int rows[3][2] = {{128, 142}, {159, 172}, {187, 204}};
    for (int line = 1; line <= 3; ++line) {
      SCOPED_TRACE(line);
      // Line n's frame starts at 90 + 30n (120, 150, 180) and is 29 rows tall, like menuramka.
      const int frameTop = 90 + 30 * line;
      const QRect band(0, frameTop, 304, 29);
      const QRect ink = inkBox(screen, band, ground);
      ASSERT_FALSE(ink.isEmpty());
      // The frame spans columns 101–208, 108 wide like menuramka; ink keeps a 3-pixel margin
      // inside it, and its left and right gaps may differ by at most one pixel.
      EXPECT_GE(ink.left(), 101 + 3);
      EXPECT_LE(ink.right(), 208 - 3);
      EXPECT_LE(std::abs((ink.left() - 101) - (208 - ink.right())), 1) << "centred";
      EXPECT_GE(ink.top(), frameTop + 3);
      EXPECT_LE(ink.bottom(), frameTop + 28 - 3);
      if (exactRows) {
        EXPECT_EQ(ink.top(), rows[line - 1][0]);
        EXPECT_EQ(ink.bottom(), rows[line - 1][1]);
      }
    }
    EXPECT_TRUE(inkBox(screen, QRect(0, 92, 304, 28), ground).isEmpty()) << "between title and lines";
    const QRect middle = inkBox(screen, QRect(0, 209, 304, 140), ground);
    // Below the lines, any ink must end above row 334, where the footer band starts.
    EXPECT_TRUE(middle.isEmpty() || middle.bottom() < 334) << "the battle's bottom strip shows only the footer";
    const QRect title = inkBox(screen, QRect(0, 0, 304, 120), ground);
    // The title occupies exactly rows 26–91 and the footer rows 349–360.
    EXPECT_EQ(title.top(), 26);
    EXPECT_EQ(title.bottom(), 91);
    const QRect foot = inkBox(screen, QRect(0, 334, 304, 30), ground);
    EXPECT_EQ(foot.top(), 349);
    EXPECT_EQ(foot.bottom(), 360);
    EXPECT_LE(std::abs(foot.left() - (303 - foot.right())), 1) << "footer centred";
  }
  // The two screens differ only in the three lines.
  const QImage menu = picture("MENU"), help = picture("help");
  // Both screens match in the top 120 rows and the bottom 155 (rows 209–363) and differ in the 89
  // rows between them.
  EXPECT_EQ(menu.copy(0, 0, 304, 120), help.copy(0, 0, 304, 120));
  EXPECT_EQ(menu.copy(0, 209, 304, 155), help.copy(0, 209, 304, 155));
  EXPECT_NE(menu.copy(0, 120, 304, 89), help.copy(0, 120, 304, 89));
}

TEST(Icon, IsA32By32PictureWithAlpha) {
  const QImage icon(zemblox::assetPath(QStringLiteral("MAINICON")));
  ASSERT_EQ(icon.size(), QSize(32, 32));
  EXPECT_TRUE(icon.hasAlphaChannel());
  EXPECT_EQ(icon.depth(), 32);
  int clear = 0, solid = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      clear += qAlpha(icon.pixel(x, y)) == 0;
      solid += qAlpha(icon.pixel(x, y)) == 255;
    }
  // Of the 1024 pixels, more than 100 must be fully clear and more than 200 fully opaque.
  EXPECT_GT(clear, 100);
  EXPECT_GT(solid, 200);
}

// ---------------------------------------------------------------------------------------
// Sounds: exact RIFF layout and sizes; loud but never clipped, and centred on zero.

TEST(Sounds, RiffLayoutSizesAndLevels) {
  struct SoundSpec {
    const char* name;
    uint32_t bytes, dataBytes;
  };
  // Each file is the 44-byte header plus its data: 158760 + 44 = 158804.
  const SoundSpec sounds[] = {{"sound1", 158804, 158760}, {"sound2", 141836, 141792}, {"sound3", 123136, 123092}};
  for (const SoundSpec& s : sounds) {
    SCOPED_TRACE(s.name);
    const QByteArray wav = zemblox::assetBytes(QString::fromLatin1(s.name));
    ASSERT_EQ(uint32_t(wav.size()), s.bytes);
    EXPECT_EQ(wav.mid(0, 4), QByteArray("RIFF"));
    EXPECT_EQ(le32(wav, 4), s.bytes - 8);
    EXPECT_EQ(wav.mid(8, 4), QByteArray("WAVE"));
    EXPECT_EQ(wav.mid(12, 4), QByteArray("fmt "));
    EXPECT_EQ(le32(wav, 16), 16u);
    EXPECT_EQ(le16(wav, 20), 1) << "PCM";
    EXPECT_EQ(le16(wav, 22), 2) << "stereo";
    // 44100 Hz × 2 channels × 2 bytes = 176400 bytes per second; each frame is 4 bytes (block
    // align) of 16-bit samples.
    EXPECT_EQ(le32(wav, 24), 44100u);
    EXPECT_EQ(le32(wav, 28), 176400u);
    EXPECT_EQ(le16(wav, 32), 4);
    EXPECT_EQ(le16(wav, 34), 16);
    EXPECT_EQ(wav.mid(36, 4), QByteArray("data"));
    EXPECT_EQ(le32(wav, 40), s.dataBytes);
    EXPECT_EQ(44 + s.dataBytes, s.bytes) << "no chunk after the data";

    int peak = 0;
    double sum[2] = {0, 0};
    // Four bytes per stereo frame, read as little-endian signed 16-bit samples, left then right.
    const int frames = int(s.dataBytes / 4);
    for (int i = 0; i < frames; ++i)
      for (int ch = 0; ch < 2; ++ch) {
        const int v = int16_t(le16(wav, 44 + 4 * i + 2 * ch));
        peak = std::max(peak, std::abs(v));
        sum[ch] += v;
      }
    // Peak level in decibels against 32768: a peak of 22000 gives about −3.5 dB, which lies inside
    // the allowed −4 to −2.
    const double peakDb = 20 * std::log10(peak / 32768.0);
    EXPECT_GT(peakDb, -4.0);
    EXPECT_LT(peakDb, -2.0) << "headroom: nothing near clipping";
    // Each channel's mean must stay under 0.1% of full scale, about 32.8.
    for (double total : sum) EXPECT_LT(std::fabs(total / frames), 0.001 * 32768) << "DC offset";
    // It starts and ends in silence, so restarting a sound never clicks.
    for (int edge : {0, frames - 1})
      for (int ch = 0; ch < 2; ++ch) EXPECT_LT(std::abs(int16_t(le16(wav, 44 + 4 * edge + 2 * ch))), 64);
  }
}

// ---------------------------------------------------------------------------------------
// The generator makes exactly the committed files, byte for byte.

TEST(Generator, ReproducesTheCommittedFiles) {
  QTemporaryDir out;
  ASSERT_TRUE(out.isValid());
  QProcess tool;
  tool.setProcessChannelMode(QProcess::MergedChannels);
  // Runs the asset generator from the art folder into an empty temporary folder; merged output
  // channels put its messages into the exit-code assertion.
  tool.start(QStringLiteral(ZEMBLOX_ASSETGEN),
             {QStringLiteral(ZEMBLOX_ASSETS_DIR "/art"), out.path()});
  ASSERT_TRUE(tool.waitForFinished(120000));
  ASSERT_EQ(tool.exitStatus(), QProcess::NormalExit);
  ASSERT_EQ(tool.exitCode(), 0) << tool.readAll().toStdString();

  const QStringList made = QDir(out.path()).entryList(QDir::Files, QDir::Name);
  // 25 pictures, 3 sounds and the icon at the top level.
  EXPECT_EQ(made.size(), 25 + 3 + 1);
  for (const QString& name : made) {
    SCOPED_TRACE(name.toStdString());
    // The fresh file and the committed file of the same name must match byte for byte.
    QFile fresh(QDir(out.path()).filePath(name)), committed(QStringLiteral(ZEMBLOX_ASSETS_DIR "/") + name);
    ASSERT_TRUE(fresh.open(QIODevice::ReadOnly));
    ASSERT_TRUE(committed.open(QIODevice::ReadOnly)) << "generated but not committed";
    EXPECT_TRUE(fresh.readAll() == committed.readAll()) << "differs from the committed file";
    // What ships is the committed file.
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/assets/") + name)) << "not embedded";
  }
  // The application menu's icons are installed, not embedded.
  const QStringList icons = QDir(out.path() + QStringLiteral("/icons")).entryList(QDir::Files, QDir::Name);
  // Seven icons are generated into icons/ and compared with the committed copies, but are not
  // checked for embedding.
  EXPECT_EQ(icons.size(), 7);
  for (const QString& name : icons) {
    SCOPED_TRACE(("icons/" + name).toStdString());
    QFile fresh(out.path() + QStringLiteral("/icons/") + name),
        committed(QStringLiteral(ZEMBLOX_ASSETS_DIR "/icons/") + name);
    ASSERT_TRUE(fresh.open(QIODevice::ReadOnly));
    ASSERT_TRUE(committed.open(QIODevice::ReadOnly)) << "generated but not committed";
    EXPECT_TRUE(fresh.readAll() == committed.readAll()) << "differs from the committed file";
  }
}

TEST(Generator, RefusesBadArtAndWritesNothing) {
  struct Case {
    const char* what;
    const char* text;  // null: no art folder at all
    const char* message;
  };
  const Case cases[] = {
      {"no art folder", nullptr, "no art files"},
      {"rows of different widths", "palette p\no 000000\n\ngrid g\noo\nooo\n", "bad.txt:6"},
      {"colour that is not hex", "palette p\no 00zz00\n", "bad.txt:2"},
      {"two colours for a symbol", "palette p\no 000000 111111\n", "bad.txt:2"},
      {"unknown section", "sprite x\n", "bad.txt:1"},
      {"grid needed by the pictures missing", "palette p\no 000000\n", "no grid named"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir work;
    const QString art = work.path() + QStringLiteral("/art"), out = work.path() + QStringLiteral("/out");
    if (c.text) {
      ASSERT_TRUE(QDir().mkpath(art));
      QFile bad(art + QStringLiteral("/bad.txt"));
      ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
      bad.write(c.text);
    }
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral(ZEMBLOX_ASSETGEN), {art, out});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_NE(tool.exitCode(), 0);
    EXPECT_TRUE(tool.readAll().contains(c.message));
    // An output folder that was never created also lists as empty, so this holds whether the tool
    // stops before or after making it.
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty()) << "nothing half-written";
  }
}

}  // namespace
