// Differential test: the battle model against the plain reference model, side by side through
// whole matches of random play. Both get the same random stream (each its own generator, seeded
// alike) and the same presses and releases of the players' controls; after every call the whole
// model, the sounds asked for and the random numbers drawn must agree.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <cstdint>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "game/round_random.h"
#include "tests/battle/battle_fixture.h"
#include "tests/battle/reference_model.h"

namespace zemblox {
namespace {

using reference::Model;

// What one side sees of the outside world: its own generator, and a log of what it asked for.
struct World {
  explicit World(uint64_t seed) : generator(seed) {}

  int32_t Random(int32_t n) {
    randomAsks.push_back(n);
    return generator.Below(n);
  }

  RoundRandom generator;
  std::vector<int32_t> randomAsks;  // the n of every Random(n), in order
  std::vector<int32_t> sounds;      // every Plaing(n), in order
};

// ---------------------------------------------------------------------------------------------
// Where two states differ

struct Difference {
  std::string field;
  int row = -1;  // the tile to show around, -1 when the field has no place of its own
  int col = -1;
};

template <typename T>
std::string Values(const T& battle, const T& ref) {
  std::ostringstream out;
  out << ": battle " << +battle << ", reference " << +ref;
  return out.str();
}

std::string Describe(const Player& p) {
  std::ostringstream out;
  out << "{x " << p.x << " y " << p.y << " hold " << p.holdUp << p.holdDown << p.holdLeft << p.holdRight
      << p.holdBomb << " verticalFirst " << p.verticalFirst << " power " << p.power << " capacity "
      << p.capacity << " placed " << p.placed << " alive " << p.alive << " wins " << p.wins << " frame "
      << p.frame << " facing " << p.facing << " stepPhase " << p.stepPhase << " dying " << p.dying << "}";
  return out.str();
}

// The states are compared as whole values; this only finds the place to show when they differ.
std::optional<Difference> FirstDifference(const BattleState& b, const BattleState& m) {
  if (b == m) return std::nullopt;
  for (int r = 0; r < kGridSize; ++r) {
    for (int c = 0; c < kGridSize; ++c) {
      if (b.arena[r][c] == m.arena[r][c] && b.bombs[r][c] == m.bombs[r][c] && b.flames[r][c] == m.flames[r][c])
        continue;
      std::ostringstream out;
      const auto slot = [&out](const char* who, const BattleState& s, int rr, int cc) {
        const BombSlot& bomb = s.bombs[rr][cc];
        const FlameSlot& flame = s.flames[rr][cc];
        out << who << " cell " << s.arena[rr][cc] << " bomb {" << bomb.timer << " " << bomb.power << " "
            << bomb.owner << "} flame {" << flame.timer << " " << flame.piece << " " << flame.bonus << "}";
      };
      out << "tile [" << r << "][" << c << "]: ";
      slot("battle", b, r, c);
      slot(", reference", m, r, c);
      return Difference{out.str(), r, c};
    }
  }
  for (int i = 0; i < 2; ++i) {
    const Player& pb = b.players[i];
    const Player& pm = m.players[i];
    if (pb == pm) continue;
    return Difference{"players[" + std::to_string(i) + "]: battle " + Describe(pb) + ", reference " + Describe(pm),
                      std::clamp(pm.y / kTileSize, 0, kGridSize - 1), std::clamp(pm.x / kTileSize, 0, kGridSize - 1)};
  }
  std::ostringstream out;
  out << "round variables: battle fieldMax " << b.fieldMax << " battleJustStarted " << b.battleJustStarted
      << " animTick " << b.animTick << " clock " << b.clockMinutes << ":" << b.clockSeconds << ", reference fieldMax "
      << m.fieldMax << " battleJustStarted " << m.battleJustStarted << " animTick " << m.animTick << " clock "
      << m.clockMinutes << ":" << m.clockSeconds << (b.keys == m.keys ? "" : ", and the keys differ");
  return Difference{out.str()};
}

std::string Sequence(const std::vector<int32_t>& values) {
  std::ostringstream out;
  out << "[";
  for (size_t i = 0; i < values.size(); ++i) out << (i ? " " : "") << values[i];
  out << "]";
  return out.str();
}

// ---------------------------------------------------------------------------------------------
// ASCII picture of a piece of the arena, both sides next to each other: the cells as the battle
// fixture writes them, and 1 2 for living players (@ both), d for a dead player's tile.

using test::CellChar;

char TileChar(const BattleState& m, int r, int c) {
  char shown = CellChar(m, r, c);
  int here = 0;
  for (int i = 0; i < 2; ++i) {
    const Player& p = m.players[i];
    if (p.y / kTileSize != r || p.x / kTileSize != c) continue;
    if (!p.alive) {
      shown = 'd';
      continue;
    }
    here |= 1 << i;
  }
  if (here == 1) shown = '1';
  if (here == 2) shown = '2';
  if (here == 3) shown = '@';
  return shown;
}

std::string Picture(const BattleState& b, const BattleState& m, int row, int col) {
  int r0 = 0, r1 = kGridSize - 1, c0 = 0, c1 = kGridSize - 1;
  if (row >= 0) {
    r0 = std::max(0, row - 4);
    r1 = std::min(kGridSize - 1, row + 4);
    c0 = std::max(0, col - 6);
    c1 = std::min(kGridSize - 1, col + 6);
  }
  std::ostringstream out;
  out << "      battle";
  out << std::string(static_cast<size_t>(c1 - c0 + 1) + 4 - 6, ' ') << "reference\n";
  for (int r = r0; r <= r1; ++r) {
    out << (r < 10 ? "  " : " ") << r << "  ";
    for (int c = c0; c <= c1; ++c) out << TileChar(b, r, c);
    out << "    ";
    for (int c = c0; c <= c1; ++c) out << TileChar(m, r, c);
    out << (r == row ? "   <- row " + std::to_string(row) : "") << "\n";
  }
  out << "      columns " << c0 << ".." << c1;
  if (col >= 0) out << ", the tile in question is column " << col;
  out << "\n";
  for (int i = 0; i < 2; ++i) {
    const Player& p = b.players[i];
    out << "      player " << i + 1 << " (battle) at (" << p.x << ", " << p.y << ")"
        << (p.alive ? "" : " dead") << "\n";
  }
  return out.str();
}

// ---------------------------------------------------------------------------------------------
// The players' controls, by number in the order up, down, left, right, bomb.

enum Key { KeyUp, KeyDown, KeyLeft, KeyRight, KeyBomb };

// ---------------------------------------------------------------------------------------------
// Totals over all seeds.

struct Totals {
  int64_t ticks = 0;
  int64_t clockEvents = 0;
  int64_t rounds = 0;
  int64_t roundsWon[3] = {0, 0, 0};  // by banner band: player 1, player 2, draw
  int64_t fullClockRounds = 0;       // nobody died, all 301 clock events
  int64_t matchesWon = 0;
  int64_t heldIntoNextRound = 0;
  int64_t movementProbes = 0;
  int64_t movementProbesMoved = 0;
  int64_t blastProbes = 0;
  int64_t placeProbes = 0;
  int64_t deathReplays[5] = {0, 0, 0, 0, 0};  // clock at 0:08, 0:07, 0:06, 1:00, 0:00
  int64_t differences = 0;
  reference::PathCounts paths;
};

void Add(reference::PathCounts& sum, const reference::PathCounts& c) {
  sum.blasts += c.blasts;
  sum.chainedBlasts += c.chainedBlasts;
  sum.secondBlastsSameTick += c.secondBlastsSameTick;
  sum.secondBlastsNextTick += c.secondBlastsNextTick;
  sum.marginBlasts += c.marginBlasts;
  sum.bricksBurnt += c.bricksBurnt;
  for (int i = 0; i < 3; ++i) sum.bonusesHidden[i] += c.bonusesHidden[i];
  sum.bonusesUncovered += c.bonusesUncovered;
  sum.bonusesDestroyed += c.bonusesDestroyed;
  sum.bombBonusesTaken += c.bombBonusesTaken;
  sum.fireBonusesTaken += c.fireBonusesTaken;
  sum.armsStoppedOnOwnAxis += c.armsStoppedOnOwnAxis;
  sum.armsPassedCentre += c.armsPassedCentre;
  sum.armsStoppedByBurningBrick += c.armsStoppedByBurningBrick;
  sum.deaths += c.deaths;
  sum.doubleDeaths += c.doubleDeaths;
  sum.clockCuts += c.clockCuts;
  sum.deathsWithoutCut += c.deathsWithoutCut;
  sum.bombsPlaced += c.bombsPlaced;
  sum.bombsPlacedAboveOne += c.bombsPlacedAboveOne;
  sum.cornerSlides += c.cornerSlides;
  sum.powerAboveTwoBlasts += c.powerAboveTwoBlasts;
}

// ---------------------------------------------------------------------------------------------
// One seed: a battle and a reference model played side by side.

class Duel {
 public:
  Duel(uint32_t seed, Totals& totals)
      : seed_(seed),
        totals_(totals),
        battleWorld_(seed),
        referenceWorld_(seed),
        battle_([this](int32_t n) { return battleWorld_.Random(n); },
                [this](int32_t n) { battleWorld_.sounds.push_back(n); }),
        reference_([this](int32_t n) { return referenceWorld_.Random(n); },
                   [this](int32_t n) { referenceWorld_.sounds.push_back(n); }),
        play_(seed * 2654435761u + 97u),
        probe_(std::make_unique<ProbePair>(seed + 0x9e3779b9u)) {}

