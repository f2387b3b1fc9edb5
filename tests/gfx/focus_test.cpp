// The focus among a frame's controls: reading order, Tab's wrap, the preferred control, the
// arrows among tiles, and the ring's show and hide with the rows it changes.
#include <gtest/gtest.h>

#include <string>

#include "gfx/focus.h"

namespace {

struct Focused : testing::Test {
  Focus f;
  std::vector<std::string> ran;

  // One frame's controls, registered as given; `preferred` names the preferred one.
  void frame(const std::vector<std::pair<std::string, Rect>>& cs, const std::string& preferred = "",
             Focus::Kind kind = Focus::button) {
    f.beginFrame();
    for (const auto& [name, r] : cs) {
      if (name == preferred) f.preferNext();
      f.add(
          r, [this, name] { ran.push_back(name); }, kind);
    }
    f.settle();
  }
  std::string focused() {
    ran.clear();
    if (!f.press()) return "";
    return ran.empty() ? "?" : ran.back();
  }
};

// The choose screen's lower row: Build is taller and starts higher than Back beside it.
const std::vector<std::pair<std::string, Rect>> chooseRow = {{"back", {36, 518, 196, 558}},
                                                             {"select", {208, 518, 368, 558}},
                                                             {"build", {664, 510, 864, 564}},
                                                             {"offer", {700, 50, 864, 80}},
                                                             {"folder", {674, 162, 844, 202}}};

}  // namespace

TEST_F(Focused, TabGoesInReadingOrderAndWraps) {
  frame(chooseRow);
  const std::vector<std::string> forward = {"folder", "back", "select", "build", "offer", "folder"};
  EXPECT_EQ(focused(), "offer");  // the first control, with none preferred
  for (const std::string& want : forward) {
    f.step(false);
    EXPECT_EQ(focused(), want);
  }
  for (const char* want : {"offer", "build", "select"}) {
    f.step(true);
    EXPECT_EQ(focused(), want);
  }
}

TEST_F(Focused, PreferredUntilTheKeyboardMovesAndAgainOnANewScreen) {
  frame(chooseRow, "build");
  EXPECT_EQ(focused(), "build");
  // A preference used up by a disabled control goes to none after it.
  f.beginFrame();
  f.preferNext();
  f.skip();
  f.add(
      {0, 0, 10, 10}, [this] { ran.push_back("other"); }, Focus::button);
  f.settle();
  EXPECT_EQ(focused(), "other");

  frame(chooseRow, "build");
  f.step(false);  // Build to Offer, wrapping
  frame(chooseRow, "folder");
  EXPECT_EQ(focused(), "offer") << "kept where the keyboard put it";
  f.reset();
  frame(chooseRow, "folder");
  EXPECT_EQ(focused(), "folder");
}

TEST_F(Focused, ArrowsMoveAmongTilesOnly) {
  // Three to a row, the last row short.
  std::vector<std::pair<std::string, Rect>> tiles;
  for (int i = 0; i < 5; ++i) {
    const int x = 36 + 277 * (i % 3), y = 180 + 64 * (i / 3);
    tiles.push_back({"t" + std::to_string(i), {x, y, x + 266, y + 56}});
  }
  f.beginFrame();
  for (const auto& [name, r] : tiles)
    f.add(
        r, [this, name] { ran.push_back(name); }, Focus::tile);
  f.preferNext();
  f.add(
      {664, 510, 864, 564}, [this] { ran.push_back("build"); }, Focus::button);
  f.settle();
  EXPECT_EQ(focused(), "build");
  f.arrow(0, 1);
  EXPECT_EQ(focused(), "t0") << "from a button, the first tile";
  const struct {
    int dx, dy;
    const char* want;
  } moves[] = {{1, 0, "t1"},  {1, 0, "t2"},  {1, 0, "t2"},  {0, 1, "t4"}, {-1, 0, "t3"},
               {0, -1, "t0"}, {0, -1, "t0"}, {-1, 0, "t0"}, {0, 1, "t3"}};
  for (const auto& m : moves) {
    f.arrow(m.dx, m.dy);
    EXPECT_EQ(focused(), m.want) << m.dx << "," << m.dy;
  }
}

TEST_F(Focused, RingShowsOnKeysHidesOnPointerMovesWithTheRowsItChanges) {
  const Rect a{0, 100, 50, 120}, b{0, 200, 50, 220};
  frame({{"a", a}, {"b", b}});
  f.pointerAt(10, 10);
  EXPECT_FALSE(f.ringOn(a));
  EXPECT_TRUE(f.takeChanged().empty()) << "no ring, nothing to repaint";
  f.step(false);
  EXPECT_TRUE(f.ringOn(b));
  EXPECT_EQ(f.takeChanged(), (std::vector<Rect>{a, a, b}));  // shown on a, then moved to b
  f.pointerAt(10, 10);
  EXPECT_TRUE(f.ringOn(b)) << "a pointer that stays does not hide it";
  f.pointerAt(11, 10);
  EXPECT_FALSE(f.ringOn(b));
  EXPECT_EQ(f.takeChanged(), (std::vector<Rect>{b}));
  EXPECT_EQ(focused(), "b") << "the focus stays, unringed";
  EXPECT_TRUE(f.ringOn(b)) << "a press by key shows it again";
}
