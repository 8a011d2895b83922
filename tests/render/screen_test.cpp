// The battle screen and the menu screen, drawn with synthetic pictures and read back pixel by pixel.
#include "render/screen.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFontInfo>
#include <QTemporaryDir>
#include <array>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/battle/battle_fixture.h"
#include "tests/render/test_art.h"

namespace zemblox {
namespace {

using test::ArenaFrom;
using test::MaskedRegionIs;
using test::RegionIs;
using test::SameRows;
using test::TestArt;

// Moves arena coordinates to window coordinates.
constexpr QPoint kArenaOrigin(0, Screen::kArenaTop);  // arena pixel (0, 0) in the window

// Every test draws with the synthetic pictures and records each region handed to the present
// callback, in order.
class ScreenTest : public ::testing::Test {
 protected:
  // art is declared before screen, so it is built first and art.Source() is ready when the screen
  // takes it.
  ScreenTest() : screen(art.Source()) {
    // The callback appends to `presented`, so tests can check what was shown after each call and
    // in what order.
    screen.SetPresent([this](const QRegion& r) { presented.push_back(r); });
  }

  const QImage& window() const { return screen.windowImage(); }

  TestArt art;
  Screen screen;
  std::vector<QRegion> presented;
};

// The pictures are asked for once each, in the order the game has always loaded them, when the
// first picture is drawn (not before: the window shows first); the two banners only when they
// are shown.
TEST_F(ScreenTest, LoadsEveryPictureOnceInTableOrder) {
  // The 23 pictures loaded together. The pause and round banners are not among them.
  const QStringList expected = {
      "MENU",        "menuramka", "menuramkamaska", "help",   "shapka",     "kubok",  "kubokMaska", "bomber1",
      "bomber1mask", "bomber2",   "bomber2mask",    "bomba",  "bombamask",  "fire",   "fon",        "block",
      "kirpich",     "bonusB",    "bonusF",         "b1boom", "b1boomMask", "b2boom", "b2boomMask"};
  // Building the screen loads nothing.
  EXPECT_TRUE(art.requested().isEmpty());
  // The first drawing call loads all 23 pictures.
  screen.Menuha(MenuPicture::Menu, 1);
  EXPECT_EQ(art.requested(), expected);

  Battle b = ArenaFrom({});
  screen.DrawFrame(b);
  screen.DrawPauseBanner();
  screen.DrawRoundBanner(0);
  // Whatever was requested after the first 23 is the banners, each loaded only once it is shown,
  // in the order they were shown.
  EXPECT_EQ(art.requested().mid(expected.size()), QStringList({"pausa", "winRaund"}));
}

TEST_F(ScreenTest, StartsWithWhiteSurfacesOfTheirSizes) {
  EXPECT_EQ(window().size(), QSize(304, 364));
  EXPECT_EQ(screen.backBuffer().size(), QSize(400, 400));
  QImage white(304, 364, QImage::Format_RGB32);
  white.fill(Qt::white);
  EXPECT_EQ(window(), white);
  // No banner has been loaded yet.
  EXPECT_TRUE(screen.bannerBitmap().isNull());
  EXPECT_TRUE(presented.empty()) << "nothing is drawn before the menu";
}

// What one drawing step puts where: a frame of a picture, at a spot of the window, over a
// known background.
struct Placement {
  const char* what;
  // The drawing call that puts the frame on the screen.
  std::function<void(Screen&)> draw;
  const char* sprite;
  const char* mask;  // nullptr: an opaque copy
  // The frame's rectangle inside the sprite picture.
  QRect from;
  QPoint at;            // in the window
  // For a masked frame, the picture whose pixels must show through its transparent part.
  const char* beneath;  // what the frame lies over
  QPoint beneathAt;     // where that picture's (0, 0) is in the window
};

// An empty arena with one living player. The frame picks the sprite column (17 pixels each) and
// facing picks the row (22 pixels each).
Battle WithPlayer(int index, int x, int y, int frame, int facing) {
  Battle b = ArenaFrom({});
  Player& p = b.players[size_t(index)];
  p.alive = true;
  p.x = x;
  p.y = y;
  p.frame = frame;
  p.facing = facing;
  return b;
}

// A player with a death counter. It shows burst frame 11 - dying, 20 pixels wide.
Battle Dying(int index, int x, int y, int dying) {
  Battle b = ArenaFrom({});
  Player& p = b.players[size_t(index)];
  p.x = x;
  p.y = y;
  p.dying = dying;
  return b;
}

Battle WithWins(int wins1, int wins2) {
  Battle b = ArenaFrom({});
  b.players[0].wins = wins1;
  b.players[1].wins = wins2;
  return b;
}

// One burning cell. The timer picks the fire picture's 16-pixel column and the piece picks its
// row.
Battle WithFlame(int row, int col, int timer, int piece) {
  Battle b = ArenaFrom({});
  b.arena[row][col] = CellFire;
  b.flames[row][col] = FlameSlot{timer, piece, 0};
  return b;
}

// The lambdas capture the Battle by value, so it outlives the helper that built it.
std::function<void(Screen&)> Frame(Battle b) {
  return [b](Screen& s) { s.DrawFrame(b); };
}
std::function<void(Screen&)> Header(Battle b) {
  return [b](Screen& s) { s.DrawHeader(b); };
}
std::function<void(Screen&)> Menu(MenuPicture picture, int item) {
  return [picture, item](Screen& s) { s.Menuha(picture, item); };
}

TEST_F(ScreenTest, DrawsEachFrameAtItsPlace) {
  const QPoint arena = kArenaOrigin;
  // A walking figure is drawn 9 left of and 15 above the player's position; (88, 120) at frame 3,
  // facing 3 reads the sprite from (51, 66) and draws at (79, 105). A frame of 4 wraps to column
  // 0. A burst sits 10 left and 15 up. A cell at row r, column c sits at (16 c, 16 r).
  const Placement cases[] = {
      {"player 1 walk frame (3, 3)",
       Frame(WithPlayer(0, 88, 120, 3, 3)),
       "bomber1",
       "bomber1mask",
       {51, 66, 17, 22},
       QPoint(79, 105) + arena,
       "fon",
       arena},
      {"player 2 walk frame (3, 3)",
       Frame(WithPlayer(1, 200, 40, 3, 3)),
       "bomber2",
       "bomber2mask",
       {51, 66, 17, 22},
       QPoint(191, 25) + arena,
       "fon",
       arena},
      {"player 1 walk frame (1, 2)",
       Frame(WithPlayer(0, 24, 24, 1, 2)),
       "bomber1",
       "bomber1mask",
       {17, 44, 17, 22},
       QPoint(15, 9) + arena,
       "fon",
       arena},
      {"a walk frame of 4 shows frame 0",
       Frame(WithPlayer(1, 24, 24, 4, 1)),
       "bomber2",
       "bomber2mask",
       {0, 22, 17, 22},
       QPoint(15, 9) + arena,
       "fon",
       arena},
      {"player 1 death frame 11",
       Frame(Dying(0, 100, 60, 0)),
       "b1boom",
       "b1boomMask",
       {220, 0, 20, 22},
       QPoint(90, 45) + arena,
       "fon",
       arena},
      {"player 2 death frame 0",
       Frame(Dying(1, 100, 60, 11)),
       "b2boom",
       "b2boomMask",
       {0, 0, 20, 22},
       QPoint(90, 45) + arena,
       "fon",
       arena},
      {"flame cell (13, 7)",
       Frame(WithFlame(5, 9, 13, FlameBrick)),
       "fire",
       nullptr,
       {208, 112, 16, 16},
       QPoint(144, 80) + arena,
       nullptr,
       {}},
      {"block",
       Frame(ArenaFrom({"", "", "", "...#"})),
       "block",
       nullptr,
       {0, 0, 16, 16},
       QPoint(48, 48) + arena,
       nullptr,
       {}},
      {"brick",
       Frame(ArenaFrom({"", "", "x"})),
       "kirpich",
       nullptr,
       {0, 0, 16, 16},
       QPoint(0, 32) + arena,
       nullptr,
       {}},
      {"player 1 icon",
       Header(WithWins(0, 0)),
       "bomber1",
       "bomber1mask",
       {0, 0, 17, 22},
       {4, 4},
       "shapka",
       {0, 0}},
      {"player 2 icon",
       Header(WithWins(0, 0)),
       "bomber2",
       "bomber2mask",
       {0, 0, 17, 22},
       {283, 4},
       "shapka",
       {0, 0}},
      {"menu frame on line 1",
       Menu(MenuPicture::Menu, 1),
       "menuramka",
       "menuramkamaska",
       {0, 0, 108, 29},
       {101, 120},
       "MENU",
       {0, 0}},
      {"menu frame on line 2",
       Menu(MenuPicture::Menu, 2),
       "menuramka",
       "menuramkamaska",
       {0, 0, 108, 29},
       {101, 150},
       "MENU",
       {0, 0}},
      {"menu frame on line 3",
       Menu(MenuPicture::Menu, 3),
       "menuramka",
       "menuramkamaska",
       {0, 0, 108, 29},
       {101, 180},
       "MENU",
       {0, 0}},
      {"help frame outside the menu",
       Menu(MenuPicture::Help, 3),
       "menuramka",
       "menuramkamaska",
       {0, 0, 108, 29},
       {101, 180},
       "help",
       {0, 0}},
  };
  // MaskedRegionIs checks a masked frame over the picture beneath it. RegionIs checks an opaque
  // copy.
  for (const Placement& c : cases) {
    c.draw(screen);
    if (c.mask)
      EXPECT_TRUE(
          MaskedRegionIs(window(), c.at, art[c.sprite], art[c.mask], c.from, art[c.beneath], c.beneathAt))
          << c.what;
    else
      EXPECT_TRUE(RegionIs(window(), c.at, art[c.sprite], c.from)) << c.what;
  }
}

TEST_F(ScreenTest, HeaderShowsOneTrophyPerWin) {
  // Player 1's trophies run right from x 24 and player 2's run left from 263, 20 pixels apart.
  const int p1[] = {24, 44, 64, 84};
  const int p2[] = {263, 243, 223, 203};
  const struct { int wins1, wins2; } scores[] = {{4, 4}, {0, 3}, {2, 0}, {1, 1}};
  for (const auto& score : scores) {
    screen.DrawHeader(WithWins(score.wins1, score.wins2));
    for (int k = 0; k < 4; ++k) {
      // Trophy k appears only when that player has more than k wins. A missing trophy leaves the
      // header strip's own pixels at that spot.
      for (const auto& [x, won] : {std::pair{p1[k], k < score.wins1}, std::pair{p2[k], k < score.wins2}}) {
        if (won)
          EXPECT_TRUE(MaskedRegionIs(window(), {x, 5}, art["kubok"], art["kubokMaska"], {0, 0, 15, 21},
                                     art["shapka"], {0, 0}))
              << "trophy at x = " << x << " for " << score.wins1 << ":" << score.wins2;
        else
          EXPECT_TRUE(RegionIs(window(), {x, 5}, art["shapka"], {x, 5, 15, 21}))
              << "no trophy at x = " << x << " for " << score.wins1 << ":" << score.wins2;
      }
    }
  }
  // Columns 0..3 of the strip stay as the picture has them.
  EXPECT_TRUE(RegionIs(window(), {0, 0}, art["shapka"], {0, 0, 4, 30})) << "left edge of the strip";
  // The header is presented as one rectangle, last.
  EXPECT_EQ(presented.back(), Screen::kHeaderRect);
}

TEST_F(ScreenTest, ComposesTheWholeArenaFromTheBackgroundUp) {
  // Row 1 holds floor, floor, brick, bomb, fire, extra-bomb bonus and longer-flame bonus, in
  // columns 1..7.
  Battle b = ArenaFrom({
      "###################",
      "#..xo*bf..........#",
      "#.#.#.#.#.#.#.#.#.#",
  });
  // At animTick 1 the blinking tiles show their first frame.
  b.animTick = 1;
  screen.DrawFrame(b);
  // The floor shows the background, the other cells their tiles.
  EXPECT_TRUE(RegionIs(window(), QPoint(16, 16) + kArenaOrigin, art["fon"], {16, 16, 32, 16})) << "floor";
  EXPECT_TRUE(RegionIs(window(), QPoint(0, 16 * 3) + kArenaOrigin, art["fon"], {0, 48, 304, 256}))
      << "empty rows";
  EXPECT_TRUE(RegionIs(window(), QPoint(48, 16) + kArenaOrigin, art["kirpich"], {0, 0, 16, 16}));
  // The bomb is masked, so the background shows through it. The background is anchored at the
  // arena origin, not at the cell.
  EXPECT_TRUE(MaskedRegionIs(window(), QPoint(64, 16) + kArenaOrigin, art["bomba"], art["bombamask"],
                             {0, 0, 16, 16}, art["fon"], kArenaOrigin));
  EXPECT_TRUE(RegionIs(window(), QPoint(80, 16) + kArenaOrigin, art["fire"], {208, 0, 16, 16}));
  EXPECT_TRUE(RegionIs(window(), QPoint(96, 16) + kArenaOrigin, art["bonusB"], {0, 0, 16, 16}));
  EXPECT_TRUE(RegionIs(window(), QPoint(112, 16) + kArenaOrigin, art["bonusF"], {0, 0, 16, 16}));
  for (int c = 0; c <= 18; ++c)
    EXPECT_TRUE(RegionIs(window(), QPoint(16 * c, 0) + kArenaOrigin, art["block"], {0, 0, 16, 16}))
        << "column " << c;
  // The arena is the window's rows 30..333, from the back buffer's top-left 304 x 304.
  EXPECT_TRUE(RegionIs(window(), kArenaOrigin, screen.backBuffer(), {0, 0, 304, 304}));
  // Beyond the visible arena the back buffer holds the background up to 320 x 320.
  EXPECT_TRUE(RegionIs(screen.backBuffer(), {304, 0}, art["fon"], {304, 0, 16, 320}));
  // The background strip past the arena runs to 320 in both directions. Pixel (320, 320) lies
  // beyond it and stays white.
  EXPECT_TRUE(RegionIs(screen.backBuffer(), {0, 304}, art["fon"], {0, 304, 320, 16}));
  EXPECT_EQ(screen.backBuffer().pixel(320, 320), 0xffffffffu)
      << "the back buffer outside the arena stays white";
}

TEST_F(ScreenTest, BombsAndBonusesBlinkEveryFiveTicks) {
  Battle b = ArenaFrom({"", ".obf"});
  for (int tick = 0; tick <= 9; ++tick) {
    b.animTick = tick;
    screen.DrawFrame(b);
    // Ticks 0..4 show frame 0 and ticks 5..9 show the frame at x 16.
    const int frameX = tick < 5 ? 0 : 16;
    EXPECT_TRUE(MaskedRegionIs(window(), QPoint(16, 16) + kArenaOrigin, art["bomba"], art["bombamask"],
                               {frameX, 0, 16, 16}, art["fon"], kArenaOrigin))
        << "bomb at animTick " << tick;
    EXPECT_TRUE(RegionIs(window(), QPoint(32, 16) + kArenaOrigin, art["bonusB"], {frameX, 0, 16, 16}))
        << "extra-bomb bonus at animTick " << tick;
    EXPECT_TRUE(RegionIs(window(), QPoint(48, 16) + kArenaOrigin, art["bonusF"], {frameX, 0, 16, 16}))
        << "longer-flame bonus at animTick " << tick;
  }
}

// A flame lit with 14 is counted down before it is first drawn: columns 13, 12, ... 0 of
// the row of its piece, one per tick.
TEST_F(ScreenTest, FlameShowsTheColumnOfItsTimeAndTheRowOfItsPiece) {
  // Covers every piece row and all 14 timer columns, from 13 down to 0.
  for (int piece = FlameCentre; piece <= FlameBrick; ++piece) {
    for (int timer = 13; timer >= 0; --timer) {
      screen.DrawFrame(WithFlame(3, 7, timer, piece));
      ASSERT_TRUE(
          RegionIs(window(), QPoint(112, 48) + kArenaOrigin, art["fire"], {16 * timer, 16 * piece, 16, 16}))
          << "timer " << timer << " piece " << piece;
    }
  }
}

TEST_F(ScreenTest, DyingPlayerShowsTwelveFramesAndThenNothing) {
  // A burst 10 left and 15 up of (120, 120) draws at (110, 105).
  Battle b = Dying(0, 120, 120, 11);
  const QPoint at = QPoint(110, 105) + kArenaOrigin;
  for (int frame = 0; frame < 12; ++frame) {
    // dying 11 shows frame 0, and dying 0 shows frame 11.
    b.players[0].dying = 11 - frame;  // as the tick leaves it
    screen.DrawFrame(b);
    ASSERT_TRUE(MaskedRegionIs(window(), at, art["b1boom"], art["b1boomMask"], {20 * frame, 0, 20, 22},
                               art["fon"], kArenaOrigin))
        << "death frame " << frame;
  }
  // At -1 the burst is over and the background shows again.
  b.players[0].dying = -1;
  screen.DrawFrame(b);
  EXPECT_TRUE(RegionIs(window(), at, art["fon"], {110, 105, 20, 22})) << "the animation is over";
}

TEST_F(ScreenTest, LaterFiguresCoverEarlierOnes) {
  // Both alive on one spot: player 2 over player 1.
  Battle same = WithPlayer(0, 150, 150, 2, 1);
  // Both players stand on one spot. Player 2 uses frame 1, facing 1, which reads the sprite from
  // (17, 22).
  same.players[1] = same.players[0];
  same.players[1].frame = 1;
  screen.DrawFrame(same);
  // What lies beneath player 2 is the background with player 1 on it.
  Battle onlyOne = same;
  onlyOne.players[1].alive = false;
  // A second screen draws the same battle without player 2. That gives what must show through
  // player 2's transparent pixels.
  Screen reference(art.Source());
  reference.DrawFrame(onlyOne);
  EXPECT_TRUE(MaskedRegionIs(window(), QPoint(141, 135) + kArenaOrigin, art["bomber2"], art["bomber2mask"],
                             {17, 22, 17, 22}, reference.windowImage(), {0, 0}));

  // A death burst over a living figure.
  Battle death = onlyOne;
  // dying 5 shows burst frame 6, at sprite x 120, drawn at 150 - 10 = 140.
  death.players[1].dying = 5;
  death.players[1].x = 150;
  death.players[1].y = 150;
  screen.DrawFrame(death);
  EXPECT_TRUE(MaskedRegionIs(window(), QPoint(140, 135) + kArenaOrigin, art["b2boom"], art["b2boomMask"],
                             {120, 0, 20, 22}, reference.windowImage(), {0, 0}));
}

// A player that is not alive and has no burst leaves the whole arena as background.
TEST_F(ScreenTest, DeadPlayerIsNotDrawnWalking) {
  Battle b = WithPlayer(0, 150, 150, 0, 0);
  b.players[0].alive = false;
  screen.DrawFrame(b);
  EXPECT_TRUE(RegionIs(window(), kArenaOrigin, art["fon"], {0, 0, 304, 304}));
}

TEST_F(ScreenTest, BannersLieAcrossTheArenaOnly) {
  screen.Menuha(MenuPicture::Menu, 1);
  Battle b = ArenaFrom({"###", "#xo"});
  screen.DrawHeader(b);
  screen.DrawFrame(b);
  const QImage frame = window();

  // Band k is rows 49 k .. 49 k + 48 of the round picture, drawn at window row 160. Rows above 160
  // and from 209 down stay as the battle frame left them.
  for (int band = 0; band <= 2; ++band) {
    screen.DrawRoundBanner(band);
    EXPECT_TRUE(RegionIs(window(), {0, 160}, art["winRaund"], {0, 49 * band, 304, 49})) << "band " << band;
    EXPECT_TRUE(SameRows(window(), frame, 0, 159)) << "band " << band;
    EXPECT_TRUE(SameRows(window(), frame, 209, 363)) << "band " << band;
    EXPECT_EQ(screen.bannerBitmap(), art["winRaund"]);
    // What is presented is what changed: the band, within the arena.
    EXPECT_TRUE(presented.back().contains(QRect(0, 160, 304, 49))) << "band " << band;
    // Whatever was presented lies inside the arena.
    EXPECT_TRUE(presented.back().subtracted(Screen::kArenaRect).isEmpty()) << "band " << band;
    // A frame between bands recomposes the arena, so each band is checked over the battle picture.
    screen.DrawFrame(b);
  }

  screen.DrawPauseBanner();
  // The pause strip is 30 rows at window row 165.
  EXPECT_TRUE(RegionIs(window(), {0, 165}, art["pausa"], {0, 0, 304, 30}));
  EXPECT_TRUE(SameRows(window(), frame, 0, 164));
  EXPECT_TRUE(SameRows(window(), frame, 195, 363));
  EXPECT_EQ(screen.bannerBitmap(), art["pausa"]) << "the banner holds the picture loaded last";
  EXPECT_TRUE(presented.back().contains(QRect(0, 165, 304, 30)));
  EXPECT_TRUE(presented.back().subtracted(Screen::kArenaRect).isEmpty());

  // Resuming recomposes the arena: the strip is gone.
  screen.DrawFrame(b);
  // The next frame recomposes the arena, so the window is again exactly the battle frame.
  EXPECT_EQ(window(), frame);
}

TEST_F(ScreenTest, BattleNeverDrawsTheBottomStrip) {
  screen.Menuha(MenuPicture::Menu, 1);
  Battle b = ArenaFrom({"#####", "#o*bf"});
  b.players[0].alive = true;
  b.players[0].x = 150;
  // The figure reaches the arena's bottom, yet the window's rows 334..363 keep the menu picture.
  b.players[0].y = 300;  // the figure's feet at the arena's last row
  screen.DrawHeader(b);
  for (int tick = 0; tick < 3; ++tick) screen.DrawFrame(b);
  screen.DrawPauseBanner();
  screen.DrawRoundBanner(2);
  EXPECT_TRUE(RegionIs(window(), {0, 334}, art["MENU"], {0, 334, 304, 30}));
}

TEST_F(ScreenTest, MenuCoversTheWholeWindow) {
  Battle b = ArenaFrom({"#o"});
  screen.DrawHeader(b);
  screen.DrawFrame(b);
  // Clearing drops what the battle presented, so only the menu's own present call is checked.
  presented.clear();
  screen.Menuha(MenuPicture::Menu, 1);
  // Outside the frame every pixel is the menu picture's.
  EXPECT_TRUE(RegionIs(window(), {0, 0}, art["MENU"], {0, 0, 304, 120}));
  EXPECT_TRUE(RegionIs(window(), {0, 149}, art["MENU"], {0, 149, 304, 215}));
  // One present call, covering the whole window.
  EXPECT_EQ(presented, std::vector<QRegion>{Screen::kWholeWindow});

  screen.Menuha(MenuPicture::Help, 2);
  EXPECT_TRUE(RegionIs(window(), {0, 0}, art["help"], {0, 0, 304, 150}));
}

// The clock as the window shows it, drawn by a separate screen straight from the text.
QImage Expected(TestArt& art, const QString& text) {
  // A separate screen draws the text itself, so it serves as the reference for what the clock must
  // show.
  Screen reference(art.Source());
  reference.DrawText(Screen::kClockX, Screen::kClockY, text);
  return reference.windowImage().copy(Screen::kHeaderRect);
}

TEST_F(ScreenTest, ClockReadsMinutesColonTwoDigitSeconds) {
  // The font stands in for Comic Sans MS; what matters here is the text and where it sits.
  const struct {
    int minutes, seconds;
    const char* text;
  } cases[] = {{5, 0, " 5:00 "}, {4, 59, " 4:59 "}, {4, 10, " 4:10 "}, {4, 9, " 4:09 "},
               {1, 5, " 1:05 "}, {0, 7, " 0:07 "},  {0, 0, " 0:00 "}};
  Battle b = ArenaFrom({});
  for (const auto& c : cases) {
    b.clockMinutes = c.minutes;
    b.clockSeconds = c.seconds;
    // A fresh screen for each case, so no earlier clock is left in the header.
    Screen fresh(art.Source());
    fresh.DrawFrame(b);
    const QImage header = fresh.windowImage().copy(Screen::kHeaderRect);
    EXPECT_EQ(header, Expected(art, QString::fromLatin1(c.text))) << c.text;
  }
  // The comparison tells texts apart.
  EXPECT_NE(Expected(art, " 1:05 "), Expected(art, " 1:5 "));
  EXPECT_NE(Expected(art, " 1:05 "), Expected(art, "1:05"));
  EXPECT_NE(Expected(art, " 4:10 "), Expected(art, " 4:010 "));
}

TEST_F(ScreenTest, ClockIsWhiteOnABlackBox) {
  screen.DrawHeader(ArenaFrom({}));
  const QImage header = window().copy(Screen::kHeaderRect);
  // Before any frame has been drawn, the clock's place still shows the header picture.
  EXPECT_TRUE(RegionIs(window(), {Screen::kClockX, 0}, art["shapka"], {Screen::kClockX, 0, 60, 30}))
      << "no clock before the first tick";

  Battle b = ArenaFrom({});
  screen.DrawFrame(b);
  const QFontMetrics fm(screen.font());
  // The box is as wide as " 5:00 " measures and as tall as a line of the font.
  const QRect box(Screen::kClockX, Screen::kClockY, fm.horizontalAdvance(" 5:00 "), fm.height());
  int white = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 304; ++x) {
      const QRgb px = window().pixel(x, y);
      if (!box.contains(x, y)) {
        // Outside the box the header stays as DrawHeader left it.
        ASSERT_EQ(px, header.pixel(x, y)) << "outside the box at (" << x << ", " << y << ")";
        continue;
      }
      ASSERT_TRUE(px == 0xffffffffu || px == 0xff000000u)
          << "white glyphs on black at (" << x << ", " << y << ")";
      white += px == 0xffffffffu;
    }
  }
  EXPECT_GT(white, 10) << "the digits are drawn in white";
  // The leading space has no glyph, so the box's corner is its black fill.
  EXPECT_EQ(window().pixel(box.topLeft()), 0xff000000u) << "the leading space is black";
}