  Duel(const Duel&) = delete;
  Duel& operator=(const Duel&) = delete;

  // Plays up to the given number of rounds (finishing the match in progress is not required).
  // Returns false after reporting the first difference.
  bool Play(int rounds, int peacefulRound) {
    if (!Check("construction")) return false;
    SetUpPlayers(peacefulRound == 1);
    battle_.StartBattle();
    reference_.StartBattle();
    if (!Check("StartBattle")) return false;

    for (round_ = 1; round_ <= rounds; ++round_) {
      if (!PlayRound()) return false;
      ++totals_.rounds;
      // The round-over screen: presses do nothing, releases still clear the flags.
      for (int who = 0; who < 2; ++who) {
        for (int k = 0; k < 5; ++k) {
          if (held_[who][k] && Chance(30)) ReleaseKey(who, Key(k));
          if (held_[who][k]) ++totals_.heldIntoNextRound;
        }
      }
      if (!Check("key releases between rounds")) return false;
      if (battle_.players[0].wins == 5 || battle_.players[1].wins == 5) {
        ++totals_.matchesWon;
        // Back to the menu, and a new match from its first line.
        for (int who = 0; who < 2; ++who) {
          battle_.players[who].wins = 0;
          reference_.players[who].wins = 0;
        }
      }
      if (round_ == rounds) break;
      SetUpPlayers(peacefulRound == round_ + 1);
      tick_ = 0;
      battle_.StartBattle();
      reference_.StartBattle();
      if (!Check("StartBattle of the next round")) return false;
    }
    Add(totals_.paths, reference_.counts);
    return true;
  }

