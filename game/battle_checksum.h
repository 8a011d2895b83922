// The checksum a replay records of the battle: every value the rules read or write, but not the
// key bindings, which belong to whoever watches and never reach the rules.
#pragma once

#include <cstdint>

#include "battle/battle.h"

namespace zemblox {

uint64_t BattleChecksum(const BattleState& state);

// A player's hold flags as a replay stores them, and back.
uint8_t HoldFlags(const Player& player);
void SetHoldFlags(Player& player, uint8_t flags);

}  // namespace zemblox