TEST_F(ScreenTest, NarrowerClockLeavesTheEndOfTheWiderOne) {
  Battle b = ArenaFrom({});
  b.clockMinutes = 10;
  b.clockSeconds = 0;
  screen.DrawFrame(b);
  const QImage wide = window().copy();
  b.clockMinutes = 9;
  b.clockSeconds = 59;
  screen.DrawFrame(b);
  const QFontMetrics fm(screen.font());
  const int narrow = fm.horizontalAdvance(" 9:59 ");
  const int wider = fm.horizontalAdvance(" 10:00 ");
  // Guarantees that the tail compared below holds at least one pixel.
  ASSERT_LT(narrow, wider);
  // The narrower clock does not clear its old end. The columns past its width still hold the wider
  // text.
  EXPECT_TRUE(RegionIs(window(), {Screen::kClockX + narrow, Screen::kClockY}, wide,
                       {Screen::kClockX + narrow, Screen::kClockY, wider - narrow, fm.height()}));
  // The part inside the narrower text did change.
  EXPECT_FALSE(RegionIs(window(), {Screen::kClockX, Screen::kClockY}, wide,
                        {Screen::kClockX, Screen::kClockY, narrow, fm.height()}));
}

TEST_F(ScreenTest, PresentsOnlyWhatChanged) {
  Battle b = ArenaFrom({});
  screen.DrawHeader(b);
  presented.clear();
  screen.DrawFrame(b);
  // The first frame after the header presents two regions: the arena, then the clock.
  ASSERT_EQ(presented.size(), 2u) << "arena and clock";
  EXPECT_EQ(presented[0], QRegion(Screen::kArenaRect)) << "the first frame is composed whole";
  const QRect clock = presented[1].boundingRect();
  EXPECT_EQ(clock.topLeft(), QPoint(Screen::kClockX, Screen::kClockY));
  EXPECT_TRUE(Screen::kHeaderRect.contains(clock));

  presented.clear();
  screen.DrawFrame(b);
  // A frame with nothing changed and the same clock text presents nothing.
  EXPECT_TRUE(presented.empty()) << "nothing moved and the clock shows the same text";

  b.clockSeconds = 59;
  b.clockMinutes = 4;
  presented.clear();
  screen.DrawFrame(b);
  // A new clock text alone presents only the clock, at the same place.
  ASSERT_EQ(presented.size(), 1u) << "only the clock";
  EXPECT_EQ(presented[0].boundingRect().topLeft(), clock.topLeft());

  // A full-window picture wipes the clock: the next tick draws it again, as it is.
  screen.Menuha(MenuPicture::Help, 1);
  const QImage menu = window().copy();
  presented.clear();
  screen.DrawFrame(b);
  // After the help picture covered the window, the next frame presents the arena and the clock
  // again.
  ASSERT_EQ(presented.size(), 2u);
  EXPECT_FALSE(RegionIs(window(), clock.topLeft(), menu, clock)) << "the clock is back over the help picture";
}