 private:
  struct Hand {
    int nextEventIn = 1;
    bool bot = false;     // reads the arena and plays; otherwise presses keys at random
    bool bombs = true;    // false: a bot that never bombs on purpose
    int sloppiness = 10;  // percent of a bot's decisions replaced by a random key event
    int bombChance = 10;  // percent of random key events that touch the bomb key
    int bombHeldFor = 0;  // bots: ticks until the bomb key is let go
  };

  bool Chance(int percent) { return static_cast<int>(play_() % 100) < percent; }
  int Below(int n) { return static_cast<int>(play_() % static_cast<uint32_t>(n)); }

  void SetUpPlayers(bool peaceful) {
    // Mostly two bots with their share of blunders, sometimes a key-masher; in a peaceful
    // round nobody bombs at all, so that it runs the whole clock.
    const int style = Below(100);
    for (int who = 0; who < 2; ++who) {
      Hand& h = hands_[who];
      h.bot = style < 85 ? (style >= 65 ? who == 0 : true) : false;
      h.bombs = true;
      h.sloppiness = 2 + Below(15);
      h.bombChance = 4 + Below(22);
    }
    if (peaceful) {
      for (int who = 0; who < 2; ++who) {
        hands_[who].bombs = false;
        hands_[who].bombChance = 0;
        if (held_[who][KeyBomb]) ReleaseKey(who, KeyBomb);  // let go before the round starts
      }
    }
  }

  void PressKey(int who, Key k) {
    held_[who][k] = true;
    battle_.PressControl(who, static_cast<Control>(k));
    reference_.Press(who, static_cast<Control>(k));
  }

  void ReleaseKey(int who, Key k) {
    held_[who][k] = false;
    battle_.ReleaseControl(who, static_cast<Control>(k));
    reference_.Release(who, static_cast<Control>(k));
  }

  // --- The bot. It only reads the battle's side, which the last check found equal. ---------

  using TileGrid = std::array<std::array<bool, kGridSize>, kGridSize>;

