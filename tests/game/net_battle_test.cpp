// The battle under rollback: two machines, each with its own battle and rollback core, joined by
// a simulated link (seeded delay, jitter that reorders, loss), against one local battle fed the
// same inputs. Every tick that either machine confirms must be the local run's tick exactly.
#include "game/net_battle.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <random>
#include <vector>

#include "game/game_machine.h"
#include "game/net_observer.h"
#include "game/virtual_keys.h"
#include "net/rollback.h"

namespace zemblox {
namespace {

using net::Inputs;
using net::Rollback;
using net::TickEvents;
using net::TickInput;

// Masks held for a few ticks each, as fingers do; the bomb now and then.
std::vector<uint8_t> Script(uint32_t seed, size_t n) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> s;
  while (s.size() < n) {
    uint8_t m = static_cast<uint8_t>(1u << (rng() % 4));
    if (rng() % 5 == 0) m |= net::kMaskBomb;
    if (rng() % 7 == 0) m = 0;
    s.insert(s.end(), 2 + rng() % 20, m);
  }
  return s;
}

// One direction of the link: each packet is lost, or arrives some ticks later; packets with
// different delays overtake each other.
class Link {
 public:
  Link(uint32_t seed, uint32_t delay, uint32_t jitter, double loss)
      : rng_(seed), delay_(delay), jitter_(jitter), loss_(loss) {}
  void Send(uint32_t now, const Inputs& m) {
    if (std::uniform_real_distribution<double>(0, 1)(rng_) < loss_) return;
    pending_.emplace(now + delay_ + rng_() % (jitter_ + 1), m);
  }
  template <typename F>
  void Deliver(uint32_t now, F&& take) {
    while (!pending_.empty() && pending_.begin()->first <= now) {
      take(pending_.begin()->second);
      pending_.erase(pending_.begin());
    }
  }

