// The drawing as an X server shows it: a private Xvfb, the showcase window drawing on command,
// and the window read back pixel by pixel. Set ZEMBLOX_SHOTS to a folder to keep the pictures.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <functional>
#include <memory>

#include "tests/support/private_xvfb.h"

namespace {

constexpr QRgb kFrameRed = 0xff7f0000;    // the menu's selection frame
constexpr QRgb kBannerRed = 0xffff0000;   // the lines along a result band
constexpr QRgb kBannerBlue = 0xff001996;  // a result band's ground
constexpr QRgb kStripBlue = 0xff000838;   // the header and pause strips' ground

// Checks done before the deadline, so a result that is ready at once returns true without
// sleeping. The last check may come just after ms has passed.
bool WaitUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QThread::msleep(20);
  }
  return true;
}

class XvfbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Capture needs ImageMagick's import, so a missing import skips the test instead of failing
    // it.
    if (!zemblox::test::PrivateXvfb::Available() || QStandardPaths::findExecutable("import").isEmpty())
      GTEST_SKIP() << "Xvfb and ImageMagick's import are needed";
    ASSERT_TRUE(x.Start()) << "no X server";
    showcase.setProcessEnvironment(x.Environment());
    showcase.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // ForwardedErrorChannel lets the showcase's stderr reach the test output, while stdout stays
    // readable for the answers.
    showcase.start(QStringLiteral(ZEMBLOX_SHOWCASE), {});
    ASSERT_TRUE(showcase.waitForStarted(5000));
    const QString ready = Answer(10000);
    ASSERT_TRUE(ready.startsWith("ready ")) << ready.toStdString();
    // The showcase answers "ready 0x…", so this keeps only the hex window id that import's -window
    // takes.
    window = ready.mid(6);
  }

  void TearDown() override {
    // The showcase gets five seconds to quit before it is stopped.
    if (showcase.state() == QProcess::Running) {
      showcase.write("quit\n");
      if (!showcase.waitForFinished(5000)) zemblox::test::PrivateXvfb::StopProcess(showcase);
    }
  }

  QString Answer(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!showcase.canReadLine()) {
      // Waits only for the time left. On timeout with no full line it returns an empty string, so
      // Command's EXPECT fails instead of hanging.
      if (timer.elapsed() > ms || !showcase.waitForReadyRead(int(ms - timer.elapsed()))) {
        if (!showcase.canReadLine()) return {};
      }
    }
    return QString::fromLatin1(showcase.readLine()).trimmed();
  }

  void Command(const QString& line, int ms = 10000) {
    showcase.write((line + "\n").toLatin1());
    // The showcase echoes the whole line after "done". A battle answers only after its ticks, so
    // "battle 110" takes about 110 × 30 ms = 3.3 s, inside the 10 s default.
    EXPECT_EQ(Answer(ms), "done " + line);
  }

  QImage Capture() {
    QProcess grab;
    grab.start("import", {"-display", x.display(), "-window", window, "png:-"});
    if (!grab.waitForFinished(10000)) return {};
    // Converting to RGB32 makes pixel() give 0xffRRGGBB, which matches the opaque constants above.
    return QImage::fromData(grab.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
  }

  // The window as soon as it shows what `shows` looks for (the server may lag the drawing).
  QImage CaptureWhen(const char* name, const std::function<bool(const QImage&)>& shows) {
    // If shows never holds, the last shot is returned anyway, so the EXPECTs that follow report
    // what the window did show.
    QImage shot;
    WaitUntil(
        [&] {
          shot = Capture();
          return !shot.isNull() && shows(shot);
        },
        10000);
    const QString folder = qEnvironmentVariable("ZEMBLOX_SHOTS");
    if (!folder.isEmpty() && !shot.isNull())
      shot.save(QDir(folder).filePath(QString::fromLatin1(name) + ".png"));
    return shot;
  }

  zemblox::test::PrivateXvfb x;
  QProcess showcase;
  QString window;
};

// The column range is half-open: x0 is counted and x1 is not.
int CountInRow(const QImage& img, int y, int x0, int x1, QRgb colour) {
  int n = 0;
  for (int x = x0; x < x1; ++x) n += img.pixel(x, y) == colour;
  return n;
}