  // Tiles on fire now and tiles that a lying bomb will burn (taken through other bombs, which
  // makes the bot a bit too careful, never too bold). Optionally with one more bomb.
  TileGrid Danger(int extraRow = -1, int extraCol = -1, int extraPower = 0) const {
    TileGrid danger{};
    const Battle& b = battle_;
    auto cross = [&](int r, int c, int power) {
      danger[r][c] = true;
      static const int kDirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
      for (const auto& d : kDirs) {
        for (int i = 1; i <= power; ++i) {
          const int rr = r + d[0] * i;
          const int cc = c + d[1] * i;
          if (rr < 0 || rr > 18 || cc < 0 || cc > 18) break;
          const int32_t cell = b.arena[rr][cc];
          if (cell == CellBlock || cell == CellBrick ||
              (cell == CellFire && b.flames[rr][cc].piece == FlameBrick)) {
            break;
          }
          danger[rr][cc] = true;
        }
      }
    };
    for (int r = 1; r <= 17; ++r) {
      for (int c = 1; c <= 17; ++c) {
        if (b.arena[r][c] == CellBomb) cross(r, c, b.bombs[r][c].power);
        if (b.arena[r][c] == CellFire) danger[r][c] = true;
      }
    }
    if (extraRow >= 0) cross(extraRow, extraCol, extraPower);
    return danger;
  }

  TileGrid Burning() const {
    TileGrid fire{};
    for (int r = 0; r <= 18; ++r) {
      for (int c = 0; c <= 18; ++c) fire[r][c] = battle_.arena[r][c] == CellFire;
    }
    return fire;
  }

  static constexpr int kHere = -2;
  static constexpr int kNowhere = -1;

  // Shortest walk over open tiles outside `avoid` to the nearest tile that `goal` accepts:
  // the key of its first step, kHere when the start is such a tile, kNowhere when none is
  // reachable within maxSteps.
  template <typename Goal>
  int FirstStepTo(int row, int col, const TileGrid& avoid, Goal goal, int maxSteps) {
    if (goal(row, col)) return kHere;
    static const int kDirs[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};  // as Key 0..3
    int order[4] = {0, 1, 2, 3};
    for (int i = 3; i > 0; --i) std::swap(order[i], order[Below(i + 1)]);
    int first[kGridSize][kGridSize];
    int dist[kGridSize][kGridSize];
    for (auto& line : dist) std::fill(std::begin(line), std::end(line), -1);
    std::vector<std::pair<int, int>> queue{{row, col}};
    dist[row][col] = 0;
    first[row][col] = kNowhere;
    for (size_t head = 0; head < queue.size(); ++head) {
      const auto [r, c] = queue[head];
      if (dist[r][c] >= maxSteps) continue;
      for (int k : order) {
        const int rr = r + kDirs[k][0];
        const int cc = c + kDirs[k][1];
        if (rr < 1 || rr > 17 || cc < 1 || cc > 17 || dist[rr][cc] >= 0) continue;
        if (!battle_.IsOpenCell(rr, cc) || avoid[rr][cc]) continue;
        dist[rr][cc] = dist[r][c] + 1;
        first[rr][cc] = (r == row && c == col) ? k : first[r][c];
        if (goal(rr, cc)) return first[rr][cc];
        queue.emplace_back(rr, cc);
      }
    }
    return kNowhere;
  }

  // Hold one direction key toward the neighbour tile; first line up with the own tile when the
  // turn could not be made, or, half of the time, when a corner slide could make it.
  void Steer(int who, Key toward) {
    const Player& p = battle_.players[who];
    const int offX = p.x - (p.x / kTileSize * kTileSize + 8);
    const int offY = p.y - (p.y / kTileSize * kTileSize + 8);
    const bool horizontal = toward == KeyLeft || toward == KeyRight;
    const int off = horizontal ? offY : offX;
    Key want = toward;
    if (off != 0 && (off < -6 || off > 6 || Chance(50))) {
      want = horizontal ? (off < 0 ? KeyDown : KeyUp) : (off < 0 ? KeyRight : KeyLeft);
    }
    for (int k = 0; k < 4; ++k) {
      if (k != want && held_[who][k]) ReleaseKey(who, Key(k));
    }
    if (!held_[who][want] || Chance(15)) PressKey(who, want);
  }

  void StandStill(int who) {
    for (int k = 0; k < 4; ++k) {
      if (held_[who][k]) ReleaseKey(who, Key(k));
    }
  }

