// Bombs, blasts and bonuses: placing, the cross of flames, chains and their second blast,
// crossing flames, bricks and the bonuses they hide.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/battle/battle_fixture.h"

namespace zemblox::test {
namespace {

constexpr int Centre(int tile) { return 16 * tile + 8; }

class BlastTest : public testing::Test {
 protected:
  void SetUp() override { OpenRound(b); }

  int FlameTimer(int r, int c) const { return b.flames[r][c].timer; }

  Sounds sounds;
  ScriptedRandom random;
  Battle b = MakeBattle(sounds, &random);
};

TEST_F(BlastTest, ArmsStopAtTheBorderAndPillarsWithoutEndPieces) {
  b.players[0].x = Centre(9);  // out of the way
  PutBomb(b, 2, 1, 0, 3, 1);
  b.bum(2, 1);
  EXPECT_EQ(Picture(b, 0, 0, 6, 3),
            "####\n"
            "#|..\n"   // up arm: one tile, cut by the border, so no end piece
            "#C#.\n"   // left arm: border at once; right arm: pillar at once
            "#|..\n"
            "#|#.\n"
            "#v..\n"   // down arm reaches its full length
            "#.#.\n");
  EXPECT_EQ(b.players[0].placed, 0);
  EXPECT_EQ(sounds.played, std::vector<int32_t>{1});
  EXPECT_EQ(FlameTimer(2, 1), 14);
  EXPECT_EQ(FlameTimer(5, 1), 14);
  EXPECT_EQ(b.bombs[2][1].timer, 0);  // the scan, not the blast, frees the slot
}

TEST_F(BlastTest, BrickStopsTheArmAndKeepsBurningUnrenewed) {
  Paint(b, 3, 3, {".x..."});
  random.values = {0, 1};  // the brick hides a longer flame
  PutBomb(b, 3, 3, 0, 5, 1);
  b.bum(3, 3);
  EXPECT_EQ(RowText(b, 3, 1, 7), "--C%...");
  EXPECT_EQ(b.flames[3][4], (FlameSlot{14, FlameBrick, 2}));
  EXPECT_EQ(random.asked, (std::vector<int32_t>{5, 2}));

  // A later blast from the other side runs into the burning brick and leaves it as it is.
  b.flames[3][4].timer = 9;
  PutBomb(b, 3, 6, 0, 3, 2);
  b.bum(3, 6);
  EXPECT_EQ(RowText(b, 3, 4, 9), "%-C-->");
  EXPECT_EQ(b.flames[3][4], (FlameSlot{9, FlameBrick, 2}));
  EXPECT_EQ(random.asked.size(), 2u);
}

TEST_F(BlastTest, BonusInTheWayIsBurntAwayAndDoesNotStopTheArm) {
  // Bonuses as burnt bricks leave them: the flame slots still say what they hid.
  Paint(b, 3, 4, {"fb"});
  b.flames[3][4].bonus = 2;
  b.flames[3][5].bonus = 1;
  PutBomb(b, 3, 3, 0, 2, 1);
  b.Tick();
  EXPECT_EQ(RowText(b, 3, 3, 6), "C->.");
  for (int i = 0; i < 14; ++i) b.Tick();
  EXPECT_EQ(RowText(b, 3, 1, 6), "......");
}

// A lit flame burns in the tick it is lit and 13 more; the 15th tick's scan turns the tile
// into its hidden bonus or floor.
TEST_F(BlastTest, FlamesLiveFourteenTicksThenLeaveTheirBonus) {
  Paint(b, 3, 1, {"...x"});
  random.values = {0, 0};  // the brick hides an extra bomb
  PutBomb(b, 3, 3, 0, 1, 1);
  for (int tick = 1; tick <= 14; ++tick) {
    b.Tick();
    ASSERT_EQ(RowText(b, 3, 1, 5), ".<C%.") << "tick " << tick;
    ASSERT_EQ(FlameTimer(3, 3), 14 - tick);
  }
  b.Tick();
  EXPECT_EQ(RowText(b, 3, 1, 5), "...b.");
  EXPECT_EQ(FlameTimer(3, 3), -1);
}

// The hidden bonuses are drawn in the order the arms burn their bricks: down, up, right, left.
TEST_F(BlastTest, ArmsBurnInOrderDownUpRightLeft) {
  Paint(b, 4, 4, {"#x#",
                  "x.x",
                  "#x#"});
  random.values = {0, 0,   // down: extra bomb
                   0, 1,   // up: longer flame
                   3,      // right: nothing
                   0, 0};  // left: extra bomb
  PutBomb(b, 5, 5, 0, 2, 1);
  b.bum(5, 5);
  EXPECT_EQ(b.flames[6][5].bonus, 1);
  EXPECT_EQ(b.flames[4][5].bonus, 2);
  EXPECT_EQ(b.flames[5][6].bonus, 0);
  EXPECT_EQ(b.flames[5][4].bonus, 1);
  EXPECT_TRUE(random.values.empty());
}

// Bomb A goes off; its down arm sets off B, whose whole blast runs before A's other arms.
// The scan then reaches B's slot later in the same tick and B goes off once more.
TEST(Chain, LaterSlotExplodesAgainInTheSameTick) {
  Sounds sounds;
  std::vector<std::string> atSound;
  Battle* self = nullptr;
  Battle b([](int32_t) { return 0; },
           [&](int32_t n) {
             sounds.played.push_back(n);
             atSound.push_back(ColumnText(*self, 5, 2, 11));
           });
  self = &b;
  OpenRound(b);
  PutBomb(b, 5, 5, 0, 2, 1);   // A
  PutBomb(b, 7, 5, 50, 3, 2);  // B

  b.Tick();

  EXPECT_EQ(sounds.played, (std::vector<int32_t>{1, 1, 1}));
  EXPECT_EQ(atSound, (std::vector<std::string>{
                         "...o.o....",   // A starts
                         "...C|o....",   // A's down arm has just reached B
                         ".^|C|C||v.",   // the scan comes back to B
                     }));
  // B's second up arm passes A's centre and stops on row 4, which keeps its middle piece.
  EXPECT_EQ(ColumnText(b, 5, 2, 11), ".^|C|C||v.");
  EXPECT_EQ(RowText(b, 5, 2, 8), ".<-C->.");
  EXPECT_EQ(RowText(b, 7, 1, 9), ".<--C-->.");
  for (int r = 3; r <= 10; ++r) EXPECT_EQ(b.flames[r][5].timer, 13) << r;
  EXPECT_EQ(b.bombs[5][5].timer, -1);
  EXPECT_EQ(b.bombs[7][5].timer, -1);
  EXPECT_EQ(b.players[0].placed, 0);
  EXPECT_EQ(b.players[1].placed, 0);
}

// When the chained bomb's slot comes earlier in the scan (column by column, top to bottom),
// its second blast waits for the next tick, relighting only its own flames.
TEST(Chain, EarlierSlotExplodesAgainInTheNextTick) {
  struct Case {
    const char* what;
    int bRow, bCol;
  };
  for (const Case& k : {Case{"same column, higher row", 3, 5}, Case{"earlier column", 5, 3}}) {
    SCOPED_TRACE(k.what);
    Sounds sounds;
    Battle b = MakeBattle(sounds);
    OpenRound(b);
    PutBomb(b, 5, 5, 0, 2, 1);               // A
    PutBomb(b, k.bRow, k.bCol, 60, 3, 2);   // B

    b.Tick();
    EXPECT_EQ(sounds.played, (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(b.bombs[k.bRow][k.bCol].timer, 0);
    EXPECT_EQ(b.bombs[5][5].timer, -1);
    EXPECT_EQ(b.players[1].placed, 0);

    b.Tick();
    EXPECT_EQ(sounds.played, (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(b.bombs[k.bRow][k.bCol].timer, -1);
    EXPECT_EQ(b.players[1].placed, 0);
    EXPECT_EQ(b.flames[k.bRow][k.bCol].timer, 13);
    EXPECT_EQ(b.flames[5][5].timer, 12);  // A's centre is passed over, not renewed
  }
}

TEST(Chain, SecondBlastRelightsAlongItsArmsButNotPastEqualPieces) {
  Sounds sounds;
  Battle b = MakeBattle(sounds);
  OpenRound(b);
  PutBomb(b, 5, 5, 0, 2, 1);   // A
  PutBomb(b, 3, 5, 60, 3, 2);  // B, reached by A's up arm

  b.Tick();
  EXPECT_EQ(ColumnText(b, 5, 0, 8), "#||C|C|v.");
  EXPECT_EQ(RowText(b, 3, 1, 9), ".<--C-->.");
  EXPECT_EQ(RowText(b, 5, 2, 8), ".<-C->.");

  b.Tick();
  // Relit by B's second blast: its centre, its up arm, its row and row 4 (below it).
  // Row 6 carries A's middle piece at B's full reach, so B stops there and leaves it.
  EXPECT_EQ(ColumnText(b, 5, 0, 8), "#||C|C|v.");
  const int expected[9] = {-1, 13, 13, 13, 13, 12, 12, 12, -1};
  for (int r = 0; r <= 8; ++r) EXPECT_EQ(b.flames[r][5].timer, expected[r]) << "row " << r;
  for (int c = 2; c <= 8; ++c) EXPECT_EQ(b.flames[3][c].timer, 13) << "row 3 col " << c;
  for (int c = 3; c <= 7; ++c) EXPECT_EQ(b.flames[5][c].timer, 12) << "row 5 col " << c;
}

// A chained bomb's arm runs on over the centre of the bomb that set it off and burns the brick
// beyond, out of that bomb's own reach.
TEST(Chain, ArmsPassOverABurningCentre) {
  Sounds sounds;
  Battle b = MakeBattle(sounds);
  OpenRound(b);
  Paint(b, 5, 2, {"x"});
  PutBomb(b, 5, 5, 0, 2, 1);   // A
  PutBomb(b, 5, 7, 60, 5, 2);  // B, reached by A's right arm
  b.Tick();
  EXPECT_EQ(RowText(b, 5, 0, 13), "#.%--C-C---->.");
}

// The scan goes column by column, top to bottom within a column: a chained bomb in a later
// column goes off again in the same tick even when its row is higher up.
TEST(Chain, ScanOrderIsColumnByColumn) {
  Sounds sounds;
  Battle b = MakeBattle(sounds);
  OpenRound(b);
  PutBomb(b, 5, 5, 0, 2, 1);   // A
  PutBomb(b, 5, 7, 60, 2, 2);  // B, reached by A's right arm
  PutBomb(b, 3, 7, 60, 2, 2);  // C, reached by B's up arm
  b.Tick();
  EXPECT_EQ(sounds.played.size(), 5u);  // A, B, C, then C and B again
  EXPECT_EQ(b.bombs[3][7].timer, -1);
  EXPECT_EQ(b.bombs[5][7].timer, -1);
  EXPECT_EQ(b.players[1].placed, 0);
  b.Tick();
  EXPECT_EQ(sounds.played.size(), 5u);
}

// Two blasts in one line, the second while the first still burns: one continuous flame.
TEST(Chain, OverlappingArmsInOneLineReadAsOneFlame) {
  for (bool leftFirst : {true, false}) {
    SCOPED_TRACE(leftFirst ? "left bomb first" : "right bomb first");
    Sounds sounds;
    Battle b = MakeBattle(sounds);
    OpenRound(b);
    PutBomb(b, 5, 3, leftFirst ? 0 : 3, 3, 1);
    PutBomb(b, 5, 7, leftFirst ? 3 : 0, 2, 2);
    for (int i = 0; i < 4; ++i) b.Tick();
    EXPECT_EQ(sounds.played, (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(RowText(b, 5, 0, 10), "#--C---C->.");
  }
}

TEST(Chain, LongChainReturnsEveryBombOnceAndEndsInTheBorder) {
  Sounds sounds;
  Battle b = MakeBattle(sounds);
  OpenRound(b);
  // A row of bombs two apart along row 9, each power 2, the first set off by the scan.
  for (int c = 1; c <= 17; c += 2) PutBomb(b, 9, c, c == 1 ? 0 : 80, 2, c % 4 == 1 ? 1 : 2);
  ASSERT_EQ(b.players[0].placed + b.players[1].placed, 9);
  b.Tick();
  EXPECT_EQ(b.players[0].placed, 0);
  EXPECT_EQ(b.players[1].placed, 0);
  EXPECT_EQ(RowText(b, 9, 0, 18), "#C-C-C-C-C-C-C-C-C#");
  // Each chained bomb lies in a later column, so every one also goes off again in this tick.
  EXPECT_EQ(sounds.played.size(), 1u + 2u * 8u);
  for (int c = 1; c <= 17; c += 2) EXPECT_EQ(b.bombs[9][c].timer, -1) << c;
}

TEST(CrBonus, DrawsDecideTheHiddenBonus) {
  struct Case {
    std::vector<int32_t> draws;
    int32_t bonus;
    std::vector<int32_t> asked;
  };
  const Case cases[] = {
      {{1}, 0, {5}}, {{4}, 0, {5}}, {{0, 0}, 1, {5, 2}}, {{0, 1}, 2, {5, 2}},
  };
  for (const Case& k : cases) {
    Sounds sounds;
    ScriptedRandom random;
    random.values.assign(k.draws.begin(), k.draws.end());
    Battle b = MakeBattle(sounds, &random);
    OpenRound(b);
    b.flames[3][3].bonus = 7;  // whatever an earlier flame left
    b.crBonus(3, 3);
    EXPECT_EQ(b.flames[3][3].bonus, k.bonus) << "first draw " << k.draws[0];
    EXPECT_EQ(random.asked, k.asked);
  }
}

struct PutCase {
  const char* what;
  int x, y;           // player 1
  bool otherAlive, selfAlive;
  int placed, capacity;
  int32_t slotTimer;  // of the tile under player 1
  bool put;
  int row, col;
};

TEST(BombPut, PlacesOnTheReferenceTileWithinTheRules) {
  const PutCase cases[] = {
      {"centred", Centre(3), Centre(3), true, true, 0, 1, -1, true, 3, 3},
      {"body overlapping the tile to the right", Centre(3) + 6, Centre(3), true, true, 0, 1, -1, true, 3, 3},
      {"on the line between two rows, the lower one", Centre(3), Centre(3) + 8, true, true, 0, 1, -1, true, 4, 3},
      {"capacity used up", Centre(3), Centre(3), true, true, 1, 1, -1, false, 3, 3},
      {"second of two", Centre(3), Centre(3), true, true, 1, 2, -1, true, 3, 3},
      {"slot still waiting for a second blast", Centre(3), Centre(3), true, true, 0, 1, 0, false, 3, 3},
      {"other player dead", Centre(3), Centre(3), false, true, 0, 1, -1, false, 3, 3},
      {"placing player dead", Centre(3), Centre(3), true, false, 0, 1, -1, false, 3, 3},
  };
  for (const PutCase& k : cases) {
    SCOPED_TRACE(k.what);
    Sounds sounds;
    Battle b = MakeBattle(sounds);
    OpenRound(b);
    Player& p = b.players[0];
    p.x = k.x;
    p.y = k.y;
    p.power = 4;
    p.placed = k.placed;
    p.capacity = k.capacity;
    p.alive = k.selfAlive;
    b.players[1].alive = k.otherAlive;
    b.bombs[k.row][k.col].timer = k.slotTimer;
    const BattleState before = b;

    b.bombPut1();

    if (k.put) {
      EXPECT_EQ(b.arena[k.row][k.col], CellBomb);
      EXPECT_EQ(b.bombs[k.row][k.col], (BombSlot{85, 4, 1}));
      EXPECT_EQ(p.placed, k.placed + 1);
    } else {
      EXPECT_TRUE(b.state() == before);
    }
  }
}

TEST(BombPut, PlayerTwoOwnsItsBombs) {
  Sounds sounds;
  Battle b = MakeBattle(sounds);
  OpenRound(b);
  b.players[1].power = 3;
  b.bombPut2();
  EXPECT_EQ(b.arena[17][17], CellBomb);
  EXPECT_EQ(b.bombs[17][17], (BombSlot{85, 3, 2}));
  EXPECT_EQ(b.players[1].placed, 1);
  EXPECT_EQ(b.players[0].placed, 0);
  b.bum(17, 17);
  EXPECT_EQ(b.players[1].placed, 0);
  EXPECT_EQ(b.players[0].placed, 0);
}

}  // namespace
}  // namespace zemblox::test
