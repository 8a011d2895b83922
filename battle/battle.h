// The battle model and its rules: no Qt, no I/O, no timing of its own.
// The shell owns one Battle, drives it from its timers and keys, and draws what it holds.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace zemblox {

enum : int32_t {
  CellEmpty = 0,
  CellBlock = 1,
  CellBrick = 2,
  CellBomb = 3,
  CellFire = 4,
  CellBonusBomb = 91,
  CellBonusFire = 92
};

enum : int32_t {
  FlameCentre = 0,
  FlameHoriz,
  FlameEndRight,
  FlameEndLeft,
  FlameVert,
  FlameEndUp,
  FlameEndDown,
  FlameBrick
};

struct BombSlot {
  int32_t timer, power, owner;  // timer -1: no bomb; 0: goes off when the scan visits it
  friend bool operator==(const BombSlot&, const BombSlot&) = default;
};

struct FlameSlot {
  int32_t timer, piece, bonus;  // timer -1: no flame; bonus: 0 floor, 1 extra bomb, 2 longer flame
  friend bool operator==(const FlameSlot&, const FlameSlot&) = default;
};

struct Player {
  int32_t x, y;  // centre of the 16 x 16 body square, arena pixels
  bool holdUp, holdDown, holdLeft, holdRight, holdBomb, verticalFirst;
  int32_t power, capacity, placed;
  bool alive;
  int32_t wins, frame, facing;
  bool stepPhase;
  int32_t dying;  // death animation countdown, -1 when none runs
  friend bool operator==(const Player&, const Player&) = default;
};

// Facings: the row of a bomber's sprite sheet, set by the last direction it tried to move.
enum : int32_t { FacingDown = 0, FacingUp = 1, FacingLeft = 2, FacingRight = 3 };

// What a burning brick leaves behind when its flame dies out (FlameSlot::bonus).
enum : int32_t { BonusNone = 0, BonusExtraBomb = 1, BonusLongerFlame = 2 };

// The sound effects the rules ask for through Plaing.
enum : int32_t { SoundBlast = 1, SoundBonus = 2, SoundDeath = 3 };

// The rows of the round banner: who won the round that has just ended.
enum : int32_t { BandPlayer1Won = 0, BandPlayer2Won = 1, BandDraw = 2 };

// The logical controls of one player: every way of steering (keys, pads, the computer, a replay,
// a network peer) presses and releases these.
enum class Control : int32_t { Up = 0, Down, Left, Right, Bomb };
constexpr int kControlCount = 5;

struct KeyBinding {
  uint16_t up, down, left, right, bomb;
  friend bool operator==(const KeyBinding&, const KeyBinding&) = default;
};
using KeyBindings = std::array<KeyBinding, 2>;

// The grids are 21 x 21: the playfield is 0..fieldMax (18); rows and columns 19 and 20 are a
// margin that the tick's scans pass over but nothing draws, enters or blasts into.
constexpr int kGridSize = 21;
constexpr int kTileSize = 16;
constexpr int32_t kBombFuse = 85;
constexpr int32_t kFlameLife = 14;
constexpr int32_t kDeathFrames = 12;

template <typename T>
using Grid = std::array<std::array<T, kGridSize>, kGridSize>;

// Everything a battle is, as one plain value: copied in one assignment (a saved tick is a copy),
// compared in one ==, and nothing in it points anywhere.
struct BattleState {
  int32_t fieldMax = 0;
  Grid<int32_t> arena{};
  Grid<BombSlot> bombs{};
  Grid<FlameSlot> flames{};
  std::array<Player, 2> players{};
  KeyBindings keys{};
  bool battleJustStarted = false;
  int32_t animTick = 0, clockMinutes = 0, clockSeconds = 0;

  friend bool operator==(const BattleState&, const BattleState&) = default;
};

// The rules working on a BattleState. Randomness and sound come from outside, through the two
// callbacks, so the same state and the same drawn numbers always give the same battle.
class Battle : public BattleState {
 public:
  using RandomFn = std::function<int32_t(int32_t)>;  // Random(n), uniform in 0..n-1
  using SoundFn = std::function<void(int32_t)>;      // Plaing(n)

  Battle(RandomFn random, SoundFn plaing);  // every model value starts at zero

  // Puts a saved state back (the callbacks stay).
  Battle& operator=(const BattleState& state) {
    static_cast<BattleState&>(*this) = state;
    return *this;
  }
  const BattleState& state() const { return *this; }

  // The one place where a press or release becomes hold flags. A press on one axis gives that
  // axis precedence; a release hands it to the other. A dead player's presses are ignored, but
  // releases always count, so no flag is ever left stuck.
  void PressControl(int who, Control c);
  void ReleaseControl(int who, Control c);

  void StartBattle();  // the model part of the round set-up: no timers, no drawing
  bool IsOpenCell(int32_t row, int32_t col) const;

  bool goUp1();
  bool goDown1();
  bool goLeft1();
  bool goRight1();
  bool goUp2();
  bool goDown2();
  bool goLeft2();
  bool goRight2();

  void bombPut1();
  void bombPut2();
  void bum(int32_t row, int32_t col);
  void crBonus(int32_t row, int32_t col);

  // One battle tick, every model step, including the walk-frame 4->0 reset and the dying
  // countdown that happen while the frame is drawn.
  void Tick();
  bool ClockTick();        // one round-clock event; true when the round is over
  int32_t RoundOutcome();  // counts the win; returns the banner band: 0, 1 or 2

 private:
  enum class Heading { Down, Up, Left, Right };

  int32_t Random(int32_t n) const { return random_(n); }
  void Plaing(int32_t n) const;

  bool Go(Player& p, Heading heading);
  void MovePlayer(int who);
  void BombPut(int who);
  void BlastArm(int32_t row, int32_t col, int32_t power, int32_t dRow, int32_t dCol);
  void CheckPlayerCell(int who);

  RandomFn random_;
  SoundFn plaing_;
};

}  // namespace zemblox