  void BotDecision(int who) {
    Hand& h = hands_[who];
    const Player& p = battle_.players[who];
    const Player& o = battle_.players[1 - who];
    if (!p.alive || Chance(h.sloppiness)) {
      KeyEvent(who);
      return;
    }
    const int row = p.y / kTileSize;
    const int col = p.x / kTileSize;
    const TileGrid danger = Danger();
    const TileGrid fire = Burning();

    if (danger[row][col]) {
      const int step = FirstStepTo(row, col, fire,
                                   [&](int r, int c) { return !danger[r][c]; }, 30);
      step >= 0 ? Steer(who, Key(step)) : KeyEvent(who);
      return;
    }

    const bool bothAlive = p.alive && o.alive;
    auto brickNextTo = [&](int r, int c) {
      return battle_.arena[r - 1][c] == CellBrick || battle_.arena[r + 1][c] == CellBrick ||
             battle_.arena[r][c - 1] == CellBrick || battle_.arena[r][c + 1] == CellBrick;
    };
    const int oRow = o.y / kTileSize;
    const int oCol = o.x / kTileSize;
    auto nearOpponent = [&](int r, int c) {
      return (r == oRow && std::abs(c - oCol) <= 3) || (c == oCol && std::abs(r - oRow) <= 3);
    };

    if (h.bombs && bothAlive && p.placed < p.capacity && battle_.bombs[row][col].timer == -1 &&
        (brickNextTo(row, col) || nearOpponent(row, col) || Chance(4))) {
      const TileGrid withBomb = Danger(row, col, p.power);
      const int step = FirstStepTo(row, col, fire,
                                   [&](int r, int c) { return !withBomb[r][c]; }, 8);
      if (step >= 0) {
        PressKey(who, KeyBomb);
        // Mostly a tap; sometimes the key stays down, dropping a bomb on every new tile
        // while the capacity lasts.
        h.bombHeldFor = Chance(30) ? 10 + Below(60) : 1 + Below(3);
        Steer(who, Key(step));
        return;
      }
    }

    int step = FirstStepTo(
        row, col, danger,
        [&](int r, int c) {
          const int32_t cell = battle_.arena[r][c];
          return cell == CellBonusBomb || cell == CellBonusFire;
        },
        14);
    if (step == kNowhere && h.bombs && bothAlive) {
      step = FirstStepTo(row, col, danger,
                         [&](int r, int c) { return brickNextTo(r, c) || nearOpponent(r, c); },
                         24);
    }
    if (step >= 0) {
      Steer(who, Key(step));
    } else if (step == kHere) {
      StandStill(who);
    } else {
      KeyEvent(who);
    }
  }

  void KeyEvent(int who) {
    const int roll = Below(100);
    auto press = [&](Key k) { PressKey(who, k); };
    auto release = [&](Key k) { ReleaseKey(who, k); };
    if (roll < hands_[who].bombChance) {
      held_[who][KeyBomb] ? release(KeyBomb) : press(KeyBomb);
    } else if (roll < 60) {
      const Key k = Key(Below(4));
      // Someone changing direction usually lets the other direction go first.
      if (!held_[who][k] && Chance(60)) {
        for (int other = 0; other < 4; ++other) {
          if (other != k && held_[who][other] && Chance(70)) release(Key(other));
        }
      }
      press(k);  // a repeat when it is already held
    } else if (roll < 85) {
      const int start = Below(4);
      for (int i = 0; i < 4; ++i) {
        const Key k = Key((start + i) % 4);
        if (held_[who][k]) {
          release(k);
          break;
        }
      }
    } else if (roll < 95) {
      const Key k = Key(Below(5));
      if (held_[who][k]) press(k);
    } else {
      for (int k = 0; k < 5; ++k) {
        if (held_[who][k]) release(Key(k));
      }
    }
  }

  bool PlayRound() {
    int clockIn = 33;
    for (tick_ = 1;; ++tick_) {
      for (int who = 0; who < 2; ++who) {
        Hand& h = hands_[who];
        if (h.bot && held_[who][KeyBomb] && --h.bombHeldFor <= 0) ReleaseKey(who, KeyBomb);
        if (--h.nextEventIn <= 0) {
          if (h.bot) {
            BotDecision(who);
            h.nextEventIn = 1 + Below(4);
          } else {
            KeyEvent(who);
            h.nextEventIn = 1 + Below(10);
          }
        }
      }

      beforeTick_ = battle_;
      battle_.Tick();
      reference_.Tick();
      ++totals_.ticks;
      if (!Check("Tick")) return false;
      if (Deaths(beforeTick_) < Deaths(battle_) && !ReplayDeathAtOtherTimes()) return false;

      if (tick_ % 16 == 0 && !Probe()) return false;

      if (--clockIn == 0) {
        clockIn = 30 + Below(7);  // a late event or a pause shifts the clock against the tick
        const bool battleOver = battle_.ClockTick();
        const bool referenceOver = reference_.ClockTick();
        ++totals_.clockEvents;
        if (!Check("ClockTick")) return false;
        if (battleOver != referenceOver) {
          return Report("ClockTick", Difference{"result" + Values(battleOver, referenceOver)});
        }
        if (battleOver) {
          const bool nobodyDied = battle_.players[0].alive && battle_.players[1].alive &&
                                  battle_.players[0].dying == -1 &&
                                  battle_.players[1].dying == -1;
          const int32_t battleBand = battle_.RoundOutcome();
          const int32_t referenceBand = reference_.RoundOutcome();
          if (!Check("RoundOutcome")) return false;
          if (battleBand != referenceBand) {
            return Report("RoundOutcome",
                          Difference{"banner band" + Values(battleBand, referenceBand)});
          }
          if (battleBand >= 0 && battleBand <= 2) ++totals_.roundsWon[battleBand];
          if (nobodyDied) ++totals_.fullClockRounds;
          return true;
        }
      }
    }
  }

