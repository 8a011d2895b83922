/*
 * Converts the computer-opponent choice from and to text: the command-line argument, and two
 * settings lines read and written through GameSettings. Players are numbered from 1 in text but
 * from 0 in ComputerChoice, so "1" becomes 0 and writing adds 1 back.
 */
#include "game/computer_choice.h"

namespace zemblox {
namespace {

constexpr std::string_view kPlayerKey = "computer";
constexpr std::string_view kLevelKey = "computer_level";

std::optional<int> PlayerNumber(std::string_view text) {
  if (text == "1") return 0;
  if (text == "2") return 1;
  return std::nullopt;
}

}  // namespace

// Without a colon, substr(0, npos) is the whole text, so "2" gives player 1 at Normal, and
// "3:easy" fails on the player.
std::optional<ComputerChoice> ParseComputerArgument(std::string_view text) {
  const size_t colon = text.find(':');
  const std::optional<int> player = PlayerNumber(text.substr(0, colon));
  if (!player) return std::nullopt;
  ComputerChoice choice{*player, bot::Level::Normal};
  if (colon == std::string_view::npos) return choice;
  const std::optional<bot::Level> level = bot::ParseLevel(text.substr(colon + 1));
  if (!level) return std::nullopt;
  choice.level = *level;
  return choice;
}

ComputerChoice ComputerChoiceIn(const GameSettings& settings) {
  ComputerChoice choice;
  // "off" or any value other than "1" or "2" leaves the computer off (-1).
  if (const auto player = settings.Get(kPlayerKey)) choice.player = PlayerNumber(*player).value_or(-1);
  if (const auto level = settings.Get(kLevelKey)) choice.level = bot::ParseLevel(*level).value_or(bot::Level::Normal);
  return choice;
}

void PutComputerChoice(GameSettings& settings, const ComputerChoice& choice) {
  // The level is written even when off, so it is kept for later.
  settings.Set(kPlayerKey, choice.on() ? std::to_string(choice.player + 1) : "off");
  settings.Set(kLevelKey, bot::LevelName(choice.level));
}

}  // namespace zemblox
