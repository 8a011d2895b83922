/*
 * Plays one headless round on a Battle whose random draws come from the runner's own generator.
 * Each tick, both steering sources decide, the battle ticks, NoteFires credits freshly lit tiles
 * to bomb owners, and each new death is judged against those owners.
 */
#include "bot/round_runner.h"

namespace zemblox::bot {

// The battle draws through random_, declared before battle_ and so built first; Play reseeds it,
// so a round's draws follow from its seed.
RoundRunner::RoundRunner() : battle_([this](int32_t n) { return random_.Below(n); }, nullptr) {}

Bot::PressFn RoundRunner::PressFor(int who) {
  return [this, who](Control c, bool pressed) {
    if (pressed)
      battle_.PressControl(who, c);
    else
      battle_.ReleaseControl(who, c);
  };
}

// Every tile lit in this tick carries the owners of every bomb that went off in it. Two separate
// blasts of different players in one tick thus both count: the only cost is that such a death
// is never called a player's own doing.
void RoundRunner::NoteFires(const Grid<BombSlot>& before) {
  uint8_t owners = 0;
  for (int r = 0; r < kGridSize; ++r) {
    for (int c = 0; c < kGridSize; ++c) {
      if (before[r][c].timer < 0) continue;
      const bool went = battle_.bombs[r][c].timer == -1 || battle_.arena[r][c] == CellFire;
      const int32_t owner = before[r][c].owner;
      // Owner values 1 and 2 serve directly as bits, so player 0 is bit 1 and player 1 is bit 2,
      // matching the 1u << who test in Play.
      if (went && (owner == 1 || owner == 2)) owners |= static_cast<uint8_t>(owner);
    }
  }
  if (owners == 0) return;
  for (int r = 0; r < kGridSize; ++r) {
    for (int c = 0; c < kGridSize; ++c) {
      // A flame timer of kFlameLife - 1 marks a tile lit during this tick; older tiles keep the
      // owners noted when they were lit.
      if (battle_.arena[r][c] == CellFire && battle_.flames[r][c].timer == kFlameLife - 1) fireOwners_[r][c] = owners;
    }
  }
}

RoundResult RoundRunner::Play(uint64_t seed, const std::array<Steering*, 2>& steering,
                              const std::function<void(const Battle&, int32_t tick)>& afterTick,
                              int32_t tickLimit) {
  random_ = BotRandom(seed);
  battle_.StartBattle();
  for (auto& row : fireOwners_) row.fill(0);
  for (Steering* s : steering) s->NewRound();

  RoundResult result;
  int64_t clockEvents = 0;
  for (int32_t tick = 1;; ++tick) {
    for (Steering* s : steering) s->Decide(battle_);
    // Copied before Tick because NoteFires finds the bombs that went off by comparing with this
    // grid.
    const Grid<BombSlot> before = battle_.bombs;
    const std::array<bool, 2> alive = {battle_.players[0].alive, battle_.players[1].alive};
    battle_.Tick();
    NoteFires(before);
    for (int who = 0; who < 2; ++who) {
      const Player& p = battle_.players[who];
      if (alive[who] && !p.alive) {
        result.died[who] = true;
        result.ownBomb[who] = fireOwners_[p.y / kTileSize][p.x / kTileSize] == (1u << who);
      }
    }
    if (afterTick) afterTick(battle_, tick);
    if (tickLimit > 0 && tick >= tickLimit) {
      result.ticks = tick;
      return result;
    }
    // Clock event k falls after tick k*1000/30, e.g. after ticks 33, 66 and 100; ClockTick
    // returning true ends the round.
    while (ClockEventAfterTick(clockEvents + 1) == tick) {
      ++clockEvents;
      if (battle_.ClockTick()) {
        result.ticks = tick;
        result.band = battle_.RoundOutcome();
        return result;
      }
    }
  }
}

}  // namespace zemblox::bot
