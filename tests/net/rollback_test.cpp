/*
 * Tests Rollback in three ways. Small scripted cases check events, waiting and input delay. Two
 * sides then play whole matches over a simulated lossy link in virtual time, and each side is
 * compared with a local run of the same simulation fed the same delayed inputs. Link queues
 * timestamped datagrams for one direction, and Side bundles one machine's simulation, rollback,
 * time sync and records. RunMatch repeatedly handles the earliest pending arrival or tick, then
 * checks every side's confirmed checksums, confirmed inputs and heard events against the local
 * run.
 */
#include "net/rollback.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <queue>
#include <random>
#include <vector>

#include "tests/net/battle_sim.h"
#include "tests/net/standin_sim.h"
#include "net/time_sync.h"

namespace zemblox::net {
namespace {

using testing::BattleSim;
using testing::StandIn;

// ---------------------------------------------------------------------------------------------
// Events heard once: a simulation whose only event is "the peer's bomb control is down this tick".

class PeerBomb {
 public:
  struct State {
    uint32_t tick = 0;
  };
  void Save(State& out) const { out = s_; }
  void Load(const State& in) { s_ = in; }
  void Step(const TickInput& in, TickEvents& events) {
    // An event is raised only when player 1's bomb bit is set, and its value is the tick number,
    // so the tests can tell which tick it came from.
    if (in[1] & kMaskBomb) events.Add({1, static_cast<int32_t>(s_.tick)});
    ++s_.tick;
  }