 private:
  std::mt19937 rng_;
  uint32_t delay_, jitter_;
  double loss_;
  std::multimap<uint32_t, Inputs> pending_;
};

struct Side {
  NetBattle sim;
  std::unique_ptr<Rollback<NetBattle>> rollback;
  std::vector<uint8_t> script;
  std::map<uint32_t, NetBattle::State> confirmed;
  std::map<uint32_t, TickInput> inputs;               // as the match's replay would record them
  std::map<std::pair<uint32_t, int32_t>, int> heard;  // (tick, sound) -> times heard
};

constexpr uint64_t kSeed = 0x5EED0000C0FFEEull;

// The round set up as both machines do it, optionally with the clock nearly run out.
void PrepareRound(NetBattle& sim, int clockSeconds) {
  sim.NewMatch();
  sim.SetUpRound(kSeed);
  if (clockSeconds >= 0) {
    NetBattle::State s;
    sim.Save(s);
    s.battle.clockMinutes = 0;
    s.battle.clockSeconds = clockSeconds;
    sim.Load(s);
  }
}

struct LinkCase {
  const char* name;
  uint32_t delay, jitter;
  double loss;
  uint32_t hostDelay, joinDelay;  // input delays
  int clockSeconds;               // -1: the round's own clock
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class NetBattleRollback : public testing::TestWithParam<LinkCase> {};

TEST_P(NetBattleRollback, ConfirmedTicksEqualALocalRunOfTheSameInputs) {
  const LinkCase& c = GetParam();
  constexpr uint32_t kTicks = 1500;
  Side sides[2];
  for (int i = 0; i < 2; ++i) {
    PrepareRound(sides[i].sim, c.clockSeconds);
    sides[i].rollback =
        std::make_unique<Rollback<NetBattle>>(sides[i].sim, i, i == 0 ? c.hostDelay : c.joinDelay, 1);
    sides[i].script = Script(100 + i, kTicks + 64);
  }
  Link links[2] = {Link(7, c.delay, c.jitter, c.loss), Link(8, c.delay, c.jitter, c.loss)};

  for (uint32_t now = 0; now < kTicks + 40; ++now) {
    for (int i = 0; i < 2; ++i) {
      Side& s = sides[i];
      // Past the script's end nobody presses anything, so that the last ticks settle.
      const uint32_t f = s.rollback->Frame();
      const uint8_t mask = f < kTicks ? s.script[f] : 0;
      s.rollback->Advance(
          mask,
          [&](uint32_t tick, const net::SimEvent& e) {
            ++s.heard[{tick, e.value}];
          },
          [&](uint32_t tick, const NetBattle::State& st) {
            s.confirmed.emplace(tick, st);
            s.inputs.emplace(tick, s.rollback->ConfirmedInputs(tick));
          });
      Inputs m;
      s.rollback->FillInputs(m);
      links[i].Send(now, m);
    }
    for (int i = 0; i < 2; ++i)
      links[i].Deliver(now, [&](const Inputs& m) { sides[1 - i].rollback->TakeInputs(m); });
  }

  // The local run: each player's mask acts after its input delay.
  NetBattle local;
  PrepareRound(local, c.clockSeconds);
  std::map<std::pair<uint32_t, int32_t>, int> sounds;
  bool moved = false, ended = false;
  const uint32_t delays[2] = {c.hostDelay, c.joinDelay};
  for (uint32_t tick = 0; tick < kTicks; ++tick) {
    TickInput in{};
    for (int i = 0; i < 2; ++i) in[i] = tick < delays[i] ? 0 : sides[i].script[tick - delays[i]];
    TickEvents events;
    local.Step(in, events);
    for (const net::SimEvent& e : events.view()) ++sounds[{tick, e.value}];
    const NetBattle::State& want = local.state();
    moved |= want.battle.players[1].x != 280 || want.battle.players[1].y != 280;
    ended |= want.over;
    for (int i = 0; i < 2; ++i) {
      const auto got = sides[i].confirmed.find(tick);
      ASSERT_NE(got, sides[i].confirmed.end()) << "side " << i << " never confirmed tick " << tick;
      ASSERT_EQ(got->second.battle, want.battle) << "side " << i << " tick " << tick;
      ASSERT_EQ(NetBattle::Checksum(got->second), NetBattle::Checksum(want))
          << "side " << i << " tick " << tick;
      ASSERT_EQ(sides[i].inputs[tick], in) << "side " << i << " tick " << tick;
    }
  }
  EXPECT_TRUE(moved) << "player 2 never left its corner: the scripts test nothing";
  if (c.clockSeconds >= 0) {
    EXPECT_TRUE(ended) << "the round never ran out";
  }

  for (int i = 0; i < 2; ++i) {
    // Every sound of the local run is heard, each once per tick; a guess may add one that a
    // correction took away, but only a link that never guesses wrong hears exactly the local run.
    for (const auto& [key, n] : sounds)
      EXPECT_EQ(sides[i].heard[key], n) << "side " << i << " tick " << key.first;
    uint64_t corrections = 0;
    for (uint64_t n : sides[i].rollback->Corrections()) corrections += n;
    // A packet sent after tick f arrives before tick f + 1 + delay + jitter runs.
    if (c.delay + c.jitter < std::min(c.hostDelay, c.joinDelay) && c.loss == 0) {
      EXPECT_EQ(corrections, 0u) << "side " << i << ": inputs that always arrive in time were guessed";
    } else if (c.delay > c.hostDelay) {
      EXPECT_GT(corrections, 0u) << "side " << i << ": a link slower than the input delay never corrected";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Links, NetBattleRollback,
    testing::Values(LinkCase{"SameMachine", 0, 0, 0.0, 1, 1, -1},
                    LinkCase{"HundredMsRoundTripJitterFivePercentLoss", 2, 1, 0.05, 1, 1, -1},
                    LinkCase{"SlowLossyReorderingUnequalDelays", 5, 3, 0.2, 0, 2, -1},
                    LinkCase{"RoundRunsOutOnBothSides", 3, 2, 0.1, 1, 1, 3}),
    [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

// What the replay recorder hears of a network match, played into a game machine at one keyboard,
// gives the very match the network played, round by round, to its outcome.
TEST(NetObserverBridge, ARecordedNetworkMatchPlaysBackToTheSameOutcome) {
  NetBattle net;
  net.NewMatch();
  ShadowMachine replay;
  NetObserverBridge bridge(replay, [&](bool won) { replay.MatchEnded(won); });
  const std::vector<uint8_t> wander = Script(5, 6000);
  // Each round, player 1 bombs its own corner and stays; player 2 wanders and still holds its
  // controls when the round ends, so the next round's set-up has something to let go of.
  for (uint64_t seed : {kSeed, kSeed + 1, kSeed + 2}) {
    net.SetUpRound(seed);
    bridge.RoundStarted(seed, {net.battle().players[0].wins, net.battle().players[1].wins});
    for (uint32_t tick = 0; tick < 3000 && !net.state().over; ++tick) {
      const TickInput in{static_cast<uint8_t>(tick >= 3 && tick < 6 ? net::kMaskBomb : 0),
                         static_cast<uint8_t>(wander[tick + seed % 7 * 100] | net::kMaskLeft)};
      TickEvents events;
      net.Step(in, events);
      bridge.Confirmed(tick, in, net.state());
    }
    ASSERT_TRUE(net.state().over);
    EXPECT_EQ(replay.machine().screenState(), stRoundOver);
    BattleState played = replay.machine().battle().state();
    played.keys = {};
    ASSERT_EQ(played, net.state().battle) << "round of seed " << seed;
  }
}

// The round clock on ticks: one event after 34, 33 and 33 ticks in turn, 30 events in 1000 ticks.
TEST(NetBattleClock, ThreeEventsEveryHundredTicks) {
  std::vector<uint32_t> due;
  for (uint32_t n = 1; n <= 1000; ++n)
    if (NetBattle::ClockEventDue(n)) due.push_back(n);
  ASSERT_EQ(due.size(), 30u);
  EXPECT_EQ((std::vector<uint32_t>(due.begin(), due.begin() + 4)), (std::vector<uint32_t>{34, 67, 100, 134}));
}

}  // namespace
}  // namespace zemblox