  static int Deaths(const BattleState& b) { return !b.players[0].alive + !b.players[1].alive; }

  // A death cuts the clock only while it shows 0:07 or more. Deaths in play come early or
  // after the cut, so the tick that killed is played again from its start with the clock at
  // the edges of that rule.
  bool ReplayDeathAtOtherTimes() {
    static const int32_t kClocks[5][2] = {{0, 8}, {0, 7}, {0, 6}, {1, 0}, {0, 0}};
    for (int i = 0; i < 5; ++i) {
      ProbePair& probe = *probe_;
      probe.Load(beforeTick_);
      probe.battle.clockMinutes = probe.reference.clockMinutes = kClocks[i][0];
      probe.battle.clockSeconds = probe.reference.clockSeconds = kClocks[i][1];
      probe.battle.Tick();
      probe.reference.Tick();
      const std::string call = "Tick replayed with the clock at " +
                               std::to_string(kClocks[i][0]) + ":0" +
                               std::to_string(kClocks[i][1]);
      if (!probe.Check(*this, call.c_str())) return false;
      if (Deaths(beforeTick_) < Deaths(probe.battle)) ++totals_.deathReplays[i];
    }
    return true;
  }

  // Calls the single operations on copies of the current model, from states the precedence of
  // the tick would not always reach: each movement, a bomb set off early, a placement.
  bool Probe() {
    for (int row = 0; row <= 18; ++row) {
      for (int col = 0; col <= 18; ++col) {
        const bool b = battle_.IsOpenCell(row, col);
        const bool m = reference_.IsOpenCell(row, col);
        if (b != m) {
          return Report("IsOpenCell", Difference{"IsOpenCell(" + std::to_string(row) + ", " +
                                                     std::to_string(col) + ")" + Values(b, m),
                                                 row, col});
        }
      }
    }

    static const char* const kMoves[8] = {"goUp1", "goDown1", "goLeft1", "goRight1",
                                          "goUp2", "goDown2", "goLeft2", "goRight2"};
    using BattleMove = bool (Battle::*)();
    using ModelMove = bool (Model::*)();
    static const BattleMove kBattleMoves[8] = {&Battle::goUp1, &Battle::goDown1,
                                               &Battle::goLeft1, &Battle::goRight1,
                                               &Battle::goUp2, &Battle::goDown2,
                                               &Battle::goLeft2, &Battle::goRight2};
    static const ModelMove kModelMoves[8] = {&Model::goUp1, &Model::goDown1, &Model::goLeft1,
                                             &Model::goRight1, &Model::goUp2, &Model::goDown2,
                                             &Model::goLeft2, &Model::goRight2};
    for (int i = 0; i < 8; ++i) {
      if (!battle_.players[i / 4].alive) continue;  // the tick moves only the living
      ProbePair& probe = *probe_;
      probe.Load(*this);
      const bool b = (probe.battle.*kBattleMoves[i])();
      const bool m = (probe.reference.*kModelMoves[i])();
      ++totals_.movementProbes;
      if (m) ++totals_.movementProbesMoved;
      if (!probe.Check(*this, kMoves[i])) return false;
      if (b != m) return Report(kMoves[i], Difference{"result" + Values(b, m)});
    }

    // A ticking bomb that a chain would set off now.
    std::vector<std::pair<int, int>> ticking;
    for (int r = 1; r <= 17; ++r) {
      for (int c = 1; c <= 17; ++c) {
        if (battle_.arena[r][c] == CellBomb && battle_.bombs[r][c].timer > 0) {
          ticking.emplace_back(r, c);
        }
      }
    }
    if (!ticking.empty()) {
      const auto [r, c] = ticking[static_cast<size_t>(Below(static_cast<int>(ticking.size())))];
      ProbePair& probe = *probe_;
      probe.Load(*this);
      probe.battle.bombs[r][c].timer = 0;
      probe.reference.bombs[r][c].timer = 0;
      probe.battle.bum(r, c);
      probe.reference.bum(r, c);
      ++totals_.blastProbes;
      if (!probe.Check(*this, "bum (a ticking bomb set off early)")) return false;
    }

    {
      ProbePair& probe = *probe_;
      probe.Load(*this);
      probe.battle.bombPut1();
      probe.reference.bombPut1();
      probe.battle.bombPut2();
      probe.reference.bombPut2();
      ++totals_.placeProbes;
      if (!probe.Check(*this, "bombPut1 and bombPut2")) return false;
    }
    return true;
  }

