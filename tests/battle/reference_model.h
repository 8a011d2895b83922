// A second, deliberately plain implementation of the battle rules, kept only for the
// differential test: it shares the codes and the record layouts of battle.h (the state itself
// included, so that the two compare and copy as values), nothing else.
// Every rule is written out step by step in the order the game applies it, without the
// sharing of code between directions or arms that the real model is free to use, so that a
// slip in one of them shows up as a difference between the two.
#pragma once

#include <cstdint>
#include <functional>

#include "battle/battle.h"

namespace zemblox::reference {

// How often the rarer paths were taken, so the test can tell whether its random play
// reached them at all. Counting never changes what the rules do.
struct PathCounts {
  int64_t blasts = 0;              // bum on a tile that still holds its bomb
  int64_t chainedBlasts = 0;       // a blast set off by another blast's arm
  int64_t secondBlastsSameTick = 0;
  int64_t secondBlastsNextTick = 0;
  int64_t marginBlasts = 0;        // bum on a cell of rows or columns 19 and 20
  int64_t bricksBurnt = 0;
  int64_t bonusesHidden[3] = {0, 0, 0};  // crBonus results: nothing, extra bomb, longer flame
  int64_t bonusesUncovered = 0;    // a dying flame left a bonus on the playfield
  int64_t bonusesDestroyed = 0;    // an arm ran over an open bonus
  int64_t bombBonusesTaken = 0;
  int64_t fireBonusesTaken = 0;
  int64_t armsStoppedOnOwnAxis = 0;  // end piece withheld over a middle piece
  int64_t armsPassedCentre = 0;
  int64_t armsStoppedByBurningBrick = 0;
  int64_t deaths = 0;
  int64_t doubleDeaths = 0;        // both players died in the same tick
  int64_t clockCuts = 0;
  int64_t deathsWithoutCut = 0;    // a death at 0:06 or less, clock left alone
  int64_t bombsPlaced = 0;
  int64_t bombsPlacedAboveOne = 0;   // placed while another of the same player's bombs ticked
  int64_t cornerSlides = 0;
  int64_t powerAboveTwoBlasts = 0;
};

class Model : public BattleState {
 public:
  using RandomFn = std::function<int32_t(int32_t)>;
  using SoundFn = std::function<void(int32_t)>;

  Model(RandomFn random, SoundFn plaing);  // every value of the model starts at zero

  PathCounts counts;

  // The key handlers' table, written out for each control: a press sets its flag and gives its
  // axis precedence, unless the player is dead; a release clears it and hands precedence over.
  void Press(int who, Control control);
  void Release(int who, Control control);

  void StartBattle();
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

  void Tick();
  bool ClockTick();
  int32_t RoundOutcome();

 private:
  bool goUp(Player& p);
  bool goDown(Player& p);
  bool goLeft(Player& p);
  bool goRight(Player& p);
  static void Animate(Player& p);
  void MoveByKeys(int who);
  void PutBomb(int who);
  void TestPlayerCell(int who);

  RandomFn random_;
  SoundFn plaing_;

  // Bookkeeping for the counts only.
  int64_t tickNumber_ = 0;
  int64_t chainedInTick_[21][21] = {};
};

}  // namespace zemblox::reference
