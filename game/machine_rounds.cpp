#include "game/machine_rounds.h"

#include "game/virtual_keys.h"

namespace zemblox {

MachineRounds::MachineRounds() : machine_(shell_, [this] { return nextSeed_; }) {}

void MachineRounds::Key(uint16_t key) {
  machine_.KeyDown(key);
  machine_.KeyUp(key);
}

// Every tile lit in this tick carries the owners of every bomb that went off in it. Two separate
// blasts of different players in one tick thus both count: the only cost is that such a death
// is never called a player's own doing.
void MachineRounds::NoteFires(const Grid<BombSlot>& before) {
  const Battle& b = machine_.battle();
  uint8_t owners = 0;
  for (int r = 0; r < kGridSize; ++r) {
    for (int c = 0; c < kGridSize; ++c) {
      if (before[r][c].timer < 0) continue;
      const bool went = b.bombs[r][c].timer == -1 || b.arena[r][c] == CellFire;
      const int32_t owner = before[r][c].owner;
      if (went && (owner == 1 || owner == 2)) owners |= static_cast<uint8_t>(owner);
    }
  }
  if (owners == 0) return;
  for (int r = 0; r < kGridSize; ++r) {
    for (int c = 0; c < kGridSize; ++c) {
      if (b.arena[r][c] == CellFire && b.flames[r][c].timer == kFlameLife - 1) fireOwners_[r][c] = owners;
    }
  }
}

RoundResult MachineRounds::Play(uint64_t seed, const std::array<bot::Steering*, 2>& steering,
                                const std::function<void(const Battle&, int32_t tick)>& afterTick,
                                int32_t tickLimit) {
  for (int who = 0; who < 2; ++who) machine_.SetPilot(who, steering[size_t(who)]);
  nextSeed_ = seed;
  // A round cut short is left from its pause; a match won ends in the menu.
  if (machine_.screenState() == stBattle) Key(VK_ESCAPE);
  for (int step = 0; step < 3 && machine_.screenState() != stBattle; ++step)
    Key(machine_.screenState() == stPaused ? VK_F10 : VK_RETURN);
  for (auto& row : fireOwners_) row.fill(0);
  const Battle& b = machine_.battle();
  const std::array<int32_t, 2> winsBefore = {b.players[0].wins, b.players[1].wins};

  RoundResult result;
  while (machine_.screenState() == stBattle) {
    const bool clockFirst = shell_.clockDue >= 0 && (shell_.tickDue < 0 || shell_.clockDue <= shell_.tickDue);
    if (clockFirst) {
      shell_.now = shell_.clockDue;
      shell_.clockDue += Shell::Interval(BattleTimer::Clock);
      machine_.ClockTick();
      continue;
    }
    if (shell_.tickDue < 0) break;  // no timer runs: nothing more will happen
    shell_.now = shell_.tickDue;
    shell_.tickDue += Shell::Interval(BattleTimer::Tick);
    const Grid<BombSlot> before = b.bombs;
    const std::array<bool, 2> alive = {b.players[0].alive, b.players[1].alive};
    machine_.BattleTick();
    NoteFires(before);
    for (int who = 0; who < 2; ++who) {
      const Player& p = b.players[size_t(who)];
      if (alive[size_t(who)] && !p.alive) {
        result.died[size_t(who)] = true;
        result.ownBomb[size_t(who)] = fireOwners_[p.y / kTileSize][p.x / kTileSize] == (1u << who);
      }
    }
    const int32_t tick = machine_.roundTick();
    if (afterTick) afterTick(b, tick);
    if (tickLimit > 0 && tick >= tickLimit) {
      result.ticks = tick;
      return result;
    }
  }
  // The machine has counted the win: the band it showed follows from whose went up.
  result.ticks = machine_.roundTick();
  result.band = b.players[0].wins > winsBefore[0] ? 0 : b.players[1].wins > winsBefore[1] ? 1 : 2;
  return result;
}

}  // namespace zemblox
