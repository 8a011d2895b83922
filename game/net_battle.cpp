/*
 * Wraps a Battle so that its whole tick state can be saved and loaded as one NetBattle::State.
 * Each method that changes battle_ ends with Sync, which copies the model into state_, so Save
 * hands out a state that matches battle_. Step turns each player's mask into presses and releases,
 * ticks the battle, and on the tick-counted clock may end the round. Sounds reach the events list
 * only while Step runs.
 */
#include "game/net_battle.h"

namespace zemblox {

// Random draws come from the generator kept in state_, so loading a state also restores the random
// sequence. Sounds outside Step are dropped.
NetBattle::NetBattle()
    : battle_([this](int32_t n) { return state_.random.Below(n); },
              [this](int32_t n) {
                if (events_) events_->Add({Sound, n});
              }) {
  Sync();
}

void NetBattle::NewMatch() {
  battle_.players[0].wins = 0;
  battle_.players[1].wins = 0;
  Sync();
}

void NetBattle::SetUpRound(uint64_t seed) {
  battle_.keys = {};
  // What the last tick held is let go, in the control order, as a match at one keyboard lets go
  // of keys no longer down when a round is set up: a replay of this round then starts from the
  // same flags.
  for (int p = 0; p < 2; ++p)
    for (int c = 0; c < kControlCount; ++c)
      if (state_.held[static_cast<size_t>(p)] & Bit(static_cast<Control>(c)))
        battle_.ReleaseControl(p, static_cast<Control>(c));
  // The release loop above reads the old held masks, so they are cleared only after it.
  state_.random = RoundRandom(seed);
  state_.held = {};
  state_.roundTicks = 0;
  state_.over = false;
  state_.band = 0;
  battle_.StartBattle();
  Sync();
}

void NetBattle::Step(const net::TickInput& in, net::TickEvents& events) {
  if (state_.over) return;
  events_ = &events;
  for (int p = 0; p < 2; ++p) {
    // Mask bits outside kMaskAll are ignored.
    const uint8_t mask = in[static_cast<size_t>(p)] & net::kMaskAll;
    // Changed marks the controls that differ from the last tick. For example, held with bits 0 and
    // 1 and a mask with bits 1 and 2 give changed bits 0 and 2: control 0 is released and control
    // 2 is pressed.
    const uint8_t changed = state_.held[static_cast<size_t>(p)] ^ mask;
    for (bool press : {false, true}) {
      for (int c = 0; c < kControlCount; ++c) {
        const Control control = static_cast<Control>(c);
        if (!(changed & Bit(control)) || static_cast<bool>(mask & Bit(control)) != press) continue;
        if (press)
          battle_.PressControl(p, control);
        else
          battle_.ReleaseControl(p, control);
      }
    }
    state_.held[static_cast<size_t>(p)] = mask;
  }
  battle_.Tick();
  // The counter is raised first, so the first tick counts as 1. At n=34, 102 mod 100 = 2 gives an
  // event; at n=33, 99 gives none. A true ClockTick scores the round.
  if (ClockEventDue(++state_.roundTicks) && battle_.ClockTick()) {
    state_.band = battle_.RoundOutcome();
    state_.over = true;
  }
  // Cleared so that sounds outside Step are dropped.
  events_ = nullptr;
  Sync();
}

uint64_t NetBattle::Checksum(const State& s) {
  uint64_t h = 1469598103934665603ull;
  // Each value is xored in and the hash multiplied, so field order matters; both machines must
  // list the fields identically.
  const auto mix = [&](int64_t v) { h = (h ^ static_cast<uint64_t>(v)) * 1099511628211ull; };
  const BattleState& b = s.battle;
  mix(b.fieldMax);
  for (const auto& row : b.arena)
    for (int32_t v : row) mix(v);
  for (const auto& row : b.bombs)
    for (const BombSlot& x : row) mix(x.timer), mix(x.power), mix(x.owner);
  for (const auto& row : b.flames)
    for (const FlameSlot& f : row) mix(f.timer), mix(f.piece), mix(f.bonus);
  for (const Player& p : b.players) {
    for (int64_t v : {p.x, p.y, p.power, p.capacity, p.placed, p.wins, p.frame, p.facing, p.dying}) mix(v);
    for (bool v :
         {p.holdUp, p.holdDown, p.holdLeft, p.holdRight, p.holdBomb, p.verticalFirst, p.alive, p.stepPhase})
      mix(v);
  }
  // Covers the state around the model too: the generator, the held masks, the tick count, over and
  // band.
  for (int64_t v : {int64_t{b.battleJustStarted}, int64_t{b.animTick}, int64_t{b.clockMinutes},
                    int64_t{b.clockSeconds}, static_cast<int64_t>(s.random.state()), int64_t{s.held[0]},
                    int64_t{s.held[1]}, int64_t{s.roundTicks}, int64_t{s.over}, int64_t{s.band}})
    mix(v);
  return h;
}

}  // namespace zemblox
