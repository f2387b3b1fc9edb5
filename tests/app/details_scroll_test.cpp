// The details box's view of the output: back with the wheel, held while output comes, following it
// at the bottom, and held over the lines dropped from the front.
#include <gtest/gtest.h>

#include "app/details_scroll.h"

namespace {

constexpr std::size_t rows = 14;

}  // namespace

TEST(DetailsScroll, TheWheelMovesWithinTheKeptLines) {
  const struct {
    const char* what;
    std::size_t kept;
    std::vector<int> turns;
    std::size_t first;
    bool moved;  // by the last turn
  } cases[] = {
      {"at rest: the last lines", 100, {}, 86, false},
      {"back one notch", 100, {1}, 83, true},
      {"back and forward again", 100, {2, -2}, 86, true},
      {"forward at the bottom", 100, {-1}, 86, false},
      {"back to the first line and past it", 100, {20, 20}, 0, true},
      {"back past the first line, then once more", 100, {40, 1}, 0, false},
      {"fewer lines than the box", 5, {3}, 0, false},
      {"exactly the box", 14, {1}, 0, false},
      {"one more than the box", 15, {1}, 0, true},
  };
  for (const auto& c : cases) {
    DetailsScroll s;
    bool moved = false;
    for (int t : c.turns) moved = s.turn(t, c.kept, 0, rows);
    EXPECT_EQ(s.first(c.kept, 0, rows), c.first) << c.what;
    EXPECT_EQ(moved, c.moved) << c.what;
  }
}

TEST(DetailsScroll, NewOutputMovesTheViewOnlyAtTheBottom) {
  DetailsScroll s;
  EXPECT_EQ(s.first(200, 0, rows), 186u);
  EXPECT_EQ(s.first(250, 0, rows), 236u) << "at the bottom it follows";

  ASSERT_TRUE(s.turn(2, 250, 0, rows));
  EXPECT_EQ(s.first(250, 0, rows), 230u);
  EXPECT_EQ(s.first(400, 0, rows), 230u) << "scrolled back it holds its lines";
  EXPECT_FALSE(s.atBottom());

  // Forward to the bottom again: from there on it follows.
  s.turn(-100, 400, 0, rows);
  EXPECT_TRUE(s.atBottom());
  EXPECT_EQ(s.first(401, 0, rows), 387u);
}

TEST(DetailsScroll, DroppedLinesKeepTheViewOnItsLines) {
  constexpr std::size_t kept = 5000;
  DetailsScroll s;
  ASSERT_TRUE(s.turn(100, kept, 0, rows));
  const std::size_t shown = s.first(kept, 0, rows);  // the line numbered `shown` since the start
  ASSERT_EQ(shown, kept - rows - 300);

  // 40 more lines came, and as many of the oldest went: the same line is 40 further forward.
  EXPECT_EQ(s.first(kept, 40, rows), shown - 40);
  // Turned further back from there, it counts from where it stands now.
  ASSERT_TRUE(s.turn(1, kept, 40, rows));
  EXPECT_EQ(s.first(kept, 40, rows), shown - 43);
  // The lines it showed are gone: the oldest kept stand in, and the wheel goes on from there.
  EXPECT_EQ(s.first(kept, 9000, rows), 0u);
  EXPECT_TRUE(s.turn(-1, kept, 9000, rows));
  EXPECT_EQ(s.first(kept, 9000, rows), 3u);
  EXPECT_EQ(s.first(kept, 9001, rows), 2u);
}