 private:
  State s_;
};

// Peer masks for consecutive ticks, starting at tick first.
struct Reveal {
  uint32_t first;
  std::vector<uint8_t> masks;
};

struct Step {
  std::vector<Reveal> reveal;  // peer inputs arriving before the tick
  std::vector<int32_t> heard;  // ticks whose event is heard during this tick
};

TEST(Rollback, EachEventIsHeardOnceWhenFirstSeen) {
  const uint8_t B = kMaskBomb;
  struct Case {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"a guess that missed the bomb: heard late, once",
       {{{}, {}}, {{}, {}}, {{}, {}}, {{}, {}}, {{{0, {0, 0, B, 0}}}, {2}}, {{}, {}}}},
      {"a guessed bomb that never was: heard once, not again after the correction",
       {{{{0, {0, B}}}, {}},  // the peer's bomb of tick 1 is known before tick 0 runs
        {{}, {1}},
        {{}, {2}},
        {{}, {3}},
        {{{2, {0, 0, 0}}}, {}},
        {{}, {}}}},
      {"removed by one correction and brought back by the next: still heard once",
       {{{{0, {0, B}}}, {}},
        {{}, {1}},
        {{}, {2}},
        {{}, {3}},
        {{{2, {0}}}, {}},      // ticks 2 and 3 had no bomb after all
        {{{3, {B}}}, {4, 5}},  // tick 3 had one: not heard again; tick 4 is now guessed with one
        {{}, {6}}}},
      {"a correction further back than the peer has told us about so far",
       {{{}, {}}, {{}, {}}, {{{1, {B}}}, {1, 2}}, {{}, {3}}, {{{0, {0, B, 0}}}, {}}, {{}, {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PeerBomb sim;
    // The local player is 0 with no input delay and always plays mask 0. Before peer input
    // arrives, the rollback runs ahead on guessed peer masks.
    Rollback<PeerBomb> rb(sim, 0, 0);
    std::map<int32_t, int> heard;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      for (const Reveal& r : c.steps[i].reveal) {
        Inputs m;
        m.first = r.first;
        m.count = static_cast<uint8_t>(r.masks.size());
        std::copy(r.masks.begin(), r.masks.end(), m.masks.begin());
        // now = first + count tells the rollback that the peer has reached the tick after the last
        // mask given.
        m.now = r.first + m.count;
        rb.TakeInputs(m);
      }
      std::vector<int32_t> now;
      // One advance per step. Any replay caused by the reveals happens inside it, so late events
      // show up in that step's list.
      const AdvanceResult res = rb.Advance(
          0, [&](uint32_t, const SimEvent& e) { now.push_back(e.value); }, [](uint32_t, const auto&) {});
      EXPECT_TRUE(res.advanced) << "step " << i;
      std::sort(now.begin(), now.end());
      EXPECT_EQ(now, c.steps[i].heard) << "step " << i;
      // The count runs over the whole case, so an event heard again in a later step fails here.
      for (int32_t t : now) EXPECT_EQ(++heard[t], 1) << "tick " << t << " heard twice";
    }
  }
}

TEST(Rollback, WaitsWhenTooFarAheadOfThePeerAndGoesOnWhenItAnswers) {
  PeerBomb sim;
  // Player 1 with a delay of 2. With no word from the peer, only kMaxPrediction of the 30 advances
  // may run.
  Rollback<PeerBomb> rb(sim, 1, 2);
  const auto none = [](uint32_t, const SimEvent&) {};
  const auto quiet = [](uint32_t, const auto&) {};
  uint32_t ran = 0;
  for (int i = 0; i < 30; ++i) ran += rb.Advance(0, none, quiet).advanced;
  EXPECT_EQ(ran, kMaxPrediction);
  Inputs m;
  m.first = 0;
  m.count = 5;
  m.now = 5;
  // After five confirmed peer masks, the next advance goes through: the frame reaches
  // kMaxPrediction + 1 and ticks 0 to 4 are confirmed.
  rb.TakeInputs(m);
  EXPECT_TRUE(rb.Advance(0, none, quiet).advanced);
  EXPECT_EQ(rb.Frame(), kMaxPrediction + 1);
  EXPECT_EQ(rb.ConfirmedFrame(), 5u);
}

TEST(Rollback, InputDelayGrowsWithTheRoundTripUpToThree) {
  struct Case {
    uint32_t rtt, delay;
  } cases[] = {{0, 0}, {30, 0}, {59, 0}, {60, 1}, {100, 1}, {150, 2}, {180, 3}, {1000, 3}};
  // With 30 ms ticks, 59 ms gives 0 and 60 gives 1, 150 gives 2, and 180 or more gives 3.
  for (const Case& c : cases) EXPECT_EQ(InputDelayFor(c.rtt, 30), c.delay) << c.rtt;
}

// ---------------------------------------------------------------------------------------------
// Two machines joined by a simulated link, each against a local run fed the same inputs.

struct LinkSpec {
  const char* what;
  uint32_t seed;
  double delayMs, jitterMs, loss, reorder;
  double clockB;    // B's tick length as a share of A's (0.97: B's timer runs 3% fast)
  double startBMs;  // B starts this much later
  // Ticks each side must confirm, and the length of the local run.
  uint32_t ticks;
  // When false, each side ticks at its fixed tickMs instead of the length TimeSync suggests.
  bool timeSync = true;
  // Most corrections within 8 ticks; not asked of a side that starts far behind and must first be
  // caught up by the time sync.
  bool shortCorrections = true;
};

constexpr double kTickMs = 30;

// One direction of the simulated link. Each packet may be lost, gets the delay plus uniform jitter
// in both directions, and may be held back a further one to three ticks.
class Link {
 public:
  Link(const LinkSpec& spec, uint32_t seed) : spec_(spec), rng_(seed) {}
  void Send(double now, std::vector<uint8_t> bytes) {
    std::uniform_real_distribution<double> u(0, 1);
    // The loss draw comes first, so a dropped packet uses only one number from the generator.
    if (u(rng_) < spec_.loss) return;
    double at = now + spec_.delayMs + (u(rng_) * 2 - 1) * spec_.jitterMs;
    // A reordered packet is held back a further 30 to 90 ms.
    if (u(rng_) < spec_.reorder) at += kTickMs * (1 + 2 * u(rng_));
    queue_.push({at, order_++, std::move(bytes)});
  }
  // An empty link reports a time that never wins the minimum in RunMatch.
  double NextArrival() const { return queue_.empty() ? 1e300 : queue_.top().at; }
  std::vector<uint8_t> Pop() {
    std::vector<uint8_t> b = queue_.top().bytes;
    queue_.pop();
    return b;
  }

 private:
  struct Packet {
    double at;
    uint64_t order;
    std::vector<uint8_t> bytes;
    // The comparison is reversed so the priority queue pops the earliest arrival first. Equal
    // times fall back to send order, so they stay first in, first out.
    bool operator<(const Packet& o) const { return at != o.at ? at > o.at : order > o.order; }
  };
  LinkSpec spec_;
  std::mt19937 rng_;
  std::priority_queue<Packet> queue_;
  uint64_t order_ = 0;
};

// What a player does at each of its own ticks: holds a random set of controls for a random while.
std::vector<uint8_t> Script(uint32_t seed, std::size_t n) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> s;
  while (s.size() < n) {
    const uint8_t mask = static_cast<uint8_t>(rng() % 32);
    const std::size_t hold = 1 + rng() % 20;
    for (std::size_t i = 0; i < hold && s.size() < n; ++i) s.push_back(mask);
  }
  return s;
}

// Like a player in the arena: one direction at a time, a bomb now and then, a pause to watch.
std::vector<uint8_t> Walker(uint32_t seed, std::size_t n) {
  std::mt19937 rng(seed);
  static const uint8_t ways[] = {0, kMaskUp, kMaskDown, kMaskLeft, kMaskRight};
  std::vector<uint8_t> s;
  while (s.size() < n) {
    // A bomb is added to about one run in eight.
    const uint8_t mask = static_cast<uint8_t>(ways[rng() % 5] | (rng() % 8 == 0 ? kMaskBomb : 0));
    // Each direction is held for 4 to 33 ticks.
    const std::size_t hold = 4 + rng() % 30;
    for (std::size_t i = 0; i < hold && s.size() < n; ++i) s.push_back(mask);
  }
  return s;
}

template <typename Sim>
struct Side {
  Side(int player, uint32_t delay, std::vector<uint8_t> script, double tickMs, double start)
      : rb(sim, player, delay), script(std::move(script)), tickMs(tickMs), nextTick(start) {}
  Sim sim;
  Rollback<Sim> rb;
  TimeSync sync;
  std::vector<uint8_t> script;
  // Both are in virtual milliseconds. B's tickMs is scaled by clockB.
  double tickMs, nextTick;
  std::vector<uint64_t> confirmed;
  std::vector<TickInput> confirmedInputs;  // what a replay of the match would record
  // How many times each event of each frame was heard, guessed or confirmed.
  std::map<std::pair<uint32_t, SimEvent>, int> heard;
  // Ticks at which Advance refused to run.
  uint32_t waited = 0;
};

struct Outcome {
  // Index k counts corrections that went k ticks back, summed over both sides.
  std::array<uint64_t, kMaxPrediction + 1> corrections{};
  // Largest frame gap between the sides, sampled after A's ticks once A is past half the match.
  int maxGapLateHalf = 0;
  uint32_t waited = 0;
  double bytesPerSecond = 0;
  uint64_t events = 0;  // in the local run
  uint64_t roundsOver = 0;
};

template <typename Sim>
Outcome RunMatch(const LinkSpec& spec, std::vector<uint8_t> (*script)(uint32_t, std::size_t) = Script) {
  using Side = zemblox::net::Side<Sim>;
  const Token token = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // The one-way delay doubled stands in for the round trip. For example, 50 ms gives 100 ms, which
  // is 1 tick of delay with 30 ms ticks.
  const uint32_t delay =
      InputDelayFor(static_cast<uint32_t>(2 * spec.delayMs), static_cast<uint32_t>(kTickMs));
  const std::size_t n = spec.ticks;
  // The extra 200 masks leave room for frames past n that a side may run while it waits for the
  // peer to confirm.
  auto a = std::make_unique<Side>(0, delay, script(spec.seed * 7 + 1, n + 200), kTickMs, 0.0);
  auto b = std::make_unique<Side>(1, delay, script(spec.seed * 7 + 2, n + 200), kTickMs * spec.clockB,
                                  spec.startBMs);
  Link toA(spec, spec.seed * 7 + 3), toB(spec, spec.seed * 7 + 4);
  Outcome out;
  uint64_t bytesToB = 0;

  // The local run: the same masks, each applied after its side's input delay.
  Sim ref;
  std::vector<uint64_t> refHashes;
  std::vector<TickInput> refInputs;
  std::map<std::pair<uint32_t, SimEvent>, int> refEvents;
  for (uint32_t f = 0; f < n; ++f) {
    const TickInput in = {f < delay ? uint8_t{0} : a->script[f - delay],
                          f < delay ? uint8_t{0} : b->script[f - delay]};
    TickEvents ev;
    refInputs.push_back(in);
    ref.Step(in, ev);
    for (const SimEvent& e : ev.view()) ++refEvents[{f, e}];
    out.events += ev.view().size();
    for (const SimEvent& e : ev.view()) out.roundsOver += e.kind == 2;
    typename Sim::State st;
    ref.Save(st);
    refHashes.push_back(Sim::Checksum(st));
  }

  // A datagram must decode and carry a token. One with another token is ignored, and anything else
  // must be Inputs.
  const auto receive = [&](Side& s, std::vector<uint8_t> bytes) {
    const std::optional<Message> m = Decode(bytes);
    ASSERT_TRUE(m.has_value());
    ASSERT_NE(TokenOf(*m), nullptr);
    if (*TokenOf(*m) != token) return;
    s.rb.TakeInputs(std::get<Inputs>(*m));
  };
  // Advances with this frame's scripted mask and records heard and confirmed results. It then
  // sends a fresh Inputs, even after a wait, so that lost packets are covered by later ones. It
  // feeds the time sync once the peer has been heard, and schedules the next tick.
  const auto tick = [&](Side& s, Link& link, double now, uint64_t* bytes) {
    const AdvanceResult r = s.rb.Advance(
        s.script[s.rb.Frame()],
        [&](uint32_t f, const SimEvent& e) {
          ++s.heard[{f, e}];
        },
        [&](uint32_t f, const typename Sim::State& st) {
          // Confirmations must come in order and with no gaps.
          ASSERT_EQ(f, s.confirmed.size());
          s.confirmed.push_back(Sim::Checksum(st));
          s.confirmedInputs.push_back(s.rb.ConfirmedInputs(f));
        });
    s.waited += !r.advanced;
    Inputs m;
    m.token = token;
    s.rb.FillInputs(m);
    std::array<uint8_t, kMaxPacketSize> buf;
    const std::size_t size = Encode(m, buf);
    if (bytes) *bytes += size;
    link.Send(now, {buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(size)});
    // The one-way delay is passed to the sync in ticks.
    if (s.rb.HeardPeer()) s.sync.Observe(s.rb.Frame(), s.rb.PeerFrame(), spec.delayMs / kTickMs);
    s.nextTick += spec.timeSync ? s.sync.TickLength(s.tickMs) : s.tickMs;
  };

  double now = 0;
  const double limit = 4.0 * n * kTickMs + 60000;
  while (now < limit && (a->confirmed.size() < n || b->confirmed.size() < n)) {
    // When times tie, A's arrivals are handled first, then B's, then A's tick, then B's.
    now = std::min({a->nextTick, b->nextTick, toA.NextArrival(), toB.NextArrival()});
    if (toA.NextArrival() == now) {
      receive(*a, toA.Pop());
    } else if (toB.NextArrival() == now) {
      receive(*b, toB.Pop());
    } else if (a->nextTick == now) {
      tick(*a, toB, now, &bytesToB);
      const int gap = static_cast<int>(a->rb.Frame()) - static_cast<int>(b->rb.Frame());
      if (a->rb.Frame() > n / 2) out.maxGapLateHalf = std::max(out.maxGapLateHalf, std::abs(gap));
    } else {
      tick(*b, toA, now, nullptr);
    }
  }
  // Bytes of inputs per virtual second from A to B.
  out.bytesPerSecond = static_cast<double>(bytesToB) / (now / 1000.0);

  for (const Side* s : {a.get(), b.get()}) {
    const char* who = s == a.get() ? "host" : "joiner";
    EXPECT_GE(s->confirmed.size(), n) << who << " never confirmed the whole match";
    for (std::size_t f = 0; f < std::min(n, s->confirmed.size()); ++f) {
      if (s->confirmed[f] != refHashes[f]) {
        ADD_FAILURE() << who << " differs from the local run at tick " << f;
        break;
      }
    }
    // The four-argument std::equal also compares lengths, so a side that confirmed fewer than n
    // ticks fails here too.
    EXPECT_TRUE(std::equal(
        refInputs.begin(), refInputs.end(), s->confirmedInputs.begin(),
        s->confirmedInputs.begin() + static_cast<std::ptrdiff_t>(std::min(n, s->confirmedInputs.size()))))
        << who << " would record other inputs than the local run's";
    // Each event of the local run must be heard exactly as often as the local run raised it.
    for (const auto& [key, count] : refEvents) {
      const auto it = s->heard.find(key);
      EXPECT_TRUE(it != s->heard.end() && it->second == count)
          << who << " heard event " << key.second.kind << "/" << key.second.value << " of tick " << key.first
          << " " << (it == s->heard.end() ? 0 : it->second) << " times, the local run " << count;
    }
    for (const auto& [key, count] : s->heard) {
      // An event the local run never had, which was heard only under a wrong guess, must not be
      // heard twice.
      if (key.first < n && !refEvents.count(key)) {
        EXPECT_EQ(count, 1) << who << " repeated a guessed event";
      }
    }
    for (std::size_t i = 0; i < out.corrections.size(); ++i) out.corrections[i] += s->rb.Corrections()[i];
    out.waited += s->waited;
  }
  return out;
}

class LinkedMatch : public ::testing::TestWithParam<LinkSpec> {};

TEST_P(LinkedMatch, BothSidesConfirmTheLocalRunTickByTick) {
  const LinkSpec& spec = GetParam();
  const Outcome o = RunMatch<StandIn>(spec);
  uint64_t total = 0, upTo8 = 0;
  // Index 0 is left out of the totals.
  for (uint32_t i = 1; i <= kMaxPrediction; ++i) {
    total += o.corrections[i];
    if (i <= 8) upTo8 += o.corrections[i];
  }
  std::printf(
      "%s: %llu corrections, %.2f%% within 8 ticks, %u ticks waited, largest gap in the second half %d, "
      "%.0f bytes/s of inputs one way\n",
      spec.what, static_cast<unsigned long long>(total), total ? 100.0 * upTo8 / total : 100.0, o.waited,
      o.maxGapLateHalf, o.bytesPerSecond);
  if (spec.shortCorrections) {
    // Integer form of "at least 99% within 8 ticks".
    EXPECT_GE(upTo8 * 100, total * 99) << "more than 1% of corrections went back further than 8 ticks";
  }
  EXPECT_LE(o.maxGapLateHalf, 2) << "the two sides did not come together";
}

// Each case's name comes from its seed, so the seeds must be distinct.
INSTANTIATE_TEST_SUITE_P(
    Links, LinkedMatch,
    ::testing::Values(LinkSpec{"same desk", 1, 0.5, 0, 0, 0, 1.0, 7, 600},
                      LinkSpec{"100 ms round trip, 20 ms jitter, 5% loss, 3 minutes", 2, 50, 20, 0.05, 0.02,
                               1.0, 13, 6000},
                      LinkSpec{"160 ms round trip, 40 ms jitter, 20% loss, 10% reordered", 3, 80, 40, 0.2,
                               0.1, 1.0, 40, 2000},
                      LinkSpec{"joiner's timer 3% fast, starting 0.4 s late", 4, 30, 5, 0.02, 0.01, 0.97, 400,
                               3000, true, false}),
    [](const ::testing::TestParamInfo<LinkSpec>& info) { return "case" + std::to_string(info.param.seed); });

TEST(LinkedMatchOnTheBattleRules, BothSidesConfirmTheLocalRunAndHearEachSoundOnce) {
  // The real rules with the round clock on ticks, round after round, over the bad link of the
  // measured goals: 100 ms round trip, 20 ms jitter, 5% loss, for three minutes.
  const LinkSpec spec{"battle", 21, 50, 20, 0.05, 0.02, 1.0, 13, 6000};
  // Walker's direction-and-bomb script replaces the random masks, so that blasts, pick-ups and
  // deaths happen.
  const Outcome o = RunMatch<BattleSim>(spec, Walker);
  uint64_t total = 0, upTo8 = 0;
  for (uint32_t i = 1; i <= kMaxPrediction; ++i) {
    total += o.corrections[i];
    if (i <= 8) upTo8 += o.corrections[i];
  }
  EXPECT_GE(upTo8 * 100, total * 99) << "more than 1% of corrections went back further than 8 ticks";
  std::printf(
      "battle: %llu corrections, %.2f%% within 8 ticks; the local run had %llu events and %llu rounds over\n",
      static_cast<unsigned long long>(total), total ? 100.0 * upTo8 / total : 100.0,
      static_cast<unsigned long long>(o.events), static_cast<unsigned long long>(o.roundsOver));
  // At least three rounds over, so the test covers round after round and not just one.
  EXPECT_GE(o.roundsOver, 3u);
  EXPECT_GT(total, 0u);
  EXPECT_GT(o.events, 0u) << "no blast, pick-up or death: the script did not exercise the sounds";
}

TEST(LinkedMatchTiming, WithoutTimeSyncAFastTimerRunsAhead) {
  // The same fast timer as above, with the stretching switched off: this is what the sync prevents.
  LinkSpec spec{"no sync", 4, 30, 5, 0.02, 0.01, 0.97, 400, 3000, false};
  const Outcome o = RunMatch<StandIn>(spec);
  // Without the sync, B's 3% faster timer pulls more than 4 frames ahead, so it has to wait for A.
  EXPECT_GT(o.maxGapLateHalf, 4);
  EXPECT_GT(o.waited, 0u);
}

}  // namespace
}  // namespace zemblox::net