bool AllWhite(const QImage& img) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) != 0xffffffffu) return false;
  return true;
}

// The bottom row is included, and the width is taken from a, just like the zemblox::test check.
bool SameRows(const QImage& a, const QImage& b, int top, int bottom) {
  for (int y = top; y <= bottom; ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) return false;
  return true;
}

const auto kFrameOnLine = [](int line) {
  return [line](const QImage& img) { return CountInRow(img, 90 + 30 * line, 101, 209, kFrameRed) > 50; };
};

TEST_F(XvfbTest, WhiteThenMenuThenABattleWithItsBanners) {
  const QImage blank = Capture();
  // The showcase window has the fixed size of the screen image.
  ASSERT_EQ(blank.size(), QSize(304, 364));
  EXPECT_TRUE(AllWhite(blank)) << "the window is white until the menu is drawn";

  Command("menu 1");
  const QImage menu = CaptureWhen("menu", kFrameOnLine(1));
  EXPECT_TRUE(kFrameOnLine(1)(menu)) << "the frame round line 1";
  EXPECT_EQ(CountInRow(menu, 150, 101, 209, kFrameRed), 0) << "no frame on line 2";
  EXPECT_EQ(CountInRow(menu, 180, 101, 209, kFrameRed), 0) << "no frame on line 3";

  Command("menu 3");
  EXPECT_TRUE(kFrameOnLine(3)(CaptureWhen("menu-line-3", kFrameOnLine(3))));

  Command("wins 2 1");
  // Wins are set before the round starts, so the header drawn by StartBattle's DrawHeader shows
  // 2:1.
  Command("battle 110");
  const QImage battle =
      CaptureWhen("battle", [](const QImage& img) { return img.pixel(1, 1) == kStripBlue; });
  EXPECT_EQ(battle.pixel(1, 1), kStripBlue) << "the header strip";
  EXPECT_GT(CountInRow(battle, 12, 143, 175, 0xffffffffu), 0) << "the clock's white digits";
  // Rows 334 to 363 are compared with the menu shot; equal rows mean the battle left the menu's
  // bottom strip in place.
  EXPECT_TRUE(SameRows(battle, menu, 334, 363)) << "a battle never draws the bottom strip";

  Command("round 0");
  const QImage round =
      CaptureWhen("round-banner", [](const QImage& img) { return img.pixel(150, 160) == kBannerRed; });
  EXPECT_EQ(round.pixel(150, 160), kBannerRed) << "top line of the band";
  EXPECT_EQ(round.pixel(150, 208), kBannerRed) << "bottom line of the band";
  EXPECT_EQ(round.pixel(1, 184), kBannerBlue) << "the band's ground";
  // The band covers rows 160 to 208, and the rows outside it match the finished battle. The banner
  // repaints nothing else.
  EXPECT_TRUE(SameRows(round, battle, 0, 159)) << "above the band: the frozen arena and the header";
  EXPECT_TRUE(SameRows(round, battle, 209, 363)) << "below the band";

  Command("battle 30");
  // The new battle is known to be on screen once its drawing has replaced the banner's top line.
  const QImage resumed =
      CaptureWhen("battle-2", [](const QImage& img) { return img.pixel(150, 160) != kBannerRed; });
  Command("pause");
  const QImage pause =
      CaptureWhen("pause-banner", [](const QImage& img) { return img.pixel(1, 166) == kStripBlue; });
  EXPECT_EQ(pause.pixel(1, 166), kStripBlue) << "the strip's ground";
  // The pause strip spans rows 165 to 194.
  EXPECT_TRUE(SameRows(pause, resumed, 0, 164)) << "above the strip";
  EXPECT_TRUE(SameRows(pause, resumed, 195, 363)) << "below the strip";

  Command("help 1");
  // The same frame test as the menu, but the other picture must make the whole window differ.
  const QImage help = CaptureWhen("help", kFrameOnLine(1));
  EXPECT_FALSE(SameRows(help, menu, 0, 363)) << "the other menu picture";
}

}  // namespace
