// Two matches in one process, each with its own session, joined through the impairment relay on
// the loopback interface, run in real time by their own timers.
#include "net/net_match.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "tests/net/standin_sim.h"
#include "net/udp_relay.h"

namespace zemblox::net {
namespace {

using testing::StandIn;
using Clock = std::chrono::steady_clock;
// Each NetMatch is built with this tick length, but the Rig schedules ticks from the interval that
// every Tick returns, not from this constant.
constexpr double kTickMs = 15;  // half the game's, to keep the test short

// One side of the match: its session, its simulation and the NetMatch that drives both, the masks
// it plays, and what Run records from it.
struct Player {
  std::unique_ptr<Session> session;
  StandIn sim;
  std::unique_ptr<NetMatch<StandIn>> match;
  std::vector<uint8_t> script;
  // Checksum of each confirmed tick's state. The confirm callback checks that ticks arrive with no
  // gaps, so index f always holds tick f.
  std::vector<uint64_t> confirmed;
  // Milliseconds since the Rig started at which this side ticks next. It is set to the current
  // time whenever a round starts.
  double nextTick = 0;
  // Once any Poll reports a desync, this stays set.
  bool desync = false;
  std::vector<int> pauseSeen;  // PausedBy() after every change
};

// Random masks in runs of 1 to 12 equal values, each below 32. The last run may overshoot, so the
// result can be longer than n.
std::vector<uint8_t> Script(uint32_t seed, std::size_t n) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> s;
  while (s.size() < n) s.insert(s.end(), 1 + rng() % 12, static_cast<uint8_t>(rng() % 32));
  return s;
}

// The joiner is pointed at the relay rather than at the host, so every datagram in both directions
// passes through the impairment.
class Rig {
 public:
  explicit Rig(const Impairment& imp) {
    std::string error;
    // Port 0 lets the host take a free port; the relay reads it back through port() as its target.
    host.session = Session::Host(0, {"test"}, 0xABCDEF0123456789ull, &error);
    EXPECT_TRUE(host.session) << error;
    relay = UdpRelay::Create(SockAddr::Loopback(AF_INET, 0),
                             SockAddr::Loopback(AF_INET, host.session->port()), imp, &error);
    EXPECT_TRUE(relay) << error;
    // The joiner addresses the relay's listening port, never the host's.
    join.session = Session::Join({"127.0.0.1", relay->listening().port()}, {"test"}, &error);
    EXPECT_TRUE(join.session) << error;
    for (Player* p : {&host, &join}) {
      p->match = std::make_unique<NetMatch<StandIn>>(*p->session, p->sim, kTickMs);
      // The two sides get different seeds, so a side that applied the wrong player's masks would
      // fail the comparison with LocalRun.
      p->script = Script(p == &host ? 11 : 12, 5000);
    }
    // Now() counts from here, and the relay's Poll times and every nextTick use this same
    // millisecond clock.
    start = Clock::now();
  }

