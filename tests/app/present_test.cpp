// The window shows exactly the window image after every drawing step, although only the
// rectangles that changed are sent to the screen.
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "image_view.h"
#include "main.h"

namespace zemblox {
namespace {

constexpr uint16_t T = 84, G = 71, F = 70, H = 72, Q = 81;
constexpr uint16_t LEFT = 37, UP = 38, RIGHT = 39, DOWN = 40, NUMPLUS = 107;

QImage Rgb(int w, int h, QRgb colour) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(colour);
  return img;
}

TEST(Differences, FindsEveryChangedPixelAndOnlyItsCells) {
  struct Case {
    const char* what;
    QRect area;
    std::vector<QPoint> changed;
    std::vector<QRect> mustCover;  // and nothing outside these cells
  };
  const std::vector<Case> cases = {
      {"nothing changed", {0, 0, 304, 364}, {}, {}},
      {"first pixel", {0, 0, 304, 364}, {{0, 0}}, {{0, 0, 16, 16}}},
      {"last pixel of a ragged edge", {0, 0, 304, 364}, {{303, 363}}, {{288, 352, 16, 12}}},
      {"arena corner cell, offset area", {0, 30, 304, 304}, {{0, 30}, {303, 333}},
       {{0, 30, 16, 16}, {288, 318, 16, 16}}},
      {"change outside the area stays out", {0, 30, 304, 304}, {{5, 5}, {100, 200}}, {{96, 190, 16, 16}}},
      {"two cells side by side", {0, 0, 304, 364}, {{15, 20}, {16, 20}}, {{0, 16, 32, 16}}},
      {"clock box, not cell-aligned", {143, 6, 37, 13}, {{179, 18}}, {{175, 6, 5, 13}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QImage shown = Rgb(304, 364, 0xFFFFFF);
    QImage picture = shown;
    for (const QPoint& p : c.changed) picture.setPixel(p, 0x102030);
    const QRegion d = TImage::Differences(picture, shown, c.area);
    QRegion expected;
    for (const QRect& r : c.mustCover) expected += r;
    EXPECT_EQ(d, expected);
    for (const QPoint& p : c.changed) {
      if (c.area.contains(p)) {
        EXPECT_TRUE(d.contains(p)) << p.x() << "," << p.y();
      }
    }
  }
}

// A battle played by hand, step by step; after each step the screen must hold the window image.
class PresentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::qWait(100);  // the start-up timer draws the menu and the update check gives up
    form.battle.keys[0] = {T, G, F, H, Q};
    form.battle.keys[1] = {UP, DOWN, LEFT, RIGHT, NUMPLUS};
  }

  void ExpectScreenIsWindowImage(const std::string& step) {
    // The offscreen platform grabs from the window's backing store: what was really painted.
    const QImage onScreen =
        QGuiApplication::primaryScreen()->grabWindow(form.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage expected = form.windowImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(onScreen.size(), expected.size()) << step;
    if (onScreen != expected) {
      int bad = 0;
      QPoint first(-1, -1);
      for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
          if (onScreen.pixel(x, y) != expected.pixel(x, y)) {
            if (!bad++) first = {x, y};
          }
      ADD_FAILURE() << step << ": " << bad << " stale pixels, the first at " << first.x() << "," << first.y();
    }
  }

  void Step(const std::string& what, const std::function<void()>& act) {
    act();
    ExpectScreenIsWindowImage(what);
  }

  void Ticks(const std::string& what, int n) {
    for (int i = 0; i < n; ++i) Step(what + " tick " + std::to_string(i), [this] { form.Timer1Timer(); });
  }

  TForm1 form;
};

TEST_F(PresentTest, ScreenEqualsAFullRedrawThroughABattle) {
  // Keys the player sees through the menu are overridden by the file; keep ours.
  ExpectScreenIsWindowImage("menu");
  Step("menu down", [this] { form.FormKeyDown(VK_DOWN); });
  Step("menu up", [this] { form.FormKeyDown(VK_UP); });
  Step("match starts", [this] {
    form.FormKeyDown(VK_RETURN);
    form.Timer1->stop();  // the test is the clock here
    form.TimerOgr->stop();
    form.battle.keys[0] = {T, G, F, H, Q};
    form.battle.keys[1] = {UP, DOWN, LEFT, RIGHT, NUMPLUS};
  });
  Ticks("first", 3);
  // Both walk, both drop bombs, walk away from them and let them blow.
  form.FormKeyDown(G);
  form.FormKeyDown(UP);
  Ticks("walking", 12);
  form.FormKeyDown(Q);
  form.FormKeyDown(NUMPLUS);
  Ticks("bombs placed", 2);
  form.FormKeyUp(Q);
  form.FormKeyUp(NUMPLUS);
  form.FormKeyUp(G);
  form.FormKeyUp(UP);
  form.FormKeyDown(T);
  form.FormKeyDown(DOWN);
  Ticks("walking back", 20);
  form.FormKeyUp(T);
  form.FormKeyUp(DOWN);
  Step("clock", [this] { form.TimerOgrTimer(); });
  Ticks("fuse", 30);
  Step("pause", [this] { form.FormKeyDown(VK_ESCAPE); });
  Step("resume", [this] { form.FormKeyDown(VK_RETURN); });
  form.Timer1->stop();
  form.TimerOgr->stop();
  Ticks("after the pause", 50);  // blasts, flames, burning bricks, maybe a death
  Step("clock", [this] { form.TimerOgrTimer(); });
  Ticks("flames out", 20);
  // Run the clock out: every second one clock event and a few ticks, until the banner shows.
  for (int second = 0; second < 400 && form.screenState == stBattle; ++second) {
    Step("clock " + std::to_string(second), [this] { form.TimerOgrTimer(); });
    if (form.screenState == stBattle && second % 40 == 0) Ticks("late", 2);
  }
  ASSERT_EQ(form.screenState, stRoundOver);
  ExpectScreenIsWindowImage("round banner");
  Step("next round", [this] {
    form.FormKeyDown(VK_RETURN);
    form.Timer1->stop();
    form.TimerOgr->stop();
  });
  Ticks("next round", 5);
  Step("pause again", [this] { form.FormKeyDown(VK_ESCAPE); });
  Step("back to the menu", [this] { form.FormKeyDown(VK_F10); });
  Step("menu down", [this] { form.FormKeyDown(VK_DOWN); });
}

// An exposure repaints from the window image: what it puts on screen counts as shown, so the
// next present sends nothing stale and misses nothing.
TEST_F(PresentTest, ExposureKeepsTheRecordOfWhatIsShown) {
  form.FormKeyDown(VK_RETURN);
  form.Timer1->stop();
  form.TimerOgr->stop();
  Ticks("battle", 3);
  form.Image1->update();
  QTest::qWait(50);
  EXPECT_EQ(form.Image1->shown(), form.windowImage().convertToFormat(QImage::Format_RGB32));
  Ticks("after the exposure", 3);
}

}  // namespace
}  // namespace zemblox
