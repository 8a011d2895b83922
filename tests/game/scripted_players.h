// Two scripted players for whole matches on the machine, from a seed: the same seed plays the
// same match.
#pragma once

#include <random>
#include <vector>

#include "game/game_machine.h"
#include "game/virtual_keys.h"

namespace zemblox::test {

// The battle as a round stood after each tick and the events of that tick, keys aside: they
// belong to whoever watches.
using RoundStates = std::vector<BattleState>;
BattleState WithoutKeys(BattleState s) {
  s.keys = {};
  return s;
}

// Two players hammering their keys, bombs favoured, pausing now and then (letting keys go
// inside the pause), holding keys across the end of a round; the clock strikes every 33 ticks.
class ScriptedPlayers {
 public:
  ScriptedPlayers(GameMachine& m, KeyBindings keys, uint64_t seed) : m_(m), keys_(keys), gen_(seed) {}

  // Plays the round from its set-up until the clock ends it, or until `stopAt` ticks.
  // Returns the states tick by tick.
  RoundStates PlayRound(int stopAt = 1 << 30) {
    RoundStates states;
    for (int tick = 0;; ++tick) {
      Hands();
      if (Chance(3)) {
        m_.KeyDown(VK_ESCAPE);
        ++pauses;
        if (Chance(500)) m_.KeyUp(RandomKey());
        if (tick == stopAt) {  // left from the pause
          states.push_back(WithoutKeys(m_.battle()));
          return states;
        }
        m_.KeyDown(VK_RETURN);
      }
      if (tick > 0 && tick % 33 == 0) m_.ClockTick();
      if (m_.screenState() != stBattle) {
        states.push_back(WithoutKeys(m_.battle()));
        return states;
      }
      states.push_back(WithoutKeys(m_.battle()));
      if (tick == stopAt) return states;
      m_.BattleTick();
      for (const Player& p : m_.battle().players) deaths += p.dying == kDeathFrames - 1 ? 1 : 0;
    }
  }
  // On the banner keys are let go, and Enter goes on.
  void NextRound() {
    for (int k = 0; k < 3; ++k)
      if (Chance(300)) m_.KeyUp(RandomKey());
    m_.KeyDown(VK_RETURN);
  }

  int pauses = 0, deaths = 0;

 private:
  bool Chance(int perMille) { return static_cast<int>(gen_() % 1000) < perMille; }
  uint16_t RandomKey() {
    const KeyBinding& k = keys_[gen_() % 2];
    const uint16_t all[] = {k.up, k.down, k.left, k.right, k.bomb};
    return Chance(250) ? k.bomb : all[gen_() % 5];
  }
  void Hands() {
    for (int n = 0; n < 2; ++n) {
      if (!Chance(120)) continue;
      const uint16_t key = RandomKey();
      Chance(600) ? m_.KeyDown(key) : m_.KeyUp(key);
    }
  }

  GameMachine& m_;
  KeyBindings keys_;
  std::mt19937_64 gen_;
};

}  // namespace zemblox::test