TEST_F(ScreenTest, KeepsOneWindowPictureForTheWholeRun) {
  // The pixel pointer proves the window's buffer is never reallocated or detached while drawing.
  const uchar* pixels = window().constBits();
  const QImage* picture = &window();
  Battle b = ArenaFrom({"#o*"});
  screen.Menuha(MenuPicture::Menu, 1);
  screen.DrawHeader(b);
  for (int tick = 0; tick < 5; ++tick) {
    b.clockSeconds = tick;
    screen.DrawFrame(b);
  }
  screen.DrawPauseBanner();
  screen.DrawRoundBanner(1);
  EXPECT_EQ(&window(), picture);
  EXPECT_EQ(window().constBits(), pixels) << "the window keeps drawing the same pixels";
}

// With the rules' own tick in front of every frame, as in a running round.
class WithTheTick : public ScreenTest {
 protected:
  // Player 1 in the top-left corner, player 2 in the bottom-right, nothing else but the border.
  Battle Round() {
    // Rows 0 and 18 and columns 0 and 18 become blocks, and everything inside is floor.
    Battle b = ArenaFrom({"###################", "#.................#"});
    for (int r = 2; r <= 18; ++r) b.arena[r][0] = b.arena[r][18] = CellBlock;
    for (int c = 0; c <= 18; ++c) b.arena[18][c] = CellBlock;
    b.players[0].alive = b.players[1].alive = true;
    // Player 1 stands in cell (1, 1) and player 2 in cell (17, 17), both at cell centres.
    b.players[0].x = b.players[0].y = 24;
    b.players[1].x = b.players[1].y = 280;
    for (Player& p : b.players) {
      p.power = 2;
      p.capacity = 1;
    }
    return b;
  }
};

