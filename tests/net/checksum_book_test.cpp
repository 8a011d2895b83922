/*
 * Checks the verdict the checksum book returns as each side's checksum of a tick is noted: pending
 * until both sides of a compared tick are known, then agree or differ. Ticks 0, 33, 66 and 561 are
 * compared in these cases; tick 34 is not.
 */
#include "net/checksum_book.h"

#include <gtest/gtest.h>

#include <vector>

namespace zemblox::net {
namespace {

using V = ChecksumBook::Verdict;

TEST(ChecksumBook, DecidesWhenBothSidesOfATickAreKnown) {
  struct Note {
    bool ours;
    uint32_t tick;
    uint64_t value;
    // What that very call to Ours or Theirs must return.
    V verdict;
  };
  struct Case {
    const char* what;
    std::vector<Note> notes;
  } cases[] = {
      {"ours first, agreeing", {{true, 33, 5, V::Pending}, {false, 33, 5, V::Agree}}},
      {"theirs first, differing", {{false, 66, 5, V::Pending}, {true, 66, 6, V::Differ}}},
      {"ticks between the checked ones are not compared",
       {{true, 34, 1, V::Pending}, {false, 34, 2, V::Pending}}},
      {"several seconds interleaved",
       {{true, 0, 1, V::Pending},
        {true, 33, 2, V::Pending},
        {false, 0, 1, V::Agree},
        {false, 33, 3, V::Differ}}},
      {"a tick 16 seconds later takes the old place afresh",
       {{true, 33, 1, V::Pending}, {false, 33 + 16 * 33, 9, V::Pending}, {true, 33 + 16 * 33, 9, V::Agree}}},
  };
  // A fresh book per case, so no case sees another's notes.
  for (const Case& c : cases) {
    ChecksumBook book;
    for (std::size_t i = 0; i < c.notes.size(); ++i) {
      const Note& n = c.notes[i];
      EXPECT_EQ(n.ours ? book.Ours(n.tick, n.value) : book.Theirs(n.tick, n.value), n.verdict)
          << c.what << ", note " << i;
    }
  }
}

}  // namespace
}  // namespace zemblox::net
