#include "bot/danger.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace zemblox::bot {

namespace {

uint64_t WordRange(int word, int from, int to) {
  const int lo = std::max(from, word * 64);
  const int hi = std::min(to, word * 64 + 63);
  if (lo > hi) return 0;
  const int a = lo - word * 64;
  const int n = hi - lo + 1;
  const uint64_t ones = n == 64 ? ~0ull : ((1ull << n) - 1);
  return ones << a;
}

// A binary heap of (key, cell), smallest key first, ties to the smaller cell.
class MinQueue {
 public:
  void clear() { items_.clear(); }
  bool empty() const { return items_.empty(); }
  void push(int key, int cell) {
    items_.emplace_back(key, cell);
    std::push_heap(items_.begin(), items_.end(), std::greater<>());
  }
  std::pair<int, int> pop() {
    std::pop_heap(items_.begin(), items_.end(), std::greater<>());
    const auto top = items_.back();
    items_.pop_back();
    return top;
  }

 private:
  std::vector<std::pair<int, int>> items_;
};

// A flame lit during tick e burns at the death checks of ticks e .. e+13.
constexpr int kFlameTicks = kFlameLife - 1;

}  // namespace

void TickSet::AddRange(int from, int to) {
  from = std::max(from, 1);
  to = std::min(to, kHorizon - 1);
  if (from > to) return;
  w_[0] |= WordRange(0, from, to);
  w_[1] |= WordRange(1, from, to);
}

bool TickSet::AnyIn(int from, int to) const {
  from = std::max(from, 1);
  to = std::min(to, kHorizon - 1);
  if (from > to) return false;
  return ((w_[0] & WordRange(0, from, to)) | (w_[1] & WordRange(1, from, to))) != 0;
}

int TickSet::FirstFrom(int from) const {
  from = std::max(from, 0);
  if (from >= kHorizon) return kNever;
  for (int word = from / 64; word < 2; ++word) {
    uint64_t bits = w_[word];
    if (word == from / 64) bits &= ~0ull << (from % 64);
    if (bits) return word * 64 + __builtin_ctzll(bits);
  }
  return kNever;
}

int TickSet::Last() const {
  if (w_[1]) return 64 + 63 - __builtin_clzll(w_[1]);
  if (w_[0]) return 63 - __builtin_clzll(w_[0]);
  return -1;
}