TEST_F(WithTheTick, BlastFlameBurnsThroughItsFourteenColumns) {
  Battle b = Round();
  b.arena[9][9] = CellBomb;
  // As its comment says, the bomb goes off on the next tick.
  b.bombs[9][9] = BombSlot{0, 1, 1};  // goes off on the next tick
  // Each tick the centre cell (9, 9) shows the next column down. The cell to its right shows the
  // same column, from the row of FlameEndRight.
  for (int column = 13; column >= 0; --column) {
    b.Tick();
    screen.DrawFrame(b);
    ASSERT_TRUE(RegionIs(window(), QPoint(144, 144) + kArenaOrigin, art["fire"], {16 * column, 0, 16, 16}))
        << "centre, column " << column;
    ASSERT_TRUE(RegionIs(window(), QPoint(160, 144) + kArenaOrigin, art["fire"],
                         {16 * column, 16 * FlameEndRight, 16, 16}))
        << "right arm's end, column " << column;
  }
  b.Tick();
  screen.DrawFrame(b);
  // One tick after column 0, the 3 x 3 cells around the centre are background again.
  EXPECT_TRUE(RegionIs(window(), QPoint(128, 128) + kArenaOrigin, art["fon"], {128, 128, 48, 48}))
      << "burnt out";
}

