// A long match of the real battle, driven by seeded random players, recorded and played back on
// a second battle: every checksum agrees, every round ends as it did, and the two battles end in
// the same state. And a recording that is tampered with is caught at the first tick it differs.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "battle/battle.h"
#include "replay/replay_format.h"
#include "replay/replay_playback.h"
#include "replay/state_hash.h"

namespace zemblox {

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

namespace replay {
namespace {

// Stands in for the game machine: a battle, a random source fed from each round's seed, and the
// round-clock and outcome wiring of the window.
class MiniMachine {
 public:
  MiniMachine()
      : battle_([this](int32_t n) { return std::uniform_int_distribution<int32_t>(0, n - 1)(random_); },
                [](int32_t) {}) {}
  MiniMachine(const MiniMachine&) = delete;

  void StartRound(const RoundStart& s) {
    random_.seed(s.seed);
    battle_.StartBattle();
    for (int who = 0; who < 2; ++who) {
      Player& p = battle_.players[who];
      const uint8_t f = s.holds[who];
      p.holdUp = f & HoldUp;
      p.holdDown = f & HoldDown;
      p.holdLeft = f & HoldLeft;
      p.holdRight = f & HoldRight;
      p.holdBomb = f & HoldBomb;
      p.verticalFirst = f & HoldVerticalFirst;
    }
    over_ = false;
  }
  uint8_t Holds(int who) const {
    const Player& p = battle_.players[who];
    return static_cast<uint8_t>((p.holdUp ? HoldUp : 0) | (p.holdDown ? HoldDown : 0) | (p.holdLeft ? HoldLeft : 0) |
                                (p.holdRight ? HoldRight : 0) | (p.holdBomb ? HoldBomb : 0) |
                                (p.verticalFirst ? HoldVerticalFirst : 0));
  }
  void Tick() { battle_.Tick(); }
  void Press(int who, Control c) { battle_.PressControl(who, c); }
  void Release(int who, Control c) { battle_.ReleaseControl(who, c); }
  void Clock() {
    if (battle_.ClockTick()) {
      outcome_ = static_cast<RoundOutcome>(battle_.RoundOutcome());
      over_ = true;
    }
  }
  std::array<int32_t, 2> Wins() const { return {battle_.players[0].wins, battle_.players[1].wins}; }
  void Pause() {}
  void Resume() {}
  uint64_t Checksum() const {
    StateHasher h;
    h.Add(battle_.fieldMax);
    h.Add(battle_.arena);
    h.AddRaw(battle_.bombs);
    h.AddRaw(battle_.flames);
    h.Add(battle_.players);
    h.Add(battle_.battleJustStarted);
    h.Add(battle_.animTick);
    h.Add(battle_.clockMinutes);
    h.Add(battle_.clockSeconds);
    return h.Finish();
  }

