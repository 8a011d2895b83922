// The price of one poll of the hub when nothing happens, beside one plain system call that finds
// nothing to read: the least any poll of a device could cost.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "pads/pad_hub.h"

namespace {

void BM_EmptyPipeRead(benchmark::State& state) {
  int fds[2];
  if (pipe2(fds, O_NONBLOCK) != 0) {
    state.SkipWithError("no pipe");
    return;
  }
  char byte;
  for (auto _ : state) benchmark::DoNotOptimize(read(fds[0], &byte, 1));
  close(fds[0]);
  close(fds[1]);
}
BENCHMARK(BM_EmptyPipeRead);

void BM_HubPollIdle(benchmark::State& state) {
  zemblox::PadHub hub([](const zemblox::PadEvent&) {});
  if (!hub.Started()) {
    state.SkipWithError("SDL's controller subsystem did not start");
    return;
  }
  hub.SetWindowActive(true);
  std::vector<SDL_Joystick*> pads;
  for (int i = 0; i < state.range(0); ++i) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.vendor_id = 0x7a6d;
    desc.product_id = Uint16(0x0100 + i);
    desc.name = "Idle pad";
    pads.push_back(SDL_JoystickOpen(SDL_JoystickAttachVirtualEx(&desc)));
  }
  hub.Poll();
  for (auto _ : state) hub.Poll();
  state.counters["pads"] = double(hub.ConnectedPads());
  for (SDL_Joystick* pad : pads) SDL_JoystickClose(pad);
}
BENCHMARK(BM_HubPollIdle)->Arg(0)->Arg(1)->Arg(2);

}  // namespace

BENCHMARK_MAIN();