  // Copies of both sides with their own random stream and logs.
  struct ProbePair {
    explicit ProbePair(uint32_t probeSeed)
        : battleWorld(probeSeed),
          referenceWorld(probeSeed),
          battle([this](int32_t n) { return battleWorld.Random(n); },
                 [this](int32_t n) { battleWorld.sounds.push_back(n); }),
          reference([this](int32_t n) { return referenceWorld.Random(n); },
                    [this](int32_t n) { referenceWorld.sounds.push_back(n); }) {}
    ProbePair(const ProbePair&) = delete;
    ProbePair& operator=(const ProbePair&) = delete;

    // Both copies start from the battle's current state, which the last check found equal to
    // the reference's.
    void Load(const Duel& duel) { Load(duel.battle_); }

    void Load(const BattleState& from) {
      static_cast<BattleState&>(battle) = from;
      static_cast<BattleState&>(reference) = from;
      battleWorld.sounds.clear();
      referenceWorld.sounds.clear();
      battleWorld.randomAsks.clear();
      referenceWorld.randomAsks.clear();
    }

    bool Check(Duel& duel, const char* call) {
      if (const auto d = FirstDifference(battle, reference)) {
        return duel.ReportPicture(std::string("probe ") + call, *d, battle, reference);
      }
      if (battleWorld.sounds != referenceWorld.sounds) {
        return duel.Report(std::string("probe ") + call,
                           Difference{"sounds: battle " + Sequence(battleWorld.sounds) +
                                      ", reference " + Sequence(referenceWorld.sounds)});
      }
      if (battleWorld.randomAsks != referenceWorld.randomAsks) {
        return duel.Report(std::string("probe ") + call,
                           Difference{"Random(n) calls: battle " +
                                      Sequence(battleWorld.randomAsks) + ", reference " +
                                      Sequence(referenceWorld.randomAsks)});
      }
      return true;
    }

    World battleWorld;
    World referenceWorld;
    Battle battle;
    Model reference;
  };

  bool Check(const char* call) {
    if (const auto d = FirstDifference(battle_, reference_)) {
      return ReportPicture(call, *d, battle_, reference_);
    }
    if (battleWorld_.sounds != referenceWorld_.sounds) {
      return Report(call, Difference{"sounds: battle " + Sequence(battleWorld_.sounds) +
                                     ", reference " + Sequence(referenceWorld_.sounds)});
    }
    if (battleWorld_.randomAsks != referenceWorld_.randomAsks) {
      return Report(call, Difference{"Random(n) calls: battle " +
                                     Sequence(battleWorld_.randomAsks) + ", reference " +
                                     Sequence(referenceWorld_.randomAsks)});
    }
    battleWorld_.sounds.clear();
    referenceWorld_.sounds.clear();
    battleWorld_.randomAsks.clear();
    referenceWorld_.randomAsks.clear();
    return true;
  }

  bool Report(const std::string& call, const Difference& d) {
    return ReportPicture(call, d, battle_, reference_);
  }

  bool ReportPicture(const std::string& call, const Difference& d, const BattleState& b,
                     const BattleState& m) {
    ++totals_.differences;
    ADD_FAILURE() << "seed " << seed_ << ", round " << round_ << ", tick " << tick_
                  << ", after " << call << ": " << d.field << "\n"
                  << Picture(b, m, d.row, d.col);
    return false;
  }

