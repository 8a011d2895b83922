#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include "app/image_view.h"
#include "app/window_zoom.h"
#include "app/zoom_rules.h"
#include "battle/battle.h"
#include "controls/setup_panel.h"
#include "game/virtual_keys.h"

namespace zemblox {
namespace {

struct FitCase {
  int w, h;
  PictureFit fit;
};

TEST(FitPicture, LargestWholeFactorCentred) {
  const FitCase cases[] = {
      {304, 364, {1, 0, 0}},         // the window as it always was
      {912, 1092, {3, 0, 0}},        // zoom 3, or zoom 2 at a scale of 1.5
      {456, 546, {1, 76, 91}},       // zoom 1 at 1.5: only 1 fits whole, centred
      {760, 910, {2, 76, 91}},       // zoom 2 at 1.25
      {1920, 1080, {2, 656, 176}},   // full HD full screen
      {3840, 2160, {5, 1160, 170}},  // 4K full screen
      {911, 1092, {2, 151, 182}},    // one device pixel short of 3
      {200, 200, {1, -52, -82}},     // smaller than the picture: its middle shows
  };
  for (const FitCase& c : cases) EXPECT_EQ(FitPicture(c.w, c.h), c.fit) << c.w << "x" << c.h;
}

TEST(LargestZoom, CountsTheFrameAndNeverGoesBelowOne) {
  EXPECT_EQ(LargestZoom(1920, 1050, 0, 0), 2);
  EXPECT_EQ(LargestZoom(3840, 2120, 0, 0), 5);
  EXPECT_EQ(LargestZoom(1280, 1200, 0, 0), 3);
  EXPECT_EQ(LargestZoom(1280, 1100, 0, 20), 2);  // 1092 + a title bar is too tall
  EXPECT_EQ(LargestZoom(1280, 1112, 0, 20), 3);
  EXPECT_EQ(LargestZoom(300, 300, 0, 0), 1);
}

TEST(ZoomCommandFor, OnlyOutsideARoundAndNeverOnAPlayersKey) {
  KeyBindings defaults{};
  defaults[0] = {'T', 'G', 'F', 'H', 'Q'};
  defaults[1] = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_ADD};  // keypad plus is player 2's bomb
  KeyBindings ctrlBound = defaults;
  ctrlBound[0].bomb = VK_CONTROL;
  KeyBindings f11Bound = defaults;
  f11Bound[1].up = VK_F11;
  KeyBindings equalsBound = defaults;
  equalsBound[0].left = VK_OEM_PLUS;

  struct Case {
    uint16_t key;
    bool ctrl;
    ScreenState state;
    const KeyBindings* keys;
    ZoomCommand want;
  };
  using Z = ZoomCommand;
  const Case cases[] = {
      {VK_OEM_PLUS, true, stMenu, &defaults, Z::In},
      {VK_OEM_MINUS, true, stMenu, &defaults, Z::Out},
      {VK_SUBTRACT, true, stPaused, &defaults, Z::Out},
      {VK_F11, false, stRoundOver, &defaults, Z::FullScreen},
      {VK_F11, true, stMenu, &ctrlBound, Z::FullScreen},
      // A running round and the setup panel keep every key for themselves.
      {VK_OEM_PLUS, true, stBattle, &defaults, Z::None},
      {VK_F11, false, stBattle, &defaults, Z::None},
      {VK_F11, false, stControls, &defaults, Z::None},
      // Without Ctrl, plus and minus are plain keys.
      {VK_OEM_PLUS, false, stMenu, &defaults, Z::None},
      {VK_OEM_MINUS, false, stPaused, &defaults, Z::None},
      // Bound to a player: the keypad plus by default, Ctrl, F11, the "=" key.
      {VK_ADD, true, stMenu, &defaults, Z::None},
      {VK_OEM_PLUS, true, stMenu, &ctrlBound, Z::None},
      {VK_OEM_MINUS, true, stPaused, &ctrlBound, Z::None},
      {VK_F11, false, stMenu, &f11Bound, Z::None},
      {VK_OEM_PLUS, true, stRoundOver, &equalsBound, Z::None},
      {'Q', true, stMenu, &defaults, Z::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ZoomCommandFor(c.key, c.ctrl, c.state, *c.keys), c.want)
        << "key " << c.key << " ctrl " << c.ctrl << " state " << c.state;
}

QImage Noise(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  uint32_t s = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      s = s * 1664525u + 1013904223u;
      img.setPixel(x, y, 0xff000000u | (s >> 8));
    }
  return img;
}

TEST(ScaleNearest, EveryPixelBecomesAUniformBlockAndOnlyTheRectChanges) {
  const QImage source = Noise(31, 17);
  for (int factor : {1, 2, 3, 5}) {
    QImage target(31 * factor, 17 * factor, QImage::Format_RGB32);
    target.fill(Qt::magenta);
    const QRect rect(3, 4, 11, 9);
    ScaleNearest(source, rect, target, factor);
    for (int y = 0; y < target.height(); ++y)
      for (int x = 0; x < target.width(); ++x) {
        const QPoint p(x / factor, y / factor);
        const QRgb want = rect.contains(p) ? source.pixel(p) : QColor(Qt::magenta).rgb();
        ASSERT_EQ(target.pixel(x, y), want) << "factor " << factor << " at " << x << "," << y;
      }
    // A rect reaching past the picture is cut, not written past the end.
    ScaleNearest(source, QRect(25, 10, 40, 40), target, factor);
    EXPECT_EQ(target.pixel(target.width() - 1, target.height() - 1), source.pixel(30, 16));
  }
}

TEST(ScaleWidgetTree, GrowsPanelAndCaptionsAndComesBackExactly) {
  KeyBindings keys{};
  QWidget window;
  QFont font(QStringLiteral("Comic Sans MS"));
  font.setPixelSize(11);
  window.setFont(font);
  SetupPanel panel(keys, &window);
  panel.SpeedButton(1)->setText(QStringLiteral("PrintScreen"));
  const QRect button = panel.SpeedButton(1)->geometry();
  const QRect done = panel.Button1->geometry();
  const int titlePixels = panel.Label9->font().pixelSize();

  ScaleWidgetTree(&panel, 3);
  EXPECT_EQ(panel.SpeedButton(1)->geometry(),
            QRect(button.x() * 3, button.y() * 3, button.width() * 3, button.height() * 3));
  EXPECT_EQ(panel.Button1->geometry(),
            QRect(done.x() * 3, done.y() * 3, done.width() * 3, done.height() * 3));
  EXPECT_EQ(panel.Label9->font().pixelSize(), titlePixels * 3);

  ScaleWidgetTree(&panel, 1);
  EXPECT_EQ(panel.SpeedButton(1)->geometry(), button);
  EXPECT_EQ(panel.Button1->geometry(), done);
  EXPECT_EQ(panel.Label9->font().pixelSize(), titlePixels);
}

}  // namespace
}  // namespace zemblox

