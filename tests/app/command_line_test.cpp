/*
 * Checks ParseCommandLine, which turns the argument list into a CommandLine (an action, a one-line
 * error, and values such as zoom, network, computer and replay file), and Respond, which turns
 * that result into an exit status and the text for stdout and stderr. Action and error rules sit
 * in a parameterized table, zoom values in a second one, and network and computer options in plain
 * loops over local tables. The last tests pin the help and version output and the version strings
 * themselves.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "zemblox_version.h"

namespace zemblox {
namespace {

using Action = CommandLine::Action;

// error is the empty string whenever action is not Fail, since it is compared for every case.
struct LineCase {
  const char* name;
  std::vector<std::string_view> args;
  Action action;
  const char* error;  // the one-line message when action is Fail
};

// Test names say which case failed; the parameter needs no byte dump.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class ParseCommandLineCases : public testing::TestWithParam<LineCase> {};

TEST_P(ParseCommandLineCases, DecidesWhatTheProgramDoes) {
  const LineCase& c = GetParam();
  const CommandLine line = ParseCommandLine(c.args);
  EXPECT_EQ(line.action, c.action);
  EXPECT_EQ(line.error, c.error);
}

// The table fixes these rules: between --help and --version the first one given wins, but an
// unknown option anywhere still fails; names match exactly and case-sensitively, with no short
// forms or prefixes; a flag given "=value" fails; for an unknown option the error names only the
// part before '='; any argument that is not an option fails. --check needs --replay in either
// order, and --help still wins over it. The last lambda names each test after its case, so names
// must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseCommandLineCases,
    testing::Values(
        LineCase{"NoArgumentsPlays", {}, Action::Play, ""},
        LineCase{"Help", {"--help"}, Action::PrintHelp, ""},
        LineCase{"Version", {"--version"}, Action::PrintVersion, ""},
        LineCase{"FirstInformationalOptionWins", {"--version", "--help"}, Action::PrintVersion, ""},
        LineCase{"Unknown", {"--bogus"}, Action::Fail, "unknown option '--bogus'"},
        LineCase{"UnknownAfterHelpStillFails", {"--help", "--bogus"}, Action::Fail,
                 "unknown option '--bogus'"},
        LineCase{"ShortFormsAreNotOptions", {"-h"}, Action::Fail, "unknown option '-h'"},
        LineCase{"ToolkitOptionsAreNotOurs", {"-platform", "wayland"}, Action::Fail,
                 "unknown option '-platform'"},
        LineCase{"PrefixIsNotEnough", {"--vers"}, Action::Fail, "unknown option '--vers'"},
        LineCase{"CaseMatters", {"--HELP"}, Action::Fail, "unknown option '--HELP'"},
        LineCase{"FlagWithValue", {"--version=2"}, Action::Fail, "option '--version' takes no value"},
        LineCase{"UnknownWithValueNamesTheOption", {"--speed=3"}, Action::Fail,
                 "unknown option '--speed'"},
        LineCase{"DoubleDashAlone", {"--"}, Action::Fail, "unknown option '--'"},
        LineCase{"PlainArgument", {"game.rep"}, Action::Fail, "unexpected argument 'game.rep'"},
        LineCase{"LoneDash", {"-"}, Action::Fail, "unexpected argument '-'"},
        LineCase{"EmptyArgument", {""}, Action::Fail, "unexpected argument ''"},
        LineCase{"ListReplays", {"--list-replays"}, Action::ListReplays, ""},
        LineCase{"ReplayShowsInTheWindow", {"--replay", "a.zrp"}, Action::Play, ""},
        LineCase{"CheckAfterReplay", {"--replay=a.zrp", "--check"}, Action::CheckReplay, ""},
        LineCase{"CheckBeforeReplay", {"--check", "--replay", "a.zrp"}, Action::CheckReplay, ""},
        LineCase{"CheckWithoutReplay", {"--check"}, Action::Fail, "option '--check' needs --replay FILE"},
        LineCase{"ReplayWithoutFile", {"--replay"}, Action::Fail, "option '--replay' needs a value"},
        LineCase{"ReplayOfEmptyName", {"--replay="}, Action::Fail, "option '--replay' needs a file"},
        LineCase{"HelpBeforeCheck", {"--help", "--replay", "a", "--check"}, Action::PrintHelp, ""}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// A case with no zoom and fullscreen false stands for a refused line.
struct ZoomCase {
  std::vector<std::string_view> args;
  std::optional<int> zoom;  // nothing: the line is refused
  bool fullscreen;
};

class ZoomOptionCases : public testing::TestWithParam<ZoomCase> {};

// A whole number of at least 1, however written; anything else is refused before any window.
TEST_P(ZoomOptionCases, TakesWholeNumbersFromOne) {
  const ZoomCase& c = GetParam();
  const CommandLine line = ParseCommandLine(c.args);
  // A line is expected to be refused only when there is no zoom and no fullscreen, so
  // {"--fullscreen"} alone passes as Play with zoom unset.
  if (!c.zoom && !c.fullscreen) {
    EXPECT_EQ(line.action, Action::Fail);
    EXPECT_TRUE(line.error.starts_with("option '--zoom' needs")) << line.error;
    return;
  }
  EXPECT_EQ(line.action, Action::Play) << line.error;
  EXPECT_EQ(line.zoom, c.zoom);
  EXPECT_EQ(line.fullscreen, c.fullscreen);
}

// Leading zeros are read ("007" gives 7); a number too large for any integer, and 1001, both give
// kMaxZoomArgument instead of failing. Zero in any spelling, signs, spaces, decimals, trailing
// letters and an empty value are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZoomOptionCases,
    testing::Values(ZoomCase{{"--zoom", "3"}, 3, false}, ZoomCase{{"--zoom=2"}, 2, false},
                    ZoomCase{{"--zoom", "1"}, 1, false}, ZoomCase{{"--zoom", "007"}, 7, false},
                    // Larger than any screen: the window shrinks it to what fits.
                    ZoomCase{{"--zoom", "99999999999999999999"}, kMaxZoomArgument, false},
                    ZoomCase{{"--zoom", "1001"}, kMaxZoomArgument, false},
                    ZoomCase{{"--fullscreen"}, std::nullopt, true},
                    ZoomCase{{"--zoom", "2", "--fullscreen"}, 2, true},
                    ZoomCase{{"--zoom", "abc"}, std::nullopt, false}, ZoomCase{{"--zoom", "0"}, std::nullopt, false},
                    ZoomCase{{"--zoom", "000"}, std::nullopt, false}, ZoomCase{{"--zoom", "-2"}, std::nullopt, false},
                    ZoomCase{{"--zoom", "2.5"}, std::nullopt, false}, ZoomCase{{"--zoom", " 2"}, std::nullopt, false},
                    ZoomCase{{"--zoom", "2x"}, std::nullopt, false}, ZoomCase{{"--zoom="}, std::nullopt, false},
                    ZoomCase{{"--zoom", "+3"}, std::nullopt, false}));

// Respond prefixes "zemblox: " to the parse error, adds a newline and the whole usage text, and
// exits with 2.
TEST(CommandLineRespond, ABadZoomIsAnErrorWithStatus2) {
  const CommandLineExit bad = Respond(ParseCommandLine(std::vector<std::string_view>{"--zoom", "big"}));
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "zemblox: option '--zoom' needs a whole number of at least 1, not 'big'\n" + UsageText());
}

// A network match from the command line: --host takes its port or leaves it out, --join needs
// an address the join screen would take too.
TEST(CommandLineNetwork, HostAndJoinReadTheirValues) {
  using Net = CommandLine::Network;
  // port is compared only for Host cases; address is compared for every accepted case.
  struct Case {
    std::vector<std::string_view> args;
    Net network;
    uint16_t port;
    const char* address;
    const char* error;
  } cases[] = {
      {{"--host"}, Net::Host, 46170, "", ""},
      {{"--host", "5000"}, Net::Host, 5000, "", ""},
      {{"--host=6000"}, Net::Host, 6000, "", ""},
      {{"--host", "--version"}, Net::Host, 46170, "", ""},
      {{"--host", "0"}, Net::None, 0, "", "invalid port '0' for --host"},
      {{"--host", "65536"}, Net::None, 0, "", "invalid port '65536' for --host"},
      {{"--join", "example.org"}, Net::Join, 0, "example.org", ""},
      {{"--join", "[::1]:5000"}, Net::Join, 0, "[::1]:5000", ""},
      {{"--join=192.168.1.2:46170"}, Net::Join, 0, "192.168.1.2:46170", ""},
      {{"--join"}, Net::None, 0, "", "option '--join' needs a value"},
      {{"--join", "host:99999"}, Net::None, 0, "", "invalid address 'host:99999' for --join: Not a port (1-65535): 99999"},
      {{"--host", "--join", "a"}, Net::None, 0, "", "--host and --join cannot be combined"},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.args);
    // Labels a failure with the first one or two arguments.
    const std::string what = c.args.empty() ? "" : std::string(c.args[0]) + (c.args.size() > 1 ? " " + std::string(c.args[1]) : "");
    EXPECT_EQ(line.error, c.error) << what;
    if (*c.error) {
      EXPECT_EQ(line.action, Action::Fail) << what;
      continue;
    }
    // Only the "--host --version" case ends in --version, and there the informational option
    // decides the action.
    EXPECT_EQ(line.action, c.args.back() == "--version" ? Action::PrintVersion : Action::Play) << what;
    EXPECT_EQ(line.network, c.network) << what;
    if (c.network == Net::Host) {
      EXPECT_EQ(line.hostPort, c.port) << what;
    }
    EXPECT_EQ(line.joinAddress, c.address) << what;
  }
}

// --computer P[:LEVEL]: the player as the game numbers them, the level normal unless given;
// anything else stops the program with the usage.
TEST(CommandLineComputer, TakesAPlayerAndALevel) {
  using bot::Level;
  // The player is given as 1 or 2 and stored counted from zero: "2" gives player 1. A later
  // --computer replaces an earlier one. "--zoom" after --computer is read as its value and refused
  // as a player, unlike --host, which leaves an option alone.
  struct Case {
    std::vector<std::string_view> args;
    std::optional<ComputerChoice> computer;  // nothing: refused
  } cases[] = {
      {{}, std::nullopt},
      {{"--computer", "1"}, ComputerChoice{0, Level::Normal}},
      {{"--computer=2"}, ComputerChoice{1, Level::Normal}},
      {{"--computer", "2:easy"}, ComputerChoice{1, Level::Easy}},
      {{"--computer=1:hard", "--zoom", "2"}, ComputerChoice{0, Level::Hard}},
      {{"--computer", "1", "--computer", "2:hard"}, ComputerChoice{1, Level::Hard}},  // the last one counts
      {{"--computer", "3"}, std::nullopt},
      {{"--computer", "0"}, std::nullopt},
      {{"--computer", "1:insane"}, std::nullopt},
      {{"--computer", "2:"}, std::nullopt},
      {{"--computer", "hard"}, std::nullopt},
      {{"--computer="}, std::nullopt},
      {{"--computer", "--zoom"}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::string what;
    for (std::string_view a : c.args) what += std::string(a) + " ";
    const CommandLine line = ParseCommandLine(c.args);
    // Only the empty argument list has no computer and is still accepted.
    const bool refused = !c.computer && !c.args.empty();
    EXPECT_EQ(line.action, refused ? Action::Fail : Action::Play) << what << line.error;
    if (refused) {
      EXPECT_TRUE(line.error.starts_with("option '--computer' needs 1 or 2")) << what << line.error;
      // The parse error stays on one line; Respond adds the usage after it.
      EXPECT_EQ(line.error.find('\n'), std::string::npos) << what;
      EXPECT_EQ(Respond(line).status, 2);
      continue;
    }
    EXPECT_EQ(line.computer, c.computer) << what;
  }
  // A --computer with nothing after it gets its own message, which does not start with "needs 1 or
  // 2", so it stays outside the table.
  EXPECT_EQ(ParseCommandLine(std::vector<std::string_view>{"--computer"}).error,
            "option '--computer' needs a value");
}

// The name is kept exactly as given, slash and space included, both as a separate value and after
// '=' together with --check.
TEST(CommandLine, ReplayKeepsItsFileName) {
  for (const auto& args : {std::vector<std::string_view>{"--replay", "dir/x y.zrp"},
                           std::vector<std::string_view>{"--replay=dir/x y.zrp", "--check"}}) {
    EXPECT_EQ(ParseCommandLine(args).replayFile, "dir/x y.zrp");
  }
}

TEST(CommandLineRespond, HelpAndVersionGoToStdoutErrorsToStderrWithStatus2) {
  const CommandLineExit help = Respond(ParseCommandLine(std::vector<std::string_view>{"--help"}));
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.err.empty());
  EXPECT_TRUE(help.out.starts_with("Usage: zemblox [OPTION]...\n")) << help.out;
  // Each option must begin a line of the help, indented by two spaces and followed by a space.
  for (const char* option : {"\n  --help ", "\n  --version ", "\n  --zoom N ", "\n  --fullscreen ", "\n  --host [PORT] ", "\n  --join HOST[:PORT] ",
                             "\n  --computer P[:LEVEL] "})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;

  const CommandLineExit version =
      Respond(ParseCommandLine(std::vector<std::string_view>{"--version"}));
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("zemblox ") + kVersion + "\n");
  EXPECT_TRUE(version.err.empty());

  // An error writes nothing to stdout.
  const CommandLineExit bad = Respond(ParseCommandLine(std::vector<std::string_view>{"--x"}));
  EXPECT_EQ(bad.status, 2);
  EXPECT_TRUE(bad.out.empty());
  EXPECT_EQ(bad.err, "zemblox: unknown option '--x'\n" + UsageText());
}

// The caption, the application title, --version and the package all show this one version.
TEST(Version, CaptionAndTitleCarryTheProjectVersion) {
  // Pins the version number itself, so that changing it means touching this test; the application
  // title is the caption with a full stop added.
  EXPECT_STREQ(kVersion, "1.2");
  EXPECT_STREQ(kWindowCaption, "Zemblox v.1.2");
  EXPECT_STREQ(kApplicationTitle, "Zemblox v.1.2.");
}

}  // namespace
}  // namespace zemblox
