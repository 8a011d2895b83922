// A network match told to a GameObserver (the replay recorder) in the words of a match at one
// keyboard: each tick once it is final, its releases and presses, the tick, and the round clock's
// event when one is due. So a recorded network match plays back like any other.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <utility>

#include "game/game_machine.h"
#include "game/game_shell.h"
#include "game/net_game.h"
#include "game/virtual_keys.h"

namespace zemblox {

class NetObserverBridge : public NetRecorder {
 public:
  // matchEnded hears the end of the match (true: won).
  explicit NetObserverBridge(GameObserver& observer, std::function<void(bool)> matchEnded = {})
      : observer_(observer), matchEnded_(std::move(matchEnded)) {}

  // The controls the last round ended with are let go first, in the control order, as the round's
  // set-up lets go of them.
  void RoundStarted(uint64_t seed, const std::array<int32_t, 2>&) override {
    for (int p = 0; p < 2; ++p)
      for (int c = 0; c < kControlCount; ++c)
        if (held_[static_cast<size_t>(p)] & NetBattle::Bit(static_cast<Control>(c)))
          observer_.ControlReleased(lastTick_, p, static_cast<Control>(c));
    held_ = {};
    lastTick_ = 0;
    over_ = false;
    observer_.RoundStarted(seed);
  }

  // Releases before presses, each in the control order: the order the battle applied them in.
  void Confirmed(uint32_t tick, const net::TickInput& inputs, const NetBattle::State& after) override {
    if (over_) return;
    for (int p = 0; p < 2; ++p) {
      const uint8_t mask = inputs[static_cast<size_t>(p)] & net::kMaskAll;
      const uint8_t changed = held_[static_cast<size_t>(p)] ^ mask;
      for (bool press : {false, true}) {
        for (int c = 0; c < kControlCount; ++c) {
          const Control control = static_cast<Control>(c);
          if (!(changed & NetBattle::Bit(control)) ||
              static_cast<bool>(mask & NetBattle::Bit(control)) != press)
            continue;
          if (press)
            observer_.ControlPressed(static_cast<int32_t>(tick), p, control);
          else
            observer_.ControlReleased(static_cast<int32_t>(tick), p, control);
        }
      }
      held_[static_cast<size_t>(p)] = mask;
    }
    lastTick_ = static_cast<int32_t>(tick + 1);
    observer_.BattleTicked(lastTick_);
    if (NetBattle::ClockEventDue(tick + 1)) observer_.ClockTicked(static_cast<int32_t>(tick + 1));
    over_ = after.over;
  }

  void RoundEnded(const NetBattle::State&) override {}
  void MatchEnded(bool won) override {
    if (matchEnded_) matchEnded_(won);
  }

 private:
  GameObserver& observer_;
  std::function<void(bool)> matchEnded_;
  std::array<uint8_t, 2> held_{};
  bool over_ = false;
  int32_t lastTick_ = 0;
};

// A game machine without a window that plays a network match as its ticks become final, so that
// whatever watches a game machine (the replay recorder) watches the network match as well.
class ShadowMachine : public GameObserver {
 public:
  ShadowMachine() : machine_(shell_, [this] { return seed_; }) {}
  ShadowMachine(const ShadowMachine&) = delete;
  ShadowMachine& operator=(const ShadowMachine&) = delete;

  GameMachine& machine() { return machine_; }

  void RoundStarted(uint64_t seed) override {
    seed_ = seed;
    // The menu's first line, or the banner of the last round: the round starts from this seed.
    Key(VK_RETURN);
  }
  void ControlPressed(int32_t, int player, Control c) override { machine_.PressControl(player, c); }
  void ControlReleased(int32_t, int player, Control c) override { machine_.ReleaseControl(player, c); }
  void BattleTicked(int32_t) override { machine_.BattleTick(); }
  void ClockTicked(int32_t) override { machine_.ClockTick(); }

  // Won: Enter on the last banner leads to the menu. Left mid-round: from the pause, as a player
  // leaves. Left between rounds, the banner simply stays: the match was never taken further.
  void MatchEnded(bool won) {
    if (won && machine_.screenState() == stRoundOver) Key(VK_RETURN);
    if (!won && machine_.screenState() == stBattle) {
      Key(VK_ESCAPE);
      Key(VK_F10);
    }
  }

 private:
  // No bindings at all: the screen keys above can never press a control.
  void Key(uint16_t key) {
    machine_.KeyDown(key);
    machine_.KeyUp(key);
  }

  SilentShell shell_;
  uint64_t seed_ = 0;
  GameMachine machine_;
};

}  // namespace zemblox