void DangerMap::Build(const BattleView& b, int who, int reactionDelay, std::span<const PlannedBomb> planned) {
  struct Pending {
    int row, col, power, at;
    int linger;  // a bomb set off by another may go off a second time one tick later
    bool done;
  };
  std::array<Pending, 64> bombs;
  int count = 0;
  std::array<int8_t, kCells> bombIndex;
  bombIndex.fill(-1);

  fire_.fill(TickSet{});
  openFrom_.fill(kNever);
  brickBurns_.fill(kNever);
  bombAt_.fill(kNever);

  const int last = kGridSize - 3;  // 18: the playfield ends with the border ring
  for (int r = 0; r <= last; ++r) {
    for (int c = 0; c <= last; ++c) {
      const int cell = CellOf(r, c);
      switch (b.arena[r][c]) {
        case CellEmpty:
        case CellBonusBomb:
        case CellBonusFire:
          openFrom_[cell] = 0;
          break;
        case CellFire: {
          const FlameSlot& f = b.flames[r][c];
          if (f.piece == FlameBrick) {
            // Gone in the flame scan of tick timer+1; the next tick's step may enter.
            openFrom_[cell] = static_cast<int16_t>(f.timer + 2);
          } else {
            openFrom_[cell] = 0;
            fire_[cell].AddRange(1, f.timer);
          }
          // A bomb set off by another blast waits on its burning tile for its second blast.
          if (b.bombs[r][c].timer == 0 && count < static_cast<int>(bombs.size())) {
            bombIndex[cell] = static_cast<int8_t>(count);
            bombs[count++] = Pending{r, c, b.bombs[r][c].power, 1, 0, false};
          }
          break;
        }
        case CellBomb: {
          const BombSlot& s = b.bombs[r][c];
          const bool seen = s.owner == who + 1 || kBombFuse - s.timer >= reactionDelay;
          if (s.timer >= 0 && seen && count < static_cast<int>(bombs.size())) {
            bombIndex[cell] = static_cast<int8_t>(count);
            bombs[count++] = Pending{r, c, s.power, s.timer + 1, 0, false};
          }
          break;
        }
        default:
          break;
      }
    }
  }
  for (const PlannedBomb& p : planned) {
    // Placed at the end of the next tick with a full fuse.
    const int cell = CellOf(p.row, p.col);
    if (bombIndex[cell] >= 0 || count >= static_cast<int>(bombs.size())) continue;
    bombIndex[cell] = static_cast<int8_t>(count);
    bombs[count++] = Pending{p.row, p.col, p.power, 1 + kBombFuse + 1, 0, false};
    openFrom_[cell] = kNever;
  }

  // Blasts in the order they happen, so that each sees what earlier ones burnt away.
  for (;;) {
    int next = -1;
    for (int i = 0; i < count; ++i) {
      if (!bombs[i].done && (next < 0 || bombs[i].at < bombs[next].at)) next = i;
    }
    if (next < 0) break;
    Pending& bomb = bombs[next];
    bomb.done = true;
    const int at = bomb.at;
    const int until = at + kFlameTicks + bomb.linger;
    const int centre = CellOf(bomb.row, bomb.col);
    bombAt_[centre] = static_cast<int16_t>(std::min(at, kNever - 1));
    fire_[centre].AddRange(at, until);
    openFrom_[centre] = static_cast<int16_t>(std::min(at + 1, kNever - 1));

    for (int dir = 0; dir < 4; ++dir) {
      for (int i = 1; i <= bomb.power; ++i) {
        const int r = bomb.row + kDirRow[dir] * i;
        const int c = bomb.col + kDirCol[dir] * i;
        if (r < 0 || c < 0 || r > last || c > last) break;
        const int cell = CellOf(r, c);
        const int32_t code = b.arena[r][c];
        if (code == CellBlock) break;
        if (code == CellBrick) {
          const int burnt = brickBurns_[cell];
          if (burnt == kNever || at <= burnt) {
            brickBurns_[cell] = static_cast<int16_t>(at);
            openFrom_[cell] = static_cast<int16_t>(std::min(at + kFlameLife + 1, kNever - 1));
            break;
          }
          if (at < burnt + kFlameLife + 1) break;  // still a burning brick
        } else if (code == CellFire && b.flames[r][c].piece == FlameBrick) {
          if (at < b.flames[r][c].timer + 2) break;
        } else if (bombIndex[cell] >= 0) {
          Pending& other = bombs[bombIndex[cell]];
          if (!other.done) {
            if (other.at > at) {
              other.at = at;
              other.linger = 1;
            }
            break;
          }
          // Already gone off: the arm runs on over its centre.
        }
        fire_[cell].AddRange(at, until);
      }
    }
  }
}