namespace zemblox {
namespace {

TEST(ChangedCells, FindsExactlyTheCellsThatDifferFromTheScaledPicture) {
  QImage picture = Noise(64, 40);
  for (int factor : {2, 3}) {
    QImage scaled(64 * factor, 40 * factor, QImage::Format_RGB32);
    ScaleNearest(picture, picture.rect(), scaled, factor);
    EXPECT_TRUE(ChangedCells(picture, picture.rect(), scaled, factor).isEmpty());

    QImage changed = picture;
    changed.setPixel(17, 3, ~changed.pixel(17, 3));    // cell (1, 0)
    changed.setPixel(47, 15, ~changed.pixel(47, 15));  // cell (2, 0): joins its left neighbour
    changed.setPixel(63, 39, ~changed.pixel(63, 39));  // the last, partial cell
    EXPECT_EQ(ChangedCells(changed, changed.rect(), scaled, factor),
              (QList<QRect>{QRect(16, 0, 32, 16), QRect(48, 32, 16, 8)}));
    // Only the asked part is looked at, and cells are cut to it.
    EXPECT_EQ(ChangedCells(changed, QRect(10, 2, 10, 5), scaled, factor), (QList<QRect>{QRect(16, 2, 4, 5)}));
    EXPECT_TRUE(ChangedCells(changed, QRect(0, 16, 40, 16), scaled, factor).isEmpty());
  }
}

}  // namespace
}  // namespace zemblox

namespace zemblox {
namespace {

// What the player sees after a run of frames presented part by part: the last picture, in
// whole blocks, centred, black round it, and nothing left over from earlier frames.
TEST(TImage, ScaledViewShowsTheLatestPictureAfterPartialPresents) {
  QImage picture = Noise(kPictureWidth, kPictureHeight);
  TImage view(nullptr);
  view.resize(3 * kPictureWidth + 40, 3 * kPictureHeight + 20);
  view.setPicture(&picture);
  view.Refit();
  ASSERT_EQ(view.fit(), (PictureFit{3, 20, 10}));
  uint32_t s = 99;
  for (int frame = 0; frame < 20; ++frame) {
    // A few tiles change each frame; the frame presents a larger area, as the arena copy does.
    for (int i = 0; i < 3; ++i) {
      s = s * 1664525u + 1013904223u;
      const int x = int(s % kPictureWidth), y = int((s >> 12) % kPictureHeight);
      for (int dy = 0; dy < 5 && y + dy < kPictureHeight; ++dy)
        for (int dx = 0; dx < 7 && x + dx < kPictureWidth; ++dx)
          picture.setPixel(x + dx, y + dy, s | 0xff000000u);
    }
    view.Present(frame % 2 ? QRect(0, 30, 304, 304) : QRect(0, 0, 304, 364));
  }
  const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), view.size());
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      const QPoint p((x - 20) / 3, (y - 10) / 3);
      const bool inside = x >= 20 && y >= 10 && picture.rect().contains(p);
      ASSERT_EQ(shown.pixel(x, y), inside ? picture.pixel(p) : qRgb(0, 0, 0)) << x << "," << y;
    }
}

}  // namespace
}  // namespace zemblox
