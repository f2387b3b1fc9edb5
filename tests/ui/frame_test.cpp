#include <gtest/gtest.h>

#include <thread>

#include "app/app.h"

namespace {

struct Frame : testing::Test {
  App a;
  std::vector<std::string> ran;

  void SetUp() override {
    gfx::input() = {};
    a.kit.k = 1;
  }
  void TearDown() override { gfx::input() = {}; }

  void add(int x0, int y0, int x1, int y1, std::string name) {
    a.kit.nextHits.push_back({{x0, y0, x1, y1}, [this, name] { ran.push_back(name); }});
  }
  // A click at device pixel (x, y): an update with the left button gone down, one with it up.
  void press(double x, double y) {
    gfx::input().x = x;
    gfx::input().y = y;
    gfx::input().leftHeld = 1;
    a.Update();
    gfx::input().leftHeld = 0;
    a.Update();
  }
};

}  // namespace

TEST_F(Frame, PressesHitHalfOpenRectangles) {
  const struct {
    double x, y;
    const char* want;
  } cases[] = {
      {100, 50, "button"},                   // the top-left corner belongs to it
      {199, 89, "button"},   {200, 60, ""},  // the right edge does not
      {150, 90, ""},                         // nor the bottom edge
      {99.9, 60, ""},                        // fractions are dropped before the test
      {199.9, 60, "button"},
  };
  for (const auto& c : cases) {
    ran.clear();
    a.kit.nextHits.clear();
    add(100, 50, 200, 90, "button");
    press(c.x, c.y);
    EXPECT_EQ(ran.empty() ? "" : ran[0], std::string(c.want)) << c.x << "," << c.y;
  }
}

TEST_F(Frame, FirstRegisteredWinsAndOnlyOneRuns) {
  add(0, 0, 100, 100, "first");
  add(50, 50, 150, 150, "second");
  press(60, 60);
  EXPECT_EQ(ran, (std::vector<std::string>{"first"}));
}

TEST_F(Frame, ScaleDividesDevicePixels) {
  a.kit.k = 1.5;
  add(100, 50, 101, 51, "point");
  press(151, 76);  // 151 / 1.5 = 100.67 -> 100, 76 / 1.5 = 50.67 -> 50
  EXPECT_EQ(ran, (std::vector<std::string>{"point"}));
  ran.clear();
  press(150, 74);  // (100, 49.3) -> (100, 49): above it
  EXPECT_TRUE(ran.empty());
}

TEST_F(Frame, HeldButtonRunsOnceOnItsRelease) {
  add(0, 0, 10, 10, "b");
  gfx::input().x = gfx::input().y = 5;
  for (int held = 1; held <= 5; ++held) {
    gfx::input().leftHeld = held;
    a.Update();
  }
  EXPECT_TRUE(ran.empty());
  gfx::input().leftHeld = 0;
  a.Update();
  a.Update();
  EXPECT_EQ(ran.size(), 1u);
}