TEST_F(WithTheTick, PlayerCaughtByAFlameShowsTheBurstAndThenNothing) {
  Battle b = Round();
  // A flame in cell (1, 3), to the right of player 1.
  b.arena[1][3] = CellFire;  // player 1 walks into it
  b.flames[1][3] = FlameSlot{13, FlameHoriz, 0};
  b.players[0].x = 40;
  b.players[0].y = 24;
  b.players[0].holdRight = true;
  int ticks = 0;
  // Walks right for at most 20 ticks, stopping at the tick that kills the player.
  while (b.players[0].alive && ticks++ < 20) {
    b.Tick();
    screen.DrawFrame(b);
  }
  ASSERT_FALSE(b.players[0].alive);
  // The burst sits 10 left and 15 up of where the player died.
  const QPoint at = QPoint(b.players[0].x - 10, b.players[0].y - 15) + kArenaOrigin;
  for (int frame = 0; frame < 12; ++frame) {
    if (frame > 0) {
      b.Tick();
      screen.DrawFrame(b);
    }
    // The same battle without the burst, drawn on a fresh screen. Its pixels are what must show
    // through the burst's mask.
    const QImage beneath = [&] {
      Battle under = b;
      under.players[0].dying = -1;
      Screen reference(art.Source());
      reference.DrawFrame(under);
      return reference.windowImage();
    }();
    ASSERT_TRUE(MaskedRegionIs(window(), at, art["b1boom"], art["b1boomMask"], {20 * frame, 0, 20, 22},
                               beneath, {0, 0}))
        << "death frame " << frame;
  }
  b.Tick();
  screen.DrawFrame(b);
  Battle without = b;
  Screen reference(art.Source());
  // x 999 moves the figure far off, so the reference shows that spot with nothing on it.
  without.players[0].x = 999;  // no figure anywhere near
  reference.DrawFrame(without);
  EXPECT_TRUE(RegionIs(window(), at, reference.windowImage(), QRect(at, QSize(20, 22))))
      << "the 13th tick shows nothing";
}

