// The window shows exactly the window image after every drawing step, although only the
// rectangles that changed are sent to the screen.
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "app/image_view.h"
#include "app/main.h"
#include "game/virtual_keys.h"

namespace zemblox {
namespace {

constexpr uint16_t T = 84, G = 71, F = 70, H = 72, Q = 81;
constexpr uint16_t LEFT = 37, UP = 38, RIGHT = 39, DOWN = 40, NUMPLUS = 107;

// A battle played by hand, step by step; after each step the screen must hold the window image.
class PresentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::qWait(100);  // the start-up timer draws the menu and the update check gives up
    form.machine().battle().keys[0] = {T, G, F, H, Q};
    form.machine().battle().keys[1] = {UP, DOWN, LEFT, RIGHT, NUMPLUS};
  }

  void ExpectScreenIsWindowImage(const std::string& step) {
    // The offscreen platform grabs from the window's backing store: what was really painted.
    // Only the picture: at a round's end the window grows a strip under it for the replay key.
    const QImage expected = form.windowImage().convertToFormat(QImage::Format_RGB32);
    const QImage onScreen = QGuiApplication::primaryScreen()
                                ->grabWindow(form.winId())
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32)
                                .copy(QRect(QPoint(0, 0), expected.size()));
    ASSERT_EQ(onScreen.size(), expected.size()) << step;
    // A hint over the bottom strip is painted on screen only; everything above it must match.
    const int rows = form.Image1->stripText().isEmpty() ? expected.height() : form.Image1->stripRect().top();
    if (onScreen.copy(0, 0, expected.width(), rows) != expected.copy(0, 0, expected.width(), rows)) {
      int bad = 0;
      QPoint first(-1, -1);
      for (int y = 0; y < rows; ++y)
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
    form.machine().battle().keys[0] = {T, G, F, H, Q};
    form.machine().battle().keys[1] = {UP, DOWN, LEFT, RIGHT, NUMPLUS};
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
  for (int second = 0; second < 400 && form.machine().screenState() == stBattle; ++second) {
    Step("clock " + std::to_string(second), [this] { form.TimerOgrTimer(); });
    if (form.machine().screenState() == stBattle && second % 40 == 0) Ticks("late", 2);
  }
  ASSERT_EQ(form.machine().screenState(), stRoundOver);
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

}  // namespace
}  // namespace zemblox