void Search(const BattleView& b, const DangerMap& danger, int who, int maxTick, Reach& out, int standStill) {
  constexpr int kMaxWait = 40;
  out.arrive.fill(kNever);
  out.first.fill(kWait);
  out.count = 0;

  const Player& me = b.players[who];
  const int row = me.y / kTileSize;
  const int col = me.x / kTileSize;
  out.row = row;
  out.col = col;
  const int dx = me.x % kTileSize - 8;
  const int dy = me.y % kTileSize - 8;

  // Reused from call to call: a decision should not have to ask for memory.
  thread_local MinQueue queue;
  queue.clear();
  const auto offer = [&](int cell, int t, int8_t first) {
    if (t < out.arrive[cell]) {
      out.arrive[cell] = static_cast<int16_t>(t);
      out.first[cell] = first;
      queue.push(t, cell);
    }
  };

  const int own = CellOf(row, col);
  const bool centred = dx == 0 && dy == 0;
  if (standStill > 0 && danger.BurnsDuring(row, col, 1, standStill)) return;
  const int s0 = standStill;
  if (centred) {
    offer(own, s0, kWait);
  } else {
    // Off centre along one axis: finish the step back to the own centre, or go on to the tile
    // the body leans into. Only the reference point's tile counts for fire.
    const bool horizontal = dx != 0;
    const int d = horizontal ? dx : dy;
    const int8_t back = horizontal ? (d > 0 ? kLeft : kRight) : (d > 0 ? kUp : kDown);
    const int8_t on = horizontal ? (d > 0 ? kRight : kLeft) : (d > 0 ? kDown : kUp);
    const int backSteps = (d > 0 ? d : -d) / 2;
    if (!danger.BurnsDuring(row, col, s0 + 1, s0 + backSteps)) offer(own, s0 + backSteps, back);

    const int nr = row + kDirRow[on];
    const int nc = col + kDirCol[on];
    if (danger.OpenFrom(nr, nc) <= s0 + 1) {
      const int s = (on == kRight || on == kDown) ? 1 : -1;
      int m = horizontal ? me.x : me.y;
      const int steps = (kTileSize - (d > 0 ? d : -d)) / 2;
      bool ok = true;
      for (int k = 1; k <= steps && ok; ++k) {
        m += 2 * s;
        const int tile = m / kTileSize;
        const int tr = horizontal ? row : tile;
        const int tc = horizontal ? tile : col;
        ok = !danger.BurnsDuring(tr, tc, s0 + k, s0 + k);
      }
      if (ok) offer(CellOf(nr, nc), s0 + steps, on);
    }
  }

  while (!queue.empty()) {
    const auto [t, cell] = queue.pop();
    if (t != out.arrive[cell]) continue;
    out.order[out.count++] = static_cast<int16_t>(cell);
    if (t >= maxTick) continue;
    const int r = cell / kGridSize;
    const int c = cell % kGridSize;
    const TickSet& here = danger.Fire(r, c);
    for (int dir = 0; dir < 4; ++dir) {
      const int nr = r + kDirRow[dir];
      const int nc = c + kDirCol[dir];
      const int next = CellOf(nr, nc);
      const int open = danger.OpenFrom(nr, nc);
      if (open >= kNever) continue;
      // Going down or right the reference point crosses into the next tile on the 4th step,
      // going up or left on the 5th (tiles are counted from their top-left pixel).
      const int enter = (dir == kDown || dir == kRight) ? 4 : 5;
      const int lastDepart = std::min(here.FirstFrom(t + 1) - enter, t + kMaxWait);
      const TickSet& there = danger.Fire(nr, nc);
      for (int depart = std::max(t, open - 1); depart <= lastDepart; ++depart) {
        if (there.AnyIn(depart + enter, depart + 8)) continue;
        const int8_t first = (centred && cell == own) ? (depart == s0 ? static_cast<int8_t>(dir) : static_cast<int8_t>(kWait))
                                                      : out.first[cell];
        offer(next, depart + 8, first);
        break;
      }
    }
  }
}

void DigDistance(const BattleView& b, int row, int col, std::array<int16_t, kCells>& out) {
  out.fill(kNever);
  thread_local MinQueue queue;
  queue.clear();
  out[CellOf(row, col)] = 0;
  queue.push(0, CellOf(row, col));
  while (!queue.empty()) {
    const auto [d, cell] = queue.pop();
    if (d != out[cell]) continue;
    const int r = cell / kGridSize;
    const int c = cell % kGridSize;
    for (int dir = 0; dir < 4; ++dir) {
      const int nr = r + kDirRow[dir];
      const int nc = c + kDirCol[dir];
      if (nr < 0 || nc < 0 || nr > kGridSize - 3 || nc > kGridSize - 3) continue;
      int step = 1;
      switch (b.arena[nr][nc]) {
        case CellBlock: continue;
        case CellBrick: step = 3; break;
        case CellBomb: step = 2; break;
        case CellFire: step = b.flames[nr][nc].piece == FlameBrick ? 2 : 1; break;
        default: break;
      }
      const int nd = d + step;
      if (nd < out[CellOf(nr, nc)]) {
        out[CellOf(nr, nc)] = static_cast<int16_t>(nd);
        queue.push(nd, CellOf(nr, nc));
      }
    }
  }
}

}  // namespace zemblox::bot