TEST_F(WithTheTick, FirstTickOfARoundShowsBombsOnTheirFirstFrame) {
  Battle b = Round();
  b.players[0].holdBomb = true;
  // The first tick puts the bomb down and leaves animTick at 1, which shows the bomb's first
  // frame.
  b.Tick();  // puts the bomb, animTick becomes 1
  b.players[0].holdBomb = false;
  // A living figure would cover the bomb's cell (1, 1).
  b.players[0].alive = false;  // out of the way of the bomb's picture
  screen.DrawFrame(b);
  EXPECT_TRUE(MaskedRegionIs(window(), QPoint(16, 16) + kArenaOrigin, art["bomba"], art["bombamask"],
                             {0, 0, 16, 16}, art["fon"], kArenaOrigin));
}

TEST(ScreenWithoutPictures, DrawsWhatItHasAndGoesOn) {
  // Every picture comes back null.
  Screen screen([](const QString&) { return QImage(); });
  int presents = 0;
  screen.SetPresent([&](const QRegion&) { ++presents; });
  Battle b = ArenaFrom({"#o*bf"});
  b.players[0].alive = true;
  b.players[0].x = 24;
  b.players[0].y = 24;
  b.players[1].dying = 3;
  screen.Menuha(MenuPicture::Menu, 1);
  screen.DrawHeader(b);
  screen.DrawFrame(b);
  screen.DrawPauseBanner();
  screen.DrawRoundBanner(0);
  // Only what changes the window is presented: without pictures, the header and the clock.
  EXPECT_EQ(presents, 2);
  // Nothing but the clock has anything to draw with.
  const QImage& w = screen.windowImage();
  for (int y = 0; y < w.height(); ++y)
    for (int x = 0; x < w.width(); ++x)
      if (y >= Screen::kHeaderRect.height() || x < Screen::kClockX) {
        ASSERT_EQ(w.pixel(x, y), 0xffffffffu) << "at (" << x << ", " << y << ")";
      }
}

