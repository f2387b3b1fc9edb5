// The keys on the real App: the focus each screen opens with, Escape on the work screen, the ring's
// pixels at several scales and the rows it repaints, and what Ctrl+C copies.
#include <gtest/gtest.h>

#include <cmath>

#include "app_test.h"
#include "ui/keys.h"

namespace {

struct CountedBuild : Builder {
  int cancels = 0;
  void start() override {}
  void cancel() override { ++cancels; }
  void stop() override {}
  void wait() override {}
};

struct Keys : AppTest {
  CountedBuild* build = nullptr;

  void SetUp() override {
    AppTest::SetUp();
    auto counted = std::make_unique<CountedBuild>();
    build = counted.get();
    a->builder = std::move(counted);
  }
  // One update with these keys pressed.
  void keys(std::vector<gfx::Keystroke> ks) {
    gfx::input().keys = std::move(ks);
    a->Update();
    gfx::input().keys.clear();
  }
  Rect focused() {
    a->Update();
    const Focus::Control* c = a->kit.focus.focused();
    return c ? c->r : Rect{};
  }
};

}  // namespace

TEST_F(Keys, EachScreenOpensOnItsLikelyNextPress) {
  a->launchers = {"/b/one (recomp).sh", "/b/two (recomp).sh"};
  const struct {
    screen s;
    Rect want;
  } cases[] = {
      {startScreen, {674, 162, 844, 202}},  // Choose folder…, while no game is found
      {workScreen, {704, 518, 864, 558}},   // Cancel
      {doneScreen, {36, 196, 456, 254}},    // the first Play
      {failScreen, {664, 518, 864, 558}},   // Try again
  };
  for (const auto& c : cases) {
    a->show(c.s);
    draw();
    EXPECT_EQ(focused(), c.want) << c.s;
  }
}

TEST_F(Keys, EscapeOnTheWorkScreenFocusesCancelWithoutCancelling) {
  a->show(workScreen);
  draw();
  keys({{gfx::Key::tab}});  // to Show details
  EXPECT_EQ(a->kit.focus.focused()->r, (Rect{36, 518, 196, 558}));
  draw();
  keys({{gfx::Key::escape}, {gfx::Key::escape, false, true}});
  EXPECT_EQ(build->cancels, 0);
  EXPECT_EQ(a->kit.focus.focused()->r, (Rect{704, 518, 864, 558}));
  EXPECT_TRUE(a->kit.focus.ringOn({704, 518, 864, 558}));
  // Only the two rings' rows repaint (and the sweep that moves every update).
  for (const gfx::Rows& r : a->Stale()) {
    EXPECT_NE(r, gfx::Rows::all());
    EXPECT_TRUE((r.top >= 513 && r.bottom <= 563) || (r.top >= 194 && r.bottom <= 212)) << r.top << "-" << r.bottom;
  }
  // Enter on Cancel asks, once: a second Enter meets old controls. Stop, beside it, stops.
  keys({{gfx::Key::enter}, {gfx::Key::enter}});
  EXPECT_EQ(build->cancels, 0);
  ASSERT_TRUE(a->stopAsked);
  draw();
  EXPECT_EQ(a->kit.focus.focused()->r, (Rect{704, 518, 864, 558}));  // Keep building
  keys({{gfx::Key::tab, true}});
  EXPECT_EQ(a->kit.focus.focused()->r, (Rect{556, 518, 692, 558}));
  keys({{gfx::Key::enter}});
  EXPECT_EQ(build->cancels, 1);
}

TEST_F(Keys, RingIsWholeDevicePixelsAtEveryScale) {
  a->show(failScreen);
  for (double k : {1.0, 1.25, 1.5, 2.0}) {
    a->kit.focus.reset();
    draw(k);
    keys({{gfx::Key::tab}, {gfx::Key::tab, true}});  // around and back to Try again, ringed
    auto img = draw(k);
    const int lw = std::max(1, int(std::lround(2 * k)));
    const int top = int(std::lround(514 * k)), x = int(764 * k);
    for (int y = top; y < top + lw; ++y) EXPECT_EQ(img->at(x, y), a->kit.accent) << k << " row " << y;
    EXPECT_EQ(img->at(x, top - 1), bg) << k;
    EXPECT_EQ(img->at(x, top + lw), bg) << k;
    // The pointer moves: the ring goes, and only its rows repaint.
    gfx::input().x = 10;
    a->Update();
    gfx::input().x = 20;
    a->Update();
    const gfx::Bands rows = a->Stale();
    ASSERT_EQ(rows.size(), 1u) << k;
    EXPECT_LE(rows[0].top, top);
    EXPECT_GE(rows[0].bottom, int(std::lround(562 * k)));
    img = draw(k);
    for (int y = top; y < top + lw; ++y) EXPECT_EQ(img->at(x, y), bg) << k << " row " << y;
  }
}

TEST(CopyText, WhatEachScreenCopies) {
  Shared sh;
  sh.reason = "The game files are damaged";
  sh.lines = {"[1/3] Checking", "   ", "ERROR: Setup stopped: damaged  ", ""};
  sh.step = 2;
  sh.steps = 3;
  sh.stepText = "Building";
  const struct {
    screen s;
    bool details;
    std::string want;
  } cases[] = {
      {failScreen, false, "The game files are damaged\n\n[1/3] Checking\nERROR: Setup stopped: damaged"},
      {workScreen, false, "Step 2 of 3:  Building"},
      {workScreen, true, "[1/3] Checking\n   \nERROR: Setup stopped: damaged  "},
      {doneScreen, false, "/home/u/recomp/game"},
      {startScreen, false, ""},
      {chooseScreen, false, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(copyText(c.s, sh, c.details, "/home/u/recomp/game"), c.want) << c.s;
  sh.lines = {""};
  EXPECT_EQ(copyText(failScreen, sh, false, ""), "The game files are damaged") << "no output: the reason alone";
}
