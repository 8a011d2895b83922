/*
 * Turns the arguments after the program name into a CommandLine and answers the ones that only
 * print text. ParseCommandLine looks each argument up in the kOptions table, takes its value from
 * "=value", from the next argument or not at all, and calls the row's apply function, which fills
 * in the result or marks it failed. Parsing stops at the first failure. UsageText lays out the
 * same table as help, and Respond turns a help, version or failed result into stdout text, stderr
 * text and an exit status.
 */
#include "app/command_line.h"

#include <algorithm>
#include <array>

#include "net/endpoint.h"
#include "zemblox_version.h"

namespace zemblox {
namespace {

// One row per option: its name, the text after it in the usage, and what it does to the result.
// An option that takes a value names it in `value` and reads it in `apply`.
struct OptionSpec {
  std::string_view name;
  std::string_view value;  // empty: the option takes no value
  bool valueOptional;      // the value may be left out (and is, when the next argument is an option)
  std::string_view help;
  void (*apply)(CommandLine& line, std::string_view value);
};

// The first of --help and --version on the line decides what is printed.
void Inform(CommandLine& line, CommandLine::Action action) {
  // Only a line still at Play changes, so "--version --help" prints the version, and a later
  // CheckReplay never replaces PrintHelp or PrintVersion.
  if (line.action == CommandLine::Action::Play) line.action = action;
}

// A whole number of at least 1, digits only. Numbers beyond any screen are kept as the largest
// we take, and the window then picks the largest factor that fits.
void ReadZoom(CommandLine& line, std::string_view value) {
  const bool digits =
      !value.empty() && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
  // npos here means the digits are all zeros, e.g. "000", which is rejected like a non-number.
  const size_t first = value.find_first_not_of('0');
  if (!digits || first == std::string_view::npos) {
    line.action = CommandLine::Action::Fail;
    line.error = "option '--zoom' needs a whole number of at least 1, not '" + std::string(value) + "'";
    return;
  }
  const std::string_view significant = value.substr(first);
  // Past four significant digits the number is at least 10000, above the cap, so it is never
  // handed to stoi and cannot overflow: "0007" gives 7, "2500" gives 1000, "123456" gives 1000.
  line.zoom = significant.size() > 4 ? kMaxZoomArgument
                                     : std::min(kMaxZoomArgument, std::stoi(std::string(significant)));
}

void Fail(CommandLine& line, std::string error) {
  line.action = CommandLine::Action::Fail;
  line.error = std::move(error);
}

// Only one network match per run: hosting and joining exclude each other.
bool OneNetworkMatch(CommandLine& line) {
  // Any network option already seen counts, so even "--host --host" fails.
  if (line.network == CommandLine::Network::None) return true;
  Fail(line, "--host and --join cannot be combined");
  return false;
}

void Host(CommandLine& line, std::string_view value) {
  if (!OneNetworkMatch(line)) return;
  line.network = CommandLine::Network::Host;
  // Set before the value is read, so "--host" and "--host=" both listen on the default port.
  line.hostPort = zemblox::net::kDefaultPort;
  if (value.empty()) return;
  const std::optional<uint16_t> port = zemblox::net::ParsePort(value);
  if (!port) return Fail(line, "invalid port '" + std::string(value) + "' for --host");
  line.hostPort = *port;
}

void Join(CommandLine& line, std::string_view value) {
  if (!OneNetworkMatch(line)) return;
  std::string why;
  // The network and address are set only after the address parses, so a failed --join leaves
  // network at None.
  if (!zemblox::net::ParseEndpoint(value, &why))
    return Fail(line, "invalid address '" + std::string(value) + "' for --join: " + why);
  line.network = CommandLine::Network::Join;
  line.joinAddress = std::string(value);
}

void Computer(CommandLine& line, std::string_view value) {
  line.computer = ParseComputerArgument(value);
  if (!line.computer)
    Fail(line, "option '--computer' needs 1 or 2, optionally followed by :easy, :normal or :hard, not '" +
                   std::string(value) + "'");
}

constexpr std::array kOptions{
    OptionSpec{"--help", "", false, "print this help and exit",
               [](CommandLine& l, std::string_view) { Inform(l, CommandLine::Action::PrintHelp); }},
    OptionSpec{"--version", "", false, "print the version and exit",
               [](CommandLine& l, std::string_view) { Inform(l, CommandLine::Action::PrintVersion); }},
    OptionSpec{"--host", "[PORT]", true, "host a network match (UDP port, 46170 by default)", Host},
    OptionSpec{"--join", "HOST[:PORT]", false, "join the network match hosted at HOST", Join},
    OptionSpec{"--list-replays", "", false, "print the saved replays, newest first, and exit",
               [](CommandLine& l, std::string_view) { Inform(l, CommandLine::Action::ListReplays); }},
    OptionSpec{"--replay", "FILE", false, "play a recorded match in the window",
               [](CommandLine& l, std::string_view v) {
                 // Reachable through "--replay=" or an empty next argument; the empty name is
                 // still stored, but the Fail action stops parsing.
                 if (v.empty()) {
                   l.action = CommandLine::Action::Fail;
                   l.error = "option '--replay' needs a file";
                 }
                 l.replayFile = std::string(v);
               }},
    OptionSpec{"--check", "", false, "with --replay: verify the match headless, print its result and exit",
               [](CommandLine& l, std::string_view) { l.check = true; }},
    OptionSpec{"--zoom", "N", false, "show the game N times as large (a whole number; at most what fits)", ReadZoom},
    OptionSpec{"--fullscreen", "", false, "fill the screen (F11 switches)",
               [](CommandLine& l, std::string_view) { l.fullscreen = true; }},
    OptionSpec{"--computer", "P[:LEVEL]", false,
               "the computer plays player P (1 or 2) this run; LEVEL: easy, normal (default) or hard",
               Computer},
};

// Starts from a fresh CommandLine, dropping whatever earlier options had set.
CommandLine Failed(std::string error) {
  CommandLine line;
  line.action = CommandLine::Action::Fail;
  line.error = std::move(error);
  return line;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string_view> args) {
  CommandLine line;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Bare words and a lone "-" are rejected; there are no positional arguments.
    if (!arg.starts_with("-") || arg == "-") return Failed("unexpected argument '" + std::string(arg) + "'");
    // --name=value is the same as --name value.
    const size_t equals = arg.find('=');
    // With no '=' the substring is the whole argument.
    const std::string_view name = arg.substr(0, equals);
    const auto spec = std::find_if(kOptions.begin(), kOptions.end(),
                                   [&](const OptionSpec& o) { return o.name == name; });
    if (spec == kOptions.end()) return Failed("unknown option '" + std::string(name) + "'");
    std::string_view value;
    if (spec->value.empty()) {
      if (equals != std::string_view::npos)
        return Failed("option '" + std::string(name) + "' takes no value");
    } else if (equals != std::string_view::npos) {
      value = arg.substr(equals + 1);
    } else if (spec->valueOptional) {
      // An optional value is taken only if the next argument is not an option: "--host --zoom 2"
      // hosts on the default port, "--host 5000" uses 5000.
      if (i + 1 < args.size() && !args[i + 1].starts_with("-")) value = args[++i];
    } else if (i + 1 < args.size()) {
      // A required value takes the next argument whatever it looks like, so "--join --help" tries
      // "--help" as an address.
      value = args[++i];
    } else {
      return Failed("option '" + std::string(name) + "' needs a value");
    }
    spec->apply(line, value);
    // Failed arguments stop the loop here; the rest are not read.
    if (line.action == CommandLine::Action::Fail) return line;
  }
  // Checked after the loop so the order does not matter: "--check --replay f" works like "--replay
  // f --check".
  if (line.check) {
    if (line.replayFile.empty()) return Failed("option '--check' needs --replay FILE");
    Inform(line, CommandLine::Action::CheckReplay);
  }
  return line;
}

std::string UsageText() {
  std::string text =
      "Usage: zemblox [OPTION]...\n"
      "A two-player arena bomb game for one keyboard.\n\n"
      "Options:\n";
  size_t width = 0;
  // The widest left column here is "--computer P[:LEVEL]", 10 + 1 + 9 = 20 characters.
  for (const OptionSpec& o : kOptions)
    width = std::max(width, o.name.size() + (o.value.empty() ? 0 : o.value.size() + 1));
  for (const OptionSpec& o : kOptions) {
    std::string left(o.name);
    if (!o.value.empty()) left += " " + std::string(o.value);
    // The padding leaves at least two spaces, so with width 20 every help text starts in column
    // 24.
    text += "  " + left + std::string(width - left.size() + 2, ' ') + std::string(o.help) + "\n";
  }
  return text;
}

std::string VersionText() { return std::string("zemblox ") + kVersion + "\n"; }

CommandLineExit Respond(const CommandLine& line) {
  switch (line.action) {
    case CommandLine::Action::PrintHelp: return {UsageText(), "", 0};
    case CommandLine::Action::PrintVersion: return {VersionText(), "", 0};
    // The message goes to stderr, followed by the usage, with exit status 2.
    case CommandLine::Action::Fail: return {"", "zemblox: " + line.error + "\n" + UsageText(), 2};
    case CommandLine::Action::ListReplays:
    case CommandLine::Action::CheckReplay:
    // These actions produce no text here and return status 0.
    case CommandLine::Action::Play: break;
  }
  return {"", "", 0};
}

}  // namespace zemblox
