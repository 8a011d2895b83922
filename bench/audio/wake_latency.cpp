// How long an effect takes to be heard: from the request to its first sample in the mixed
// output (SDL's disk driver writes that output to a file, at the pace of a real device).
// Measured for a device woken from sleep, beside the same request on a device already awake.
// Usage: zemblox_sound_wake [rounds]   (sets SDL_AUDIODRIVER=disk itself)
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "audio/sound.h"

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds from now until the file holds a nonzero byte at or after offset `from`.
double UntilHeard(const QByteArray& path, off_t from, Clock::time_point start) {
  std::vector<char> buf(1 << 16);
  const auto deadline = start + std::chrono::seconds(5);
  while (Clock::now() < deadline) {
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd >= 0) {
      off_t at = from;
      ssize_t n;
      while ((n = ::pread(fd, buf.data(), buf.size(), at)) > 0) {
        if (std::any_of(buf.begin(), buf.begin() + n, [](char c) { return c != 0; })) {
          ::close(fd);
          return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
        at += n;
      }
      ::close(fd);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return -1;
}

off_t FileSize(const QByteArray& path) {
  const int fd = ::open(path.constData(), O_RDONLY);
  if (fd < 0) return 0;
  const off_t size = ::lseek(fd, 0, SEEK_END);
  ::close(fd);
  return size;
}

bool Turn(const std::function<bool()>& done) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void Report(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  std::printf("%-44s median %6.1f ms  (%.1f .. %.1f, %zu runs)\n", what, ms[ms.size() / 2], ms.front(), ms.back(),
              ms.size());
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  QTemporaryDir dir;
  const QByteArray output = QFile::encodeName(dir.filePath(QStringLiteral("mixed.raw")));
  qputenv("SDL_AUDIODRIVER", "disk");
  qputenv("SDL_DISKAUDIOFILE", output);
  qputenv("TMPDIR", QFile::encodeName(dir.path()));
  QCoreApplication app(argc, argv);

  zemblox::SoundChannels sounds;
  sounds.Prepare();
  std::vector<double> asleep, awake;
  for (int i = 0; i < rounds; ++i) {
    if (!Turn([&] { return !sounds.DeviceAwake(); })) break;
    // The disk driver starts a fresh file with every opening of the device.
    ::unlink(output.constData());
    const Clock::time_point t0 = Clock::now();
    sounds.Plaing(1);
    asleep.push_back(UntilHeard(output, 0, t0));

    // Past the end of the effect, with the device still awake: the same request again.
    const off_t quiet = off_t(158760) + 8192;
    if (!Turn([&] { return FileSize(output) >= quiet; })) break;
    const off_t from = FileSize(output);
    const Clock::time_point t1 = Clock::now();
    sounds.Plaing(1);
    awake.push_back(UntilHeard(output, from, t1));
  }
  if (asleep.empty() || awake.empty()) return 1;
  Report("request -> first sample, device asleep:", asleep);
  Report("request -> first sample, device awake:", awake);
  return 0;
}
