// What each update tells the desktop: the window's title with a running build's progress, and a
// call for attention when a build ends while the window is not focused.
#include <gtest/gtest.h>

#include "base/build_info.h"
#include "app_test.h"

namespace {

struct Taskbar : AppTest {
  // One update in which a finished build's action (run from `later`) shows `s`.
  void showLater(screen s) {
    {
      a->shared.lock()->later.push_back([this, s] { a->show(s); });
    }
    a->Update();
  }
};

}  // namespace

TEST_F(Taskbar, TitleIsTheProgramsWithTheProgressWhileBuilding) {
  EXPECT_EQ(a->title, "Test Verge \u2014 recomp installer " + std::string(version));
  const struct {
    screen scr;
    std::int64_t step, steps;
    std::string prefix;
    double fetched = -1;
  } cases[] = {
      {workScreen, 0, 0, "0% \u00b7 "},          // before the first progress line
      {workScreen, 0, 0, "37% \u00b7 ", 0.379},  // while the archive downloads
      {workScreen, 0, 0, "100% \u00b7 ", 1.0},
      {workScreen, 5, 11, "36% \u00b7 ", 0.9},  // the setup's steps once it reports them
      {workScreen, 1, 11, "0% \u00b7 "},
      {workScreen, 5, 11, "36% \u00b7 "},  // 4 of 11 finished, cut to whole percent
      {workScreen, 11, 11, "90% \u00b7 "},
      {workScreen, 14, 11, "100% \u00b7 "},  // a step past the count says no more than done
      {workScreen, -3, 11, "0% \u00b7 "},
      {startScreen, 5, 11, ""},
      {doneScreen, 5, 11, ""},
      {failScreen, 5, 11, ""},
      {chooseScreen, 5, 11, ""},
  };
  for (const auto& c : cases) {
    a->show(c.scr);
    a->shared.lock()->step = c.step;
    a->shared.lock()->steps = c.steps;
    a->shared.lock()->fetchShare = c.fetched;
    a->Update();
    EXPECT_EQ(gfx::input().title, c.prefix + a->title) << c.scr << " " << c.step << "/" << c.steps;
  }
}

TEST_F(Taskbar, ABuildThatEndsUnseenAsksForAttentionOnce) {
  const struct {
    bool focused;
    screen from, to;
    int asked;
  } cases[] = {
      {false, workScreen, doneScreen, 1},  {false, workScreen, failScreen, 1},
      {true, workScreen, doneScreen, 0},                                         // the user is looking already
      {true, workScreen, failScreen, 0},   {false, workScreen, startScreen, 0},  // cancelled
      {false, startScreen, doneScreen, 0},                                       // no build ended
      {false, failScreen, startScreen, 0}, {false, workScreen, workScreen, 0},
  };
  for (const auto& c : cases) {
    gfx::input().attention = 0;
    gfx::input().focused = c.focused;
    a->show(c.from);
    a->Update();
    showLater(c.to);
    a->Update();  // once only
    EXPECT_EQ(gfx::input().attention, c.asked) << c.focused << " " << c.from << " -> " << c.to;
  }
}

TEST_F(Taskbar, ScreenshotsAskForNoAttention) {
  a->shots.dir = (home.path() / "shots").string();
  a->show(workScreen);
  a->frame = 2;  // no scene is staged in the next updates
  a->Update();
  showLater(doneScreen);
  EXPECT_EQ(gfx::input().attention, 0);
}
