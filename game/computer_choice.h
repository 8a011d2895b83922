// Who the computer steers in a match started from the menu, and how well: a player and a level,
// or nobody. Read from the command line (--computer P[:LEVEL]) and kept in the game's settings
// file as two lines, "computer" (off, 1 or 2) and "computer_level" (easy, normal or hard).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "bot/bot.h"
#include "desktop/game_settings.h"

namespace zemblox {

struct ComputerChoice {
  int player = -1;  // 0 or 1; -1: the computer plays nobody
  bot::Level level = bot::Level::Normal;

  bool on() const { return player >= 0; }
  bool operator==(const ComputerChoice&) const = default;
};

// "1", "2", "1:easy", "2:hard" ...: the player's number as the game shows it, then a level
// (normal when left out). Nothing for anything else.
std::optional<ComputerChoice> ParseComputerArgument(std::string_view text);

// Off and normal unless the file says otherwise; a value that cannot be used counts as missing.
// The level is remembered also while the computer is off, for the next time it is chosen.
ComputerChoice ComputerChoiceIn(const GameSettings& settings);
void PutComputerChoice(GameSettings& settings, const ComputerChoice& choice);

}  // namespace zemblox
