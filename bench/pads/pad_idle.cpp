// What the pads cost a game that sits idle: wakes at a fixed interval for a while, polling the
// hub (or, as the baseline, doing nothing) on each wake, and prints the CPU time the whole
// process used, every thread counted, and how many threads it ran.
//   zemblox_pad_idle <timer|hub|hub-pad|hub-2pads> <interval ms> <seconds>
// Prints: mode interval_ms seconds wakes cpu_us threads start_us (start_us: wall time to start
// the hub, 0 for the timer alone)
#include <SDL.h>
#include <dirent.h>
#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pads/pad_hub.h"

namespace {

long CpuMicroseconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000L + usage.ru_utime.tv_usec +
         usage.ru_stime.tv_usec;
}

int Threads() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') ++count;
    closedir(dir);
  }
  return count;
}

// An idle virtual pad, there as a plugged-in pad that nobody touches.
SDL_Joystick* AttachIdlePad(uint16_t product) {
  SDL_VirtualJoystickDesc desc;
  SDL_zero(desc);
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.vendor_id = 0x7a6d;
  desc.product_id = product;
  desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
  desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
  desc.name = "Idle pad";
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  return index < 0 ? nullptr : SDL_JoystickOpen(index);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <timer|hub|hub-pad|hub-2pads> <interval ms> <seconds>\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  const long intervalMs = std::atol(argv[2]);
  const long seconds = std::atol(argv[3]);
  if (intervalMs <= 0 || seconds <= 0) return 2;

  std::unique_ptr<zemblox::PadHub> hub;
  std::vector<SDL_Joystick*> pads;
  int events = 0;
  long startMicroseconds = 0;
  if (mode != "timer") {
    timespec t0{}, t1{};
    clock_gettime(CLOCK_MONOTONIC, &t0);
    hub = std::make_unique<zemblox::PadHub>([&](const zemblox::PadEvent&) { ++events; });
    clock_gettime(CLOCK_MONOTONIC, &t1);
    startMicroseconds = (t1.tv_sec - t0.tv_sec) * 1000000L + (t1.tv_nsec - t0.tv_nsec) / 1000;
    if (!hub->Started()) {
      std::fprintf(stderr, "SDL's controller subsystem did not start: %s\n", SDL_GetError());
      return 1;
    }
    hub->SetWindowActive(true);
    const int wanted = mode == "hub-pad" ? 1 : mode == "hub-2pads" ? 2 : 0;
    for (int i = 0; i < wanted; ++i) pads.push_back(AttachIdlePad(uint16_t(0x0100 + i)));
    hub->Poll();
    if (hub->ConnectedPads() != wanted) {
      std::fprintf(stderr, "expected %d pads, the hub has %d\n", wanted, hub->ConnectedPads());
      return 1;
    }
  }

  // Wakes on an absolute schedule, as a repeating timer does, so a slow wake does not stretch
  // the span.
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  const long wakes = seconds * 1000 / intervalMs;
  const long cpuBefore = CpuMicroseconds();
  for (long i = 0; i < wakes; ++i) {
    next.tv_nsec += intervalMs * 1000000L;
    while (next.tv_nsec >= 1000000000L) {
      next.tv_nsec -= 1000000000L;
      ++next.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    if (hub) hub->Poll();
  }
  const long cpu = CpuMicroseconds() - cpuBefore;
  const int threads = Threads();
  std::printf("%s %ld %ld %ld %ld %d %ld\n", mode.c_str(), intervalMs, seconds, wakes, cpu, threads,
              startMicroseconds);

  hub.reset();
  for (SDL_Joystick* pad : pads) SDL_JoystickClose(pad);
  return events < 0;  // never: keeps the sink from being thrown away
}