  double Now() const { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

  // Services both sides until done() or the deadline; ticks each side's match on its own timer.
  bool Run(const std::function<bool()>& done, double deadlineMs) {
    // The deadline is relative to the call, so successive Runs each get their full time.
    const double until = Now() + deadlineMs;
    while (Now() < until) {
      // The relay is polled before the players act and again after they have sent, so this pass's
      // datagrams are taken in before the sleep.
      relay->Poll(Now());
      for (Player* p : {&host, &join}) {
        MatchNotices n = p->match->Poll();
        // A round start from the peer resets the simulation to the round's seed before BeginRound,
        // so both sides begin from the same state. Ticking then restarts from the current time.
        if (n.roundStart) {
          p->sim.Reset(n.roundStart->seed);
          p->match->BeginRound(n.roundStart->round);
          p->nextTick = Now();
        }
        if (n.pauseChanged) p->pauseSeen.push_back(p->match->PausedBy());
        // Each side ticks at most once per pass, and only while in a round and once its due time
        // has come.
        if (p->match->InRound() && Now() >= p->nextTick) {
          // The local mask is picked by the rollback's current frame, so script[f] is this side's
          // input at frame f. LocalRun applies it at f plus the input delay.
          const uint32_t frame = p->match->rollback()->Frame();
          const MatchTick t = p->match->Tick(
              p->script[frame], n, [](uint32_t, const SimEvent&) {},
              [&](uint32_t tick, const StandIn::State& s) {
                EXPECT_EQ(tick, p->confirmed.size());
                p->confirmed.push_back(StandIn::Checksum(s));
              });
          // Adding the interval to the previous due time, rather than to Now(), keeps the loop's 1
          // ms sleeps from piling up as drift.
          p->nextTick += t.nextIntervalMs;
        }
        p->desync = p->desync || n.desync;
      }
      relay->Poll(Now());
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // Returns false if the sessions do not connect within 5 s, or if the joiner has not entered the
  // round 3 s after the host starts it. The 600 ms pause in between cannot fail.
  bool Connect() {
    if (!Run(
            [&] {
              return host.session->state() == SessionState::Connected &&
                     join.session->state() == SessionState::Connected;
            },
            5000))
      return false;
    // Let the round trip settle a little before the input delay is chosen from it.
    Run([] { return false; }, 600);
    // The host prepares its own simulation here. The joiner prepares its simulation in Run, when
    // its Poll reports the round start.
    host.sim.Reset(host.session->firstSeed());
    host.match->HostRound(1, host.session->firstSeed());
    host.nextTick = Now();
    return Run([&] { return join.match->InRound(); }, 3000);
  }

  // The same masks fed to one machine, each after its own side's input delay.
  std::vector<uint64_t> LocalRun(std::size_t n) {
    StandIn ref;
    ref.Reset(host.session->firstSeed());
    // A frame earlier than a side's delay gets mask 0 for that side. Otherwise frame f uses the
    // mask scripted for f minus the delay. The host fills the first slot and the joiner the
    // second.
    const uint32_t dh = host.match->rollback()->InputDelay(), dj = join.match->rollback()->InputDelay();
    std::vector<uint64_t> hashes;
    TickEvents ev;
    for (uint32_t f = 0; f < n; ++f) {
      ref.Step({f < dh ? uint8_t{0} : host.script[f - dh], f < dj ? uint8_t{0} : join.script[f - dj]}, ev);
      hashes.push_back(StandIn::Checksum(ref.state()));
    }
    return hashes;
  }

  Player host, join;
  std::unique_ptr<UdpRelay> relay;
  Clock::time_point start;
};

TEST(NetMatch, ARoundOverABadLinkWithAPauseAgreesWithTheLocalRun) {
  // 25 ms delay, 8 ms jitter, 5% loss, 2% reordered, seed 5.
  Rig rig({25, 8, 0.05, 0.02, 5});
  ASSERT_TRUE(rig.Connect());
  // The joiner set its round up from the host's seed, or nothing below would agree.

  ASSERT_TRUE(rig.Run([&] { return rig.join.confirmed.size() >= 120; }, 10000));
  // The joiner pauses, so the host must later report 1 as the pauser.
  ASSERT_TRUE(rig.join.match->Pause());
  ASSERT_TRUE(rig.Run([&] { return rig.host.match->Paused(); }, 2000));
  EXPECT_EQ(rig.host.match->PausedBy(), 1);
  EXPECT_FALSE(rig.host.match->Resume()) << "only the player who paused resumes";
  const uint32_t frozen = rig.host.match->rollback()->Frame();
  rig.Run([] { return false; }, 300);
  // One extra tick is allowed, because a tick that was already due can still land after the pause
  // arrives.
  EXPECT_LE(rig.host.match->rollback()->Frame(), frozen + 1) << "the host kept running while paused";
  ASSERT_TRUE(rig.join.match->Resume());
  ASSERT_TRUE(rig.Run([&] { return !rig.host.match->Paused(); }, 2000));

  const std::size_t n = 400;
  ASSERT_TRUE(
      rig.Run([&] { return rig.host.confirmed.size() >= n && rig.join.confirmed.size() >= n; }, 20000));
  const std::vector<uint64_t> local = rig.LocalRun(n);
  for (const Player* p : {&rig.host, &rig.join}) {
    for (std::size_t f = 0; f < n; ++f) {
      // Only the first differing tick is reported for each side.
      if (p->confirmed[f] != local[f]) {
        ADD_FAILURE() << (p == &rig.host ? "host" : "joiner") << " differs from the local run at tick " << f;
        break;
      }
    }
    EXPECT_FALSE(p->desync);
  }
  // The host records 1 when the joiner pauses and -1 when the pause ends.
  EXPECT_EQ(rig.host.pauseSeen, (std::vector<int>{1, -1}));

  rig.host.session->Leave(LeaveReason::Quit);
  ASSERT_TRUE(rig.Run([&] { return rig.join.session->state() == SessionState::Ended; }, 3000));
  EXPECT_EQ(rig.join.session->endMessage(), "The other player has left the match.");
}

// A short clean link keeps the round trip small, so the checksums meet quickly.
TEST(NetMatch, DifferingGamesAreCaughtByTheChecksumsAndEndTheMatchOnBothSides) {
  Rig rig({5, 0, 0, 0, 1});
  rig.join.sim.faultFrom = 40;
  ASSERT_TRUE(rig.Connect());
  ASSERT_TRUE(rig.Run(
      [&] {
        return rig.host.session->state() == SessionState::Ended &&
               rig.join.session->state() == SessionState::Ended;
      },
      10000));
  // At least one side must notice the mismatch, and both sessions must end.
  EXPECT_TRUE(rig.host.desync || rig.join.desync);
  for (const Player* p : {&rig.host, &rig.join}) {
    EXPECT_EQ(p->session->endMessage(), "The two games no longer agree: the match is over.");
    // Caught at the first checked tick after the fault, about a second in.
    EXPECT_LE(p->confirmed.size(), 2 * ChecksumBook::kEvery + kMaxPrediction);
  }
}

}  // namespace
}  // namespace zemblox::net