  bool over_ = false;
  RoundOutcome outcome_ = RoundOutcome::Draw;
  std::mt19937_64 random_;
  Battle battle_;
};

struct Recorded {
  std::vector<uint8_t> bytes;
  uint64_t finalChecksum = 0;
  int deaths = 0, pauses = 0;
};

// Two players who press and let go at random, favour the bomb key, pause now and then, and keep
// keys held across the end of a round; the clock strikes every 33 ticks or so.
Recorded RecordMatch(uint64_t seed, int maxRounds) {
  std::mt19937_64 gen(seed);
  const auto chance = [&](int perMille) { return static_cast<int>(gen() % 1000) < perMille; };
  MiniMachine m;
  ReplayEncoder enc(MatchHeader{"test", 0});
  Recorded rec;
  std::array<uint8_t, 2> wins{};
  for (int n = 0; n < maxRounds && wins[0] < kWinsForMatch && wins[1] < kWinsForMatch; ++n) {
    // On the round-over screen keys are let go, which reaches the battle; presses do not.
    for (int k = 0; k < 4; ++k)
      if (chance(300)) m.Release(static_cast<int>(gen() % 2), static_cast<Control>(gen() % kControlCount));
    const uint64_t roundSeed = gen();
    m.StartRound({roundSeed, wins, {m.Holds(0), m.Holds(1)}});
    enc.BeginRound({roundSeed, wins, {m.Holds(0), m.Holds(1)}});
    uint32_t nextChecksum = 0, nextClock = 20 + gen() % 14;
    bool sawDeath = false;
    for (uint32_t tick = 0;; ++tick) {
      if (tick == nextChecksum) {
        enc.Checksum(tick, m.Checksum());
        nextChecksum += 1 + gen() % 33;
      }
      for (int who = 0; who < 2; ++who) {
        if (!chance(120)) continue;
        const auto c = chance(250) ? Control::Bomb : static_cast<Control>(gen() % kControlCount);
        if (chance(600)) {
          m.Press(who, c);
          enc.Press(tick, who, c);
        } else {
          m.Release(who, c);
          enc.Release(tick, who, c);
        }
      }
      if (chance(2)) {
        enc.Pause(tick);
        ++rec.pauses;
        if (chance(500)) {
          m.Release(0, Control::Up);
          enc.Release(tick, 0, Control::Up);
        }
        enc.Resume(tick);
      }
      if (tick == nextClock) {
        nextClock += 32 + gen() % 3;
        m.Clock();
        enc.Clock(tick);
        if (m.over_) {
          if (m.outcome_ == RoundOutcome::Player1Won) ++wins[0];
          if (m.outcome_ == RoundOutcome::Player2Won) ++wins[1];
          enc.EndRound({tick, m.outcome_, wins});
          break;
        }
      }
      m.Tick();
      if (!sawDeath && (!m.battle_.players[0].alive || !m.battle_.players[1].alive)) {
        sawDeath = true;
        ++rec.deaths;
      }
    }
  }
  enc.EndMatch(wins[0] == kWinsForMatch || wins[1] == kWinsForMatch ? MatchEndReason::Won : MatchEndReason::Quit);
  rec.bytes.assign(enc.Pending().begin(), enc.Pending().end());
  rec.finalChecksum = m.Checksum();
  return rec;
}

TEST(ReplayBattle, ALongMatchPlaysBackExactly) {
  const Recorded rec = RecordMatch(2026, 40);
  const Replay replay = ParseReplay(rec.bytes, "test");
  ASSERT_GE(replay.rounds.size(), 5u);
  EXPECT_GE(rec.deaths, 3) << "the players should die now and then";
  EXPECT_GE(rec.pauses, 5);

  MiniMachine m;
  size_t checked = 0;
  uint64_t ticks = 0;
  for (const RoundRecord& round : replay.rounds) {
    const auto divergence = PlayRound(round, m);
    ASSERT_FALSE(divergence) << "tick " << divergence->tick;
    ASSERT_TRUE(m.over_);
    EXPECT_EQ(m.outcome_, round.end.outcome);
    EXPECT_EQ(m.battle_.players[0].wins, round.end.wins[0]);
    EXPECT_EQ(m.battle_.players[1].wins, round.end.wins[1]);
    checked += round.checksums.size();
    ticks += round.end.tick;
  }
  EXPECT_EQ(m.Checksum(), rec.finalChecksum);
  EXPECT_GT(checked, 300u);

  // The headless check plays the same match the same way and sums it up in one line.
  MiniMachine again;
  const MatchCheck check = PlayMatch(replay, again);
  const auto& last = replay.rounds.back().end.wins;
  EXPECT_EQ(CheckLine(check), "rounds " + std::to_string(replay.rounds.size()) + " wins " + std::to_string(last[0]) +
                                  ":" + std::to_string(last[1]) + " ticks " + std::to_string(ticks));
}

TEST(ReplayBattle, ATamperedRecordingNamesTheFirstTickThatDiffers) {
  const Replay original = ParseReplay(RecordMatch(7, 3).bytes, "test");

  {  // another arena from the first tick on
    Replay r = original;
    r.rounds[0].start.seed ^= 1;
    MiniMachine m;
    const auto d = PlayRound(r.rounds[0], m);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->tick, 0u);
  }
  {  // a clock event lost: the clock shows another time from the next checksum on
    Replay r = original;
    auto& events = r.rounds[0].events;
    const auto clock = std::find_if(events.begin(), events.end(), [](const InputEvent& e) { return e.kind == EventKind::Clock; });
    ASSERT_NE(clock, events.end());
    const uint32_t lostAt = clock->tick;
    events.erase(clock);
    const auto& sums = r.rounds[0].checksums;
    const uint32_t nextSum =
        std::find_if(sums.begin(), sums.end(), [&](const StateChecksum& s) { return s.tick > lostAt; })->tick;
    MiniMachine m;
    const auto d = PlayRound(r.rounds[0], m);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->tick, nextSum);
  }
  {  // the recording says the last round ended otherwise than the rules decide
    Replay r = original;
    RoundEnd& end = r.rounds.back().end;
    end.wins[0] += 1;
    MiniMachine m;
    const MatchCheck check = PlayMatch(r, m);
    ASSERT_TRUE(check.failedRound);
    EXPECT_EQ(CheckLine(check), "round " + std::to_string(r.rounds.size()) + " differs from the recording at tick " +
                                    std::to_string(end.tick));
  }
  {  // a later round's seed: the check names that round and its first tick
    Replay r = original;
    r.rounds[1].start.seed ^= 1;
    MiniMachine m;
    const MatchCheck check = PlayMatch(r, m);
    EXPECT_EQ(CheckLine(check), "round 2 differs from the recording at tick 0");
    EXPECT_EQ(check.ticks, r.rounds[0].end.tick);
  }
}

}  // namespace
}  // namespace replay
}  // namespace zemblox