// A press acts only where it went down and came up on the same button of the same screen.
TEST_F(Frame, ReleaseActsOnlyOnTheButtonPressed) {
  const struct {
    const char* name;
    double upX;
    bool changeScreen;
    const char* want;
  } cases[] = {
      {"down and up on it", 5, false, "a"},
      {"up on another button", 25, false, ""},
      {"up beside it", 15, false, ""},
      {"the screen changed in between", 5, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ran.clear();
    a.kit.nextHits.clear();
    add(0, 0, 10, 10, "a");
    add(20, 0, 30, 10, "b");
    gfx::input().x = gfx::input().y = 5;
    gfx::input().leftHeld = 1;
    a.Update();
    if (c.changeScreen) {
      a.show(failScreen);
      add(0, 0, 10, 10, "a");  // the new screen has the same button
    }
    gfx::input().x = c.upX;
    gfx::input().leftHeld = 0;
    a.Update();
    EXPECT_EQ(ran.empty() ? "" : ran[0], std::string(c.want));
  }
}

// A button drawn just now takes no press for the kit's arming time; one drawn before keeps its age.
TEST_F(Frame, NewButtonTakesNoPressAtFirst) {
  using namespace std::chrono_literals;
  auto drawnAt = [&](std::chrono::steady_clock::time_point t, const char* label) {
    a.kit.beginFrame(t);
    a.kit.addHit({0, 0, 10, 10}, label, [this, label] { ran.push_back(label); });
  };
  const auto now = std::chrono::steady_clock::now();
  drawnAt(now, "Cancel");
  press(5, 5);
  EXPECT_TRUE(ran.empty());
  drawnAt(now - 450ms, "Try again");  // another label is another button: new again
  a.kit.settleHits();
  drawnAt(now, "Try again");  // the same one drawn again keeps its first time
  press(5, 5);
  EXPECT_EQ(ran, (std::vector<std::string>{"Try again"}));
}

TEST_F(Frame, ClicksTestWhatTheLastDrawRegistered) {
  add(0, 0, 10, 10, "old");
  a.Update();              // the old button becomes clickable
  a.kit.nextHits.clear();  // the next Draw no longer has it
  press(5, 5);
  EXPECT_TRUE(ran.empty());
  add(0, 0, 10, 10, "new");
  press(5, 5);  // drawn once, clickable from the next update on
  EXPECT_EQ(ran, (std::vector<std::string>{"new"}));
}

TEST_F(Frame, LaterRunsInOrderAndNewlyQueuedWaitsAnUpdate) {
  {
    a.shared.lock()->later.push_back([&] {
      ran.push_back("one");
      // Actions run without the lock held: this one takes it.
      a.shared.lock()->later.push_back([&] { ran.push_back("three"); });
    });
    a.shared.lock()->later.push_back([&] { ran.push_back("two"); });
  }
  a.Update();
  EXPECT_EQ(ran, (std::vector<std::string>{"one", "two"}));
  a.Update();
  EXPECT_EQ(ran, (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(Frame, ActionQueuedFromATaskRunsOnTheFrameLoop) {
  std::thread::id loop = std::this_thread::get_id(), where;
  std::thread([&] { a.shared.lock()->later.push_back([&] { where = std::this_thread::get_id(); }); }).join();
  a.Update();
  EXPECT_EQ(where, loop);
}

TEST_F(Frame, CloseEndsTheLoopWithoutRunningQueuedActions) {
  {
    a.shared.lock()->later.push_back([&] { ran.push_back("queued"); });
  }
  EXPECT_FALSE(a.Update().has_value());
  EXPECT_EQ(ran, (std::vector<std::string>{"queued"}));
  ran.clear();
  {
    a.shared.lock()->later.push_back([&] { ran.push_back("queued"); });
  }
  gfx::input().closing = true;
  EXPECT_TRUE(a.Update().has_value());
  EXPECT_TRUE(ran.empty());
  gfx::input().closing = false;
  a.quitting = true;
  EXPECT_TRUE(a.Update().has_value());
}

TEST_F(Frame, HoverPicksTheCursor) {
  a.kit.hover = true;
  a.Update();
  EXPECT_EQ(gfx::input().cursor, gfx::Cursor::hand);
  a.kit.hover = false;
  a.Update();
  EXPECT_EQ(gfx::input().cursor, gfx::Cursor::arrow);
}

TEST(Layout, ScalesTheOutsideSize) {
  gfx::input().scale = 1.5;
  App a;
  EXPECT_EQ(a.Layout(900, 580), (std::pair<int, int>{1350, 870}));
  EXPECT_EQ(a.kit.k, 1.5);
  gfx::input().scale = 1.25;
  EXPECT_EQ(a.Layout(901, 581), (std::pair<int, int>{1126, 726}));
  gfx::input() = {};
}
