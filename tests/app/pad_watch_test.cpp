// The pads waking the game through their files: a change reaches the pads at once, wake-ups
// while the pads are not listened to wait, a burst costs one wake-up per spacing, and a file that
// fails stops waking the game instead of waking it for ever.
#include "app/pad_watch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <memory>

#include "pads/pad_hub.h"
#include "tests/pads/virtual_pad.h"

namespace zemblox::test {
namespace {

void Spin(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

class PadWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sdl.ok) << SDL_GetError();
    ASSERT_EQ(::pipe2(pipe, O_NONBLOCK | O_CLOEXEC), 0);
    PadHub::SetVirtualWakeFiles([this](int32_t) { return pipe[0]; });
    hub = std::make_unique<PadHub>(recorder.Sink());
    hub->SetWindowActive(true);
    pad = std::make_unique<VirtualPad>("Watched");
    hub->Poll();
    recorder.Take();
    ASSERT_EQ(hub->WakeFiles().size(), 1u);
    watch = std::make_unique<PadWatch>(*hub, [this] {
      ++polls;
      hub->Poll();
    });
    watch->Refresh();
  }
  void TearDown() override {
    watch.reset();
    pad.reset();
    hub.reset();
    PadHub::SetVirtualWakeFiles({});
    ::close(pipe[0]);
    if (pipe[1] >= 0) ::close(pipe[1]);
  }
  void Wake() { ASSERT_EQ(::write(pipe[1], "!", 1), 1); }

  ControllerSubsystem sdl;
  int pipe[2] = {-1, -1};
  Recorder recorder;
  std::unique_ptr<PadHub> hub;
  std::unique_ptr<VirtualPad> pad;
  std::unique_ptr<PadWatch> watch;
  int polls = 0;
};

TEST_F(PadWatchTest, APressWakesThePadsOnlyWhileListenedTo) {
  // Not listened to: the press waits in the file.
  pad->Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  Wake();
  Spin(50);
  EXPECT_EQ(polls, 0);
  EXPECT_TRUE(recorder.Take().empty());

  watch->Listen(true);
  Spin(50);
  EXPECT_EQ(polls, 1);
  EXPECT_EQ(recorder.Take(), std::vector<PadEvent>{PadEvent::Press(0, Control::Left)});

  // Quiet: nothing wakes the game.
  Spin(50);
  EXPECT_EQ(polls, 1);

  pad->Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
  Wake();
  Spin(50);
  EXPECT_EQ(polls, 2);
  EXPECT_EQ(recorder.Take(), std::vector<PadEvent>{PadEvent::Release(0, Control::Left)});
}

TEST_F(PadWatchTest, ABurstWakesTheGameOncePerSpacing) {
  watch->Listen(true);
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 100) {
    Wake();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  Spin(30);
  const qint64 spent = clock.elapsed();
  EXPECT_GE(polls, 2);
  EXPECT_LE(polls, spent / PadWatch::kSpacingMs + 1);
}

TEST_F(PadWatchTest, AFileThatFailsStopsWakingTheGame) {
  watch->Listen(true);
  ::close(pipe[1]);  // as a pad pulled out before SDL has noticed
  pipe[1] = -1;
  Spin(100);
  EXPECT_EQ(polls, 1);
  EXPECT_TRUE(hub->WakeFiles().empty());
  EXPECT_FALSE(hub->EveryPadWakes());
}

}  // namespace
}  // namespace zemblox::test