TEST(ScreenText, UsesTheGamesFontAtElevenPixels) {
  Screen screen([](const QString&) { return QImage(); });
  EXPECT_EQ(screen.font().family(), "Comic Sans MS");
  EXPECT_EQ(screen.font().pixelSize(), 11);
  // Comic Neue stands in where the original font is missing; it comes with the build packages.
  EXPECT_EQ(QFontInfo(screen.font()).family(), "Comic Neue");
}

// Pictures built into the game are found by name in any letter case, and palette pictures
// come out as true colour.
TEST(PictureFolder, FindsNamesInAnyCaseAndConvertsToTrueColour) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QImage indexed(5, 3, QImage::Format_Indexed8);
  QVector<QRgb> palette(256, qRgb(0, 0, 0));
  palette[1] = qRgb(127, 0, 0);
  palette[2] = qRgb(255, 255, 255);
  indexed.setColorTable(palette);
  indexed.fill(1);
  indexed.setPixel(2, 1, 2);
  // A mixed-case name with a palette, so both the name matching and the conversion to true colour
  // are tested.
  ASSERT_TRUE(indexed.save(dir.filePath("MenuRamka.bmp"), "BMP"));
  QImage direct(4, 4, QImage::Format_RGB888);
  direct.fill(QColor(52, 108, 108));
  // An upper-case name and extension holding 24-bit pixels.
  ASSERT_TRUE(direct.save(dir.filePath("FON.BMP"), "BMP"));
  QImage notBmp(2, 2, QImage::Format_RGB32);
  notBmp.fill(Qt::red);
  // A PNG with a name the game uses. It must be ignored.
  ASSERT_TRUE(notBmp.save(dir.filePath("block.png"), "PNG"));

  const PictureFolder folder(dir.path());
  const QImage frame = folder.Load("menuramka");
  ASSERT_FALSE(frame.isNull());
  EXPECT_EQ(frame.format(), QImage::Format_RGB32);
  EXPECT_EQ(frame.pixel(0, 0), qRgb(127, 0, 0));
  EXPECT_EQ(frame.pixel(2, 1), qRgb(255, 255, 255));
  EXPECT_EQ(folder.Load("MENURAMKA"), frame);
  const QImage fon = folder.Load("fon");
  EXPECT_EQ(fon.format(), QImage::Format_RGB32);
  EXPECT_EQ(fon.pixel(3, 3), qRgb(52, 108, 108));
  EXPECT_TRUE(folder.Load("block").isNull()) << "only .bmp pictures are the game's";
  // No file at all gives a null picture.
  EXPECT_TRUE(folder.Load("kirpich").isNull());
}

}  // namespace
}  // namespace zemblox

