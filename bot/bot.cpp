#include "bot/bot.h"

#include <algorithm>
#include <utility>

namespace zemblox::bot {

namespace {

constexpr Control kDirControl[4] = {Control::Up, Control::Down, Control::Left, Control::Right};

bool Centred(const Player& p) { return p.x % kTileSize == 8 && p.y % kTileSize == 8; }

// What a tile of walking costs in the weighing of goals; a tile takes 8 ticks at 2 pixels a tick.
constexpr int kWalkCost = 2;
constexpr int kTicksPerTile = kTileSize / 2;

// Closer than this, a place the opponent could shut with one bomb is left at once.
constexpr int kFleeTiles = 3;

// Within `tiles` steps of each other, walls not counted.
bool Near(const Player& a, const Player& b, int tiles) {
  const int dr = a.y / kTileSize - b.y / kTileSize;
  const int dc = a.x / kTileSize - b.x / kTileSize;
  return (dr < 0 ? -dr : dr) + (dc < 0 ? -dc : dc) <= tiles;
}

// The first tile in order of arrival where nothing known will burn once the player is there.
int FirstSafe(const DangerMap& danger, const Reach& reach) {
  for (int i = 0; i < reach.count; ++i) {
    const int cell = reach.order[i];
    if (danger.SafeFrom(cell / kGridSize, cell % kGridSize, reach.arrive[cell] + 1)) return cell;
  }
  return -1;
}

// How many tiles stay safe once reached, counting no further than `enough`.
int SafeTiles(const DangerMap& danger, const Reach& reach, int enough) {
  int count = 0;
  for (int i = 0; i < reach.count && count < enough; ++i) {
    const int cell = reach.order[i];
    if (danger.SafeFrom(cell / kGridSize, cell % kGridSize, reach.arrive[cell] + 1)) ++count;
  }
  return count;
}

}  // namespace

std::optional<Level> ParseLevel(std::string_view name) {
  if (name == "easy") return Level::Easy;
  if (name == "normal") return Level::Normal;
  if (name == "hard") return Level::Hard;
  return std::nullopt;
}

const char* LevelName(Level level) {
  switch (level) {
    case Level::Easy: return "easy";
    case Level::Normal: return "normal";
    case Level::Hard: return "hard";
  }
  return "?";
}

BotOptions OptionsFor(Level level) {
  BotOptions o;
  switch (level) {
    case Level::Hard:
      o.reactionDelay = 0;
      o.searchTicks = 400;
      o.huntsTraps = true;
      o.watchesThreats = true;
      o.roomAfterDrop = 3;
      o.bonusWeight = 6;
      break;
    case Level::Normal:
      o.reactionDelay = 6;
      o.searchTicks = 120;
      o.watchesThreats = true;
      o.carelessDropPerMille = 10;
      o.blunderPerMille = 1;
      o.bonusWeight = 4;
      break;
    case Level::Easy:
      o.reactionDelay = 20;
      o.searchTicks = 48;
      o.carelessDropPerMille = 80;
      o.blunderPerMille = 3;
      o.bonusWeight = 2;
      break;
  }
  return o;
}

Bot::Bot(int who, const BotOptions& options, uint64_t seed, PressFn press)
    : who_(who), options_(options), random_(seed), press_(std::move(press)) {}

void Bot::NewRound() {
  ticks_ = 0;
  oppX_ = oppY_ = -1;
  oppMovedAt_ = 0;
  digFrom_ = -1;
  blunderLeft_ = 0;
  target_ = -1;
  bannedCell_ = -1;
  bannedUntil_ = 0;
}

void Bot::Hold(int8_t dir, bool bomb) {
  std::array<bool, kControlCount> want{};
  if (dir >= 0) want[static_cast<int>(kDirControl[dir])] = true;
  want[static_cast<int>(Control::Bomb)] = bomb;
  // Releases first: a release hands the precedence to the other axis, the press then takes it.
  for (int i = 0; i < kControlCount; ++i) {
    if (held_[i] && !want[i]) {
      held_[i] = false;
      press_(static_cast<Control>(i), false);
    }
  }
  for (int i = 0; i < kControlCount; ++i) {
    if (!held_[i] && want[i]) {
      held_[i] = true;
      press_(static_cast<Control>(i), true);
    }
  }
}

// A way out: of the safe tiles about as near as the nearest, the one farthest from the opponent,
// who could otherwise close the way with a bomb of its own.
int Bot::BestSafe(const DangerMap& danger, const Reach& reach) const {
  if (!wary_) return FirstSafe(danger, reach);
  constexpr int kSlack = 8;
  constexpr int kFarEnough = 10;
  int best = -1, bestFar = -1, nearest = -1;
  for (int i = 0; i < reach.count; ++i) {
    const int cell = reach.order[i];
    if (nearest >= 0 && reach.arrive[cell] > nearest + kSlack) break;
    if (!danger.SafeFrom(cell / kGridSize, cell % kGridSize, reach.arrive[cell] + 1)) continue;
    if (nearest < 0) nearest = reach.arrive[cell];
    const int far = std::min<int>(dig_[cell], kFarEnough);
    if (far > bestFar) {
      bestFar = far;
      best = cell;
    }
  }
  return best;
}

int8_t Bot::EscapeMove(const DangerMap& danger, const Reach& reach) const {
  const int safe = BestSafe(danger, reach);
  if (safe >= 0) return reach.first[safe];
  // No way out: hold on to the tile that burns last, in case the other player's bombs change things.
  int best = -1, bestFire = -1;
  for (int i = 0; i < reach.count; ++i) {
    const int cell = reach.order[i];
    const int fire = danger.Fire(cell / kGridSize, cell % kGridSize).FirstFrom(reach.arrive[cell] + 1);
    if (fire > bestFire) {
      bestFire = fire;
      best = cell;
    }
  }
  return best >= 0 ? reach.first[best] : static_cast<int8_t>(kWait);
}

// What a bomb on this tile would do for us: bricks opened (more for those on the way to the
// opponent), the opponent caught in a line, bonuses lost.
int Bot::BombValue(const BattleView& b, int row, int col) const {
  const Player& opp = b.players[1 - who_];
  const int oppCell = CellOf(opp.y / kTileSize, opp.x / kTileSize);
  const int here = CellOf(row, col);
  int value = oppCell == here ? 30 : 0;
  const int power = b.players[who_].power;
  for (int dir = 0; dir < 4; ++dir) {
    for (int i = 1; i <= power; ++i) {
      const int r = row + kDirRow[dir] * i;
      const int c = col + kDirCol[dir] * i;
      const int32_t code = b.arena[r][c];
      if (code == CellBlock || code == CellBomb) break;
      if (code == CellBrick) {
        if (danger_.BrickBurnsAt(r, c) == kNever) value += dig_[CellOf(r, c)] < dig_[here] ? 20 : 10;
        break;
      }
      if (code == CellFire && b.flames[r][c].piece == FlameBrick) break;
      if (code == CellBonusBomb || code == CellBonusFire) value -= 15;
      if (CellOf(r, c) == oppCell) value += 30;
    }
  }
  return value;
}

// Nobody moves the instant a bomb appears: a drop counts as a trap when the opponent, starting
// to move only after a person's reaction time, finds no way out.
bool Bot::OpponentTrapped(const BattleView& b, const DangerMap& withBomb) {
  constexpr int kReactionTicks = 8;  // about a quarter of a second
  Search(b, withBomb, 1 - who_, 400, trialReach_, kReactionTicks);
  return FirstSafe(withBomb, trialReach_) < 0;
}

std::optional<PlannedBomb> Bot::Threat(const BattleView& b) const {
  const Player& opp = b.players[1 - who_];
  constexpr int kStillTicks = 100;
  if (!options_.watchesThreats || !opp.alive || opp.placed >= opp.capacity) return std::nullopt;
  if (ticks_ - oppMovedAt_ > kStillTicks) return std::nullopt;
  // Too far off for one bomb of its own to cut us off from every way out.
  if (!Near(b.players[who_], opp, opp.power + 5)) return std::nullopt;
  const int row = opp.y / kTileSize;
  const int col = opp.x / kTileSize;
  if (b.bombs[row][col].timer != -1) return std::nullopt;
  return PlannedBomb{row, col, opp.power};
}

bool Bot::TryDrop(const BattleView& b) {
  const Player& me = b.players[who_];
  PlannedBomb planned[2] = {{me.y / kTileSize, me.x / kTileSize, me.power}, {}};
  int count = 1;
  int room = 1;
  if (const auto threat = Threat(b)) {
    planned[count++] = *threat;
    room = options_.roomAfterDrop;
  }
  trial_.Build(b, who_, options_.reactionDelay, std::span(planned, count));
  Search(b, trial_, who_, options_.searchTicks, trialReach_);
  const int safe = BestSafe(trial_, trialReach_);
  if (safe >= 0 && SafeTiles(trial_, trialReach_, room) >= room) {
    Hold(trialReach_.first[safe], true);
    return true;
  }
  if (random_.PerMille(options_.carelessDropPerMille)) {
    Hold(kWait, true);
    return true;
  }
  return false;
}

void Bot::Decide(const BattleView& b) {
  const Player& me = b.players[who_];
  const Player& opp = b.players[1 - who_];
  if (!me.alive) {
    Hold(kWait, false);
    return;
  }
  ++ticks_;
  if (opp.x != oppX_ || opp.y != oppY_) {
    oppX_ = opp.x;
    oppY_ = opp.y;
    oppMovedAt_ = ticks_;
  }

  if (blunderLeft_ > 0) {
    --blunderLeft_;
    Hold(static_cast<int8_t>(blunderDir_), false);
    return;
  }
  if (random_.PerMille(options_.blunderPerMille)) {
    blunderDir_ = random_.Below(4);
    blunderLeft_ = 3 + random_.Below(6);
    Hold(static_cast<int8_t>(blunderDir_), false);
    return;
  }

  const int oppCell = CellOf(opp.y / kTileSize, opp.x / kTileSize);
  if (oppCell != digFrom_ || b.arena != digArena_) {
    DigDistance(b, opp.y / kTileSize, opp.x / kTileSize, dig_);
    digFrom_ = oppCell;
    digArena_ = b.arena;
  }

  danger_.Build(b, who_, options_.reactionDelay);
  Search(b, danger_, who_, options_.searchTicks, reach_);
  const int row = reach_.row;
  const int col = reach_.col;
  const int own = CellOf(row, col);

  // Where the opponent could drop a bomb next: a way out that also stays clear of that one is
  // preferred, and a place it could shut us in with one bomb is left at once.
  bool threatened = false;
  bool threatLeavesWay = false;
  const auto threat = Threat(b);
  wary_ = threat.has_value();
  if (threat) {
    const PlannedBomb planned[1] = {*threat};
    trial_.Build(b, who_, options_.reactionDelay, planned);
    Search(b, trial_, who_, options_.searchTicks, trialReach_);
    threatened = true;
    threatLeavesWay = FirstSafe(trial_, trialReach_) >= 0;
  }

  if (!danger_.SafeFrom(row, col, 1)) {
    target_ = -1;
    if (threatLeavesWay)
      Hold(EscapeMove(trial_, trialReach_), false);
    else
      Hold(EscapeMove(danger_, reach_), false);
    return;
  }
  if (threatened && !threatLeavesWay && Near(me, opp, kFleeTiles)) {
    target_ = -1;
    Hold(EscapeMove(trial_, trialReach_), false);
    return;
  }

  const bool bothAlive = opp.alive;
  const bool canBomb = bothAlive && me.placed < me.capacity && b.bombs[row][col].timer == -1 &&
                       b.arena[row][col] != CellBomb;

  // Hard players look for a drop that leaves the opponent nowhere to go.
  if (canBomb && options_.huntsTraps && Centred(me) && Near(me, opp, me.power + 2)) {
    const PlannedBomb planned[1] = {{row, col, me.power}};
    trial_.Build(b, who_, options_.reactionDelay, planned);
    if (OpponentTrapped(b, trial_)) {
      Search(b, trial_, who_, options_.searchTicks, trialReach_);
      const int safe = BestSafe(trial_, trialReach_);
      if (safe >= 0) {
        Hold(trialReach_.first[safe], true);
        return;
      }
    }
  }

  const bool banned = ticks_ < bannedUntil_;
  Choice best;
  Choice kept;
  for (int i = 0; i < reach_.count; ++i) {
    const int cell = reach_.order[i];
    const int r = cell / kGridSize;
    const int c = cell % kGridSize;
    const int arrive = reach_.arrive[cell];
    if (!danger_.SafeFrom(r, c, arrive + 1)) continue;
    int score = -kWalkCost * arrive / kTicksPerTile;
    if (bothAlive) score -= dig_[cell] < kNever ? dig_[cell] : 60;
    const int32_t code = b.arena[r][c];
    if (code == CellBonusBomb || code == CellBonusFire) score += 2 * kWalkCost * options_.bonusWeight;
    if (canBomb && !(banned && cell == bannedCell_)) score += BombValue(b, r, c);
    if (best.cell < 0 || score > best.score) best = Choice{cell, score};
    if (cell == target_) kept = Choice{cell, score};
  }
  if (best.cell < 0) {
    Hold(kWait, false);
    return;
  }
  // Stick to the last goal unless another is clearly better, so as not to dither between two.
  if (kept.cell >= 0 && kept.score + 4 >= best.score) best = kept;
  target_ = best.cell;

  if (best.cell == own && canBomb && Centred(me) && BombValue(b, row, col) > 0 &&
      !(banned && own == bannedCell_)) {
    if (TryDrop(b)) return;
    bannedCell_ = own;
    bannedUntil_ = ticks_ + 40;
    target_ = -1;
  }
  Hold(reach_.first[best.cell], false);
}

}  // namespace zemblox::bot
