/*
 * Folds the battle's state into one 64-bit number with replay::StateHasher, adding fields in a
 * fixed order, and converts a player's six hold flags to and from the single byte a replay stores.
 * BattleChecksum reaches HashFields through the hasher when it adds the players.
 */
#include "game/battle_checksum.h"

#include "replay/replay_types.h"
#include "replay/state_hash.h"

namespace zemblox {

// Found by the hasher beside Player; the field order is the struct's.
void HashFields(replay::StateHasher& h, const Player& p) {
  h.Add(p.x);
  h.Add(p.y);
  h.Add(p.holdUp);
  h.Add(p.holdDown);
  h.Add(p.holdLeft);
  h.Add(p.holdRight);
  h.Add(p.holdBomb);
  h.Add(p.verticalFirst);
  h.Add(p.power);
  h.Add(p.capacity);
  h.Add(p.placed);
  h.Add(p.alive);
  h.Add(p.wins);
  h.Add(p.frame);
  h.Add(p.facing);
  h.Add(p.stepPhase);
  h.Add(p.dying);
}

// Changing the order or set of Adds here changes every result, so checksums already stored in
// replays would stop matching.
uint64_t BattleChecksum(const BattleState& s) {
  replay::StateHasher h;
  h.Add(s.fieldMax);
  h.Add(s.arena);
  h.AddRaw(s.bombs);
  h.AddRaw(s.flames);
  h.Add(s.players);
  h.Add(s.battleJustStarted);
  h.Add(s.animTick);
  h.Add(s.clockMinutes);
  h.Add(s.clockSeconds);
  return h.Finish();
}

uint8_t HoldFlags(const Player& p) {
  using namespace replay;
  // Each true flag contributes its bit: holdUp and holdBomb alone give HoldUp | HoldBomb.
  return static_cast<uint8_t>((p.holdUp ? HoldUp : 0) | (p.holdDown ? HoldDown : 0) |
                              (p.holdLeft ? HoldLeft : 0) | (p.holdRight ? HoldRight : 0) |
                              (p.holdBomb ? HoldBomb : 0) | (p.verticalFirst ? HoldVerticalFirst : 0));
}

void SetHoldFlags(Player& p, uint8_t f) {
  using namespace replay;
  // Any nonzero masked bit reads as true, and bits outside these six are ignored.
  p.holdUp = f & HoldUp;
  p.holdDown = f & HoldDown;
  p.holdLeft = f & HoldLeft;
  p.holdRight = f & HoldRight;
  p.holdBomb = f & HoldBomb;
  p.verticalFirst = f & HoldVerticalFirst;
}

}  // namespace zemblox
