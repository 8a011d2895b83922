// The game's command line, read before anything needs a display, so that --help and --version
// work on a console. One table of options; the parser knows nothing of Qt.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "game/computer_choice.h"

namespace zemblox {

struct CommandLine {
  enum class Action { Play, PrintHelp, PrintVersion, ListReplays, CheckReplay, Fail };
  Action action = Action::Play;
  std::string error;       // one line, without the program name, when action is Fail
  // A network match started at once, skipping the menu.
  enum class Network { None, Host, Join };
  Network network = Network::None;
  uint16_t hostPort = 0;    // --host: the port to listen on
  std::string joinAddress;  // --join: host or host:port, already checked
  std::string replayFile;  // Play: shown in the window instead of a match; CheckReplay: checked
  bool check = false;      // --check given
  // --zoom N: the picture N times as large for this run; the screen may allow less.
  std::optional<int> zoom;
  bool fullscreen = false;  // --fullscreen
  // --computer P[:LEVEL]: the computer's player and level for this run, in place of the
  // remembered choice.
  std::optional<ComputerChoice> computer;
};

// The largest --zoom taken as written; a larger number means the same: as large as fits.
constexpr int kMaxZoomArgument = 1000;

// args are the arguments after the program name.
CommandLine ParseCommandLine(std::span<const std::string_view> args);

std::string UsageText();    // "Usage: ..." and one line per option
std::string VersionText();  // "zemblox 1.2"

// What main does with a parsed line that is not Play: the text for stdout and for stderr, and
// the exit status.
struct CommandLineExit {
  std::string out, err;
  int status = 0;
};
CommandLineExit Respond(const CommandLine& line);

}  // namespace zemblox