namespace zemblox {
namespace {

// A played battle, frame by frame, drawn twice: the way the game draws it (only the tiles that
// changed) and composed whole every frame. Back buffer and window must never differ, through
// walking, bombs, blasts, burning bricks, bonuses, deaths, banners, the pause and the menu.
TEST(QuickFrames, EqualAWholeRecompositionAfterEveryFrame) {
  TestArt art;
  // Both screens draw every step. `whole` forgets its composed frame first, so it rebuilds
  // everything while `quick` redraws only what changed.
  Screen quick(art.Source()), whole(art.Source());
  for (uint32_t seed : {1u, 7u, 42u}) {
    SCOPED_TRACE(seed);
    std::mt19937 gen(seed);
    // The battle's random numbers come from the seeded generator, each in [0, n).
    Battle b([&gen](int32_t n) { return int32_t(gen() % uint32_t(n)); }, nullptr);
    const auto both = [&](const std::function<void(Screen&)>& draw, const std::string& what) {
      draw(quick);
      whole.ForgetComposedFrame();
      draw(whole);
      // Only the back buffer's arena square is compared.
      const QRect arena(0, 0, Screen::kArenaSize, Screen::kArenaSize);
      ASSERT_EQ(quick.windowImage(), whole.windowImage()) << what;
      ASSERT_EQ(quick.backBuffer().copy(arena), whole.backBuffer().copy(arena)) << what;
    };
    both([](Screen& s) { s.Menuha(MenuPicture::Menu, 1); }, "menu");
    for (int round = 0; round < 3; ++round) {
      b.StartBattle();
      both([&](Screen& s) { s.DrawHeader(b); }, "header");
      // Each player wanders: a direction held for a while, bombs dropped now and then.
      for (int tick = 0; tick < 900; ++tick) {
        // Every 12 ticks each player drops all directions and holds one chosen at random. A bomb
        // is held with a chance of one in three.
        if (tick % 12 == 0) {
          for (int i = 0; i < 2; ++i) {
            for (Control c : {Control::Up, Control::Down, Control::Left, Control::Right})
              b.ReleaseControl(i, c);
            b.PressControl(i,
                           std::array{Control::Up, Control::Down, Control::Left, Control::Right}[gen() % 4]);
            if (gen() % 3 == 0)
              b.PressControl(i, Control::Bomb);
            else
              b.ReleaseControl(i, Control::Bomb);
          }
        }
        b.Tick();
        both([&](Screen& s) { s.DrawFrame(b); }, "tick " + std::to_string(tick));
        // Every 33 ticks the clock steps, starting at tick 0. When it returns true, the round's
        // loop ends early.
        if (tick % 33 == 0 && b.ClockTick()) break;
        // The pause and help pictures are drawn into a running round, so the following frames must
        // repair the window exactly as a whole recomposition would.
        if (tick == 300) {
          both([](Screen& s) { s.DrawPauseBanner(); }, "pause");
        }
        if (tick == 600) both([](Screen& s) { s.Menuha(MenuPicture::Help, 1); }, "help over the battle");
      }
      // Each round ends with a different band of the round picture.
      both([&](Screen& s) { s.DrawRoundBanner(round % 3); }, "round banner");
    }
  }
}

}  // namespace
}  // namespace zemblox