  uint32_t seed_;
  Totals& totals_;
  World battleWorld_;
  World referenceWorld_;
  Battle battle_;
  Model reference_;
  std::mt19937 play_;
  std::unique_ptr<ProbePair> probe_;
  BattleState beforeTick_;
  Hand hands_[2];
  bool held_[2][5] = {};
  int round_ = 0;
  int tick_ = 0;
};

TEST(BattleDifferential, WholeMatchesAgreeWithTheReferenceModel) {
  constexpr uint32_t kSeeds = 60;
  constexpr int kRoundsPerSeed = 12;
  Totals totals;
  for (uint32_t seed = 1; seed <= kSeeds && totals.differences < 5; ++seed) {
    // Every twentieth seed has one round without bombs: ten thousand ticks of walking only.
    const int peacefulRound = seed % 20 == 0 ? 2 : 0;
    auto duel = std::make_unique<Duel>(seed, totals);
    duel->Play(kRoundsPerSeed, peacefulRound);
  }

  const reference::PathCounts& p = totals.paths;
  std::cout << "compared " << totals.ticks << " ticks, " << totals.clockEvents
            << " clock events, " << totals.rounds << " rounds (player 1 won "
            << totals.roundsWon[0] << ", player 2 won " << totals.roundsWon[1] << ", drawn "
            << totals.roundsWon[2] << ", full clock " << totals.fullClockRounds << "), "
            << totals.matchesWon << " matches won\n"
            << "  bombs placed " << p.bombsPlaced << " (beyond the first " << p.bombsPlacedAboveOne
            << "), blasts " << p.blasts << ", chained " << p.chainedBlasts
            << ", second blasts same tick " << p.secondBlastsSameTick << " / next tick "
            << p.secondBlastsNextTick << ", margin blasts " << p.marginBlasts
            << ", blasts with power above 2 " << p.powerAboveTwoBlasts << "\n"
            << "  arms: stopped on own axis " << p.armsStoppedOnOwnAxis << ", passed a centre "
            << p.armsPassedCentre << ", stopped by a burning brick "
            << p.armsStoppedByBurningBrick << "\n"
            << "  bricks burnt " << p.bricksBurnt << " (hiding nothing " << p.bonusesHidden[0]
            << ", extra bomb " << p.bonusesHidden[1] << ", longer flame " << p.bonusesHidden[2]
            << "), bonuses uncovered " << p.bonusesUncovered << ", destroyed "
            << p.bonusesDestroyed << ", taken: extra bomb " << p.bombBonusesTaken
            << ", longer flame " << p.fireBonusesTaken << "\n"
            << "  deaths " << p.deaths << " (both in one tick " << p.doubleDeaths
            << ", without a clock cut " << p.deathsWithoutCut << "), clock cuts " << p.clockCuts
            << ", corner slides " << p.cornerSlides << "\n"
            << "  keys held into the next round " << totals.heldIntoNextRound
            << "; probes: movement " << totals.movementProbes << " (moved "
            << totals.movementProbesMoved << "), early blasts " << totals.blastProbes
            << ", placements " << totals.placeProbes << "; deaths replayed with the clock at"
            << " 0:08 " << totals.deathReplays[0] << ", 0:07 " << totals.deathReplays[1]
            << ", 0:06 " << totals.deathReplays[2] << ", 1:00 " << totals.deathReplays[3]
            << ", 0:00 " << totals.deathReplays[4] << "\n";

  ASSERT_EQ(totals.differences, 0);

  // The random play has to have reached every path worth comparing; a generator of play too
  // timid to get there fails here.
  EXPECT_GT(p.blasts, 0);
  EXPECT_GT(p.chainedBlasts, 0);
  EXPECT_GT(p.secondBlastsSameTick, 0);
  EXPECT_GT(p.secondBlastsNextTick, 0);
  EXPECT_GT(p.marginBlasts, 0);
  EXPECT_GT(p.powerAboveTwoBlasts, 0);
  EXPECT_GT(p.armsStoppedOnOwnAxis, 0);
  EXPECT_GT(p.armsPassedCentre, 0);
  EXPECT_GT(p.armsStoppedByBurningBrick, 0);
  EXPECT_GT(p.bricksBurnt, 0);
  EXPECT_GT(p.bonusesUncovered, 0);
  EXPECT_GT(p.bonusesDestroyed, 0);
  EXPECT_GT(p.bombBonusesTaken, 0);
  EXPECT_GT(p.fireBonusesTaken, 0);
  EXPECT_GT(p.bombsPlacedAboveOne, 0);
  EXPECT_GT(p.deaths, 0);
  EXPECT_GT(p.doubleDeaths, 0);
  EXPECT_GT(p.deathsWithoutCut, 0);
  EXPECT_GT(p.clockCuts, 0);
  EXPECT_GT(p.cornerSlides, 0);
  EXPECT_GT(totals.roundsWon[0], 0);
  EXPECT_GT(totals.roundsWon[1], 0);
  EXPECT_GT(totals.roundsWon[2], 0);
  EXPECT_GT(totals.fullClockRounds, 0);
  EXPECT_GT(totals.matchesWon, 0);
  EXPECT_GT(totals.heldIntoNextRound, 0);
  for (int64_t replays : totals.deathReplays) EXPECT_GT(replays, 0);
}

}  // namespace
}  // namespace zemblox
