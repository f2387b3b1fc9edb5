// The work, done and fail screens at scale 1, by what they draw (texts at their points, pixels of
// the bar and the boxes) and what they register (hit rectangles, enabled state, actions).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "base/build_info.h"
#include "gfx/contrast.h"
#include "play/play.h"
#include "run/build_run.h"
#include "app_test.h"
#include "drawn_text.h"
#include "staged_work.h"
#include "run/build.h"
#include "ui/screens.h"

namespace gfx {
// gtest and the tests' own << find this by the argument's namespace, so it has to live in gfx. The
// int casts print each channel as a number; a char-sized channel would come out as a character.
std::ostream& operator<<(std::ostream& o, Color c) {
  return o << "rgb(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
}
}  // namespace gfx

namespace {

// The actions the screens hand on to other parts, recorded instead of run.
std::vector<std::string> calls;

// Starting is recorded; Cancel is the real one.
struct RecordedBuild : Build {
  using Build::Build;
  // Nothing leaves the current screen when a build is started this way, which is why the fail
  // screen is still up after Try again.
  void start() override { calls.push_back("build"); }
};

using namespace std::chrono_literals;

// Each check reads the last frame: draw() fills img and the kit's nextHits, the pixel and text
// helpers read img, and hitAt() and press() read nextHits. After a state change, draw again before
// probing or pressing.
struct Screens : AppTest {
  std::unique_ptr<gfx::Image> img;

  // The base SetUp goes first because the lines after it write through a.
  void SetUp() override {
    // The list is a global shared by the tests of this program, so entries of an earlier test
    // would otherwise show up in this one's comparison.
    calls.clear();
    AppTest::SetUp();
    a->effects = {.play = [](const std::string& p) { calls.push_back("play " + p); },
                  .open = [](const std::string& t) { calls.push_back("open " + t); },
                  .desktop = [] { calls.push_back("desktop"); }};
    // Replaces the builder before a test can press Try again, so that press ends up in calls.
    a->builder = std::make_unique<RecordedBuild>(*a);
    a->st.Root = (home.path() / "root").string();
    a->st.Built.clear();
    // Makes the elapsed time read "0s" in tests that draw at once; ElapsedTimeForms moves this
    // start back.
    a->shared.lock()->start = std::chrono::steady_clock::now();
  }

  // A frame of screen `s`, shown first when it is another.
  void draw(screen s) {
    // The temporary from lock() ends with the condition, so it is gone before show() runs.
    if (a->shared.lock()->scr != s) a->show(s);
    // With scale 1 a logical point is also a pixel, which lets at() and the hit rectangles use the
    // same numbers as the layout.
    gfx::input().scale = 1;
    auto [w, h] = a->Layout(900, 580);
    img = std::make_unique<gfx::Image>(w, h);
    a->Draw(*img);
  }
  // Fractions are cut off, not rounded: y = 210.5 reads pixel row 210, the first one under a bar
  // that covers rows 196 to 209.
  gfx::Color at(double x, double y) const { return img->at(int(x), int(y)); }

  testing::AssertionResult drawnAt(std::string_view s, double x, double y, double size, int kind, gfx::Color c,
                                   gfx::Color back) {
    return drawnText(*a, *img, s, x, y, size, kind, c, back);
  }
  // One of the output lines, 16.5 apart.
  testing::AssertionResult lineAt(std::string_view s, double x, double y) {
    return drawnText(*a, *img, s, x, y, 12, mono, dim, outputBox, 0);
  }
  // A button's label where the kit centres it.
  testing::AssertionResult labelled(std::string_view label, double x, double y, double w, double h, bool primary,
                                    bool on) {
    // Buttons at least 50 high carry the larger label. A 58 high one at y = 196 gets size 18, a
    // line of 1.25 * 18 = 22.5, and so its text at 196 + (58 - 22.5) / 2 = 213.75.
    const double size = h >= 50 ? 18 : 15;
    const int kind = primary ? bold : regular;
    // Disabled wins over primary: such a button has no face of its own, just a dim label on the
    // window's background.
    const gfx::Color face = !on       ? bg
                            : primary ? a->kit.accent
                                      : edge,
                     fg = !on       ? dim
                          : primary ? gfx::textOn(face)
                                    : ink;
    return drawnAt(label, x + (w - a->kit.width(label, size, kind)) / 2, y + (h - 1.25 * size) / 2, size, kind, fg,
                   face);
  }

  // The hit registered at logical point (x, y), if any.
  const hit* hitAt(int x, int y) const {
    // The first match in registration order is returned. The pointer goes into nextHits, so use it
    // before the next draw.
    for (const hit& h : a->kit.nextHits)
      if (h.r.contains(x, y)) return &h;
    // Null is an expected answer: tests use it to show that a disabled button registers nothing.
    return nullptr;
  }
  // Runs the action directly, without the pointer or the frame loop, so its effect is there on
  // return. A failed ASSERT leaves just this helper; the calling test goes on with its next line.
  void press(int x, int y) {
    const hit* h = hitAt(x, y);
    ASSERT_TRUE(h) << "no hit at " << x << "," << y;
    h->fn();
  }
};

// Takes corners, not a size: 36, 518, 196, 558 is the 160 by 40 button at (36, 518).
bool sameRect(const Rect& r, int x0, int y0, int x1, int y1) {
  return r.minX == x0 && r.minY == y0 && r.maxX == x1 && r.maxY == y1;
}

}  // namespace


// Covers the step text bare, with the step count in front, and too long for its line.
TEST_F(Screens, WorkTextsAtTheirPoints) {
  a->shared.lock()->stepText = "Getting the recomp's source";
  draw(workScreen);
  EXPECT_TRUE(drawnAt("Building your recomp", 36, 120, 24, bold, ink, bg));
  EXPECT_TRUE(drawnAt("Getting the recomp's source", 36, 162, 16, regular, ink, bg));
  EXPECT_TRUE(
      drawnAt("0s so far. The first build is long; you can leave it running.", 36, 222, 14, regular, dim, bg));

  stageWork(*a);
  draw(workScreen);
  EXPECT_TRUE(drawnAt("Step 4 of 11:  Undertow: finding every function (about 15 minutes, once)", 36, 162, 16,
                      regular, ink, bg));
  // The prefix is part of what gets fitted, so the whole line, not the step text alone, keeps to
  // 828, the 900 wide window less 36 at each side.
  a->shared.lock()->stepText = std::string(300, 'w');
  draw(workScreen);
  EXPECT_TRUE(drawnAt(a->kit.fit("Step 4 of 11:  " + a->shared.lock()->stepText, 16, regular, 828), 36, 162, 16,
                      regular, ink, bg));
}

// Seconds are cut, not rounded, and lower units stay once a higher one shows: 3607 s is 1h0m7s
// with its zero minutes, 7200 s is 2h0m0s.
TEST_F(Screens, ElapsedTimeForms) {
  const struct {
    std::chrono::milliseconds ago;
    const char* text;
  } cases[] = {
      {754s + 100ms, "12m34s"},
      {3607s + 100ms, "1h0m7s"},
      {60s + 100ms, "1m0s"},
      {45s + 100ms, "45s"},
      {400ms, "0s"},
      {7200s + 100ms, "2h0m0s"},
  };
  for (const auto& c : cases) {
    // Set right before the draw, since real time runs on: with 100 ms over the full second the
    // frame has 900 ms before the text would change.
    a->shared.lock()->start = std::chrono::steady_clock::now() - c.ago;
    draw(workScreen);
    EXPECT_TRUE(drawnAt(std::string(c.text) + " so far. The first build is long; you can leave it running.", 36, 222,
                        14, regular, dim, bg));
  }
}

// The step under way does not count as done, so the fraction is (step - 1) / steps with a floor of
// 0.02. Step 4 of 11 gives 3/11 of 828, about 225.8, and the fill ends near 261.8. Zero steps must
// give the floor instead of a division.
TEST_F(Screens, BarFillEndsAtItsFraction) {
  const gfx::Color sweep = lighten(a->kit.accent, 50);
  const struct {
    std::int64_t step, steps;
    double f;
  } cases[] = {
      {0, 0, 0.02},                      // no progress line yet
      {7, 0, 0.02},      {1, 11, 0.02},  // nothing finished is still 2 %
      {4, 11, 3.0 / 11}, {11, 11, 10.0 / 11}, {-5, 11, 0.02},
  };
  for (const auto& c : cases) {
    a->shared.lock()->step = c.step;
    a->shared.lock()->steps = c.steps;
    a->frame = 0;  // the sweep at the fill's left end
    // Checks the exact number apart from the pixels, which can place the edge just to within 1.5
    // on either side.
    EXPECT_DOUBLE_EQ(barFraction(c.step, c.steps), c.f);
    draw(workScreen);
    const double end = 36 + c.f * 828;
    gfx::Color in = at(end - 1.5, 203), out = at(end + 1.5, 203);
    // Both colours are right here: at 2 % the fill is about 16.6 wide and lies wholly under the
    // sweep, while in the longer fills the sweep ends well before the edge.
    EXPECT_TRUE(in == a->kit.accent || in == sweep) << c.step << "/" << c.steps << ": " << in;
    EXPECT_EQ(out, panel) << c.step << "/" << c.steps;
    EXPECT_EQ(at(862, 203), panel);  // the track runs on to the right margin
    EXPECT_EQ(at(450, 194), bg);     // 14 high at 196
    EXPECT_EQ(at(450, 210.5), bg);
  }
}

// The fraction has no cap at 1. Step 13 of 11 gives 12/11, which puts the fill's end near 939,
// outside the 900 wide window; the largest 64-bit step takes it far beyond that.
TEST_F(Screens, BarPastTheCountRunsPastTheTrack) {
  for (std::int64_t step : {std::int64_t(13), std::numeric_limits<std::int64_t>::max()}) {
    a->shared.lock()->step = step;
    a->shared.lock()->steps = 11;
    a->frame = 45;
    draw(workScreen);
    EXPECT_NE(at(880, 203), bg) << step;  // past the track's end at 864
    EXPECT_TRUE(
        drawnAt("0s so far. The first build is long; you can leave it running.", 36, 222, 14, regular, dim, bg))
        << step;
    // This point lies in Cancel, so a hit here shows that drawing got past the oversized bar to
    // the buttons.
    EXPECT_NE(hitAt(784, 530), nullptr) << "the frame was drawn to its end";
  }
}

// The left edge moves by (frame % 90) / 90 of the fill's width, so frames 0 and 90 look the same,
// as do 45 and 135, and frame 1000 looks like frame 10.
TEST_F(Screens, SweepSlidesAlongTheFillOnceEveryNinetyUpdates) {
  const gfx::Color sweep = lighten(a->kit.accent, 50);
  a->shared.lock()->step = 11;
  a->shared.lock()->steps = 11;
  const double bw = 10.0 / 11 * 828;
  for (std::int64_t frame : {0, 1, 30, 45, 89, 90, 135, 1000}) {
    a->frame = frame;
    draw(workScreen);
    const double x = 36 + double(frame % 90) / 90 * bw;
    EXPECT_EQ(at(x + 1.5, 203), sweep) << frame;
    EXPECT_EQ(at(x + 58.5, 203), sweep) << frame;
    const gfx::Color after = at(x + 61.5, 203);
    // Near the end of a round the sweep sticks out over the track: at frame 89 it starts near 780
    // while the fill ends near 789, so the pixel after it is panel, not accent.
    EXPECT_TRUE(after == a->kit.accent || after == panel) << frame << ": " << after;
    // At frame 0 the sweep starts at the bar's left end and there is no fill to its left to probe.
    if (x > 40) {
      EXPECT_EQ(at(x - 1.5, 203), a->kit.accent) << frame;
    }
  }
  // A fill narrower than 60 is covered by a sweep of its own width.
  a->shared.lock()->step = 0;
  a->frame = 0;
  draw(workScreen);
  EXPECT_EQ(at(37.5, 203), sweep);
  // 2 % of 828 is 16.56, so this reads x = 54, just past the fill; a sweep of the full 60 would
  // still cover it.
  EXPECT_EQ(at(36 + 0.02 * 828 + 1.5, 203), panel);
}

// Row i sits at 268 + 16.5 * i, so the fourteenth is at 482.5 and a fifteenth would start at 499,
// too low for the box.
TEST_F(Screens, DetailsShowTheLastFourteenLines) {
  for (std::size_t count : {std::size_t(1), std::size_t(3), std::size_t(14), std::size_t(5000)}) {
    // The same app serves all four counts, so the lines of the round before must go first.
    a->shared.lock()->lines.clear();
    for (std::size_t i = 0; i < count; ++i)
      a->shared.lock()->lines.push_back("line " + std::to_string(i) + std::string(i % 7, '.'));
    a->details = true;
    draw(workScreen);
    EXPECT_EQ(at(40, 500), outputBox);
    // With 5000 lines the first one shown is number 4986; with three it is number 0 and the
    // remaining rows stay empty.
    const std::size_t shown = std::min<std::size_t>(count, 14), first = count - shown;
    for (std::size_t i = 0; i < shown; ++i)
      EXPECT_TRUE(lineAt(a->shared.lock()->lines[first + i], 52, 268 + 16.5 * double(i))) << count;
    // The row after the last shown one is empty.
    const double below = 268 + 16.5 * double(shown);
    // The limit of 504 matters for full boxes: there the scan starts at 500 and would otherwise
    // run out of the box.
    for (int y = int(below) + 1; y < int(below) + 14 && y < 504; ++y)
      for (int x = 52; x < 300; ++x) ASSERT_EQ(at(x, y), outputBox) << count << ": " << x << "," << y;
  }
  // A long line is shortened in the middle to the box.
  a->shared.lock()->lines = {std::string(100, 'a') + std::string(100, 'z')};
  draw(workScreen);
  EXPECT_TRUE(lineAt(a->kit.fit(a->shared.lock()->lines[0], 12, mono, 796), 52, 268));
  const std::string first = a->shared.lock()->lines[0];
  // Makes sure the line really was too long; if fit() returned it unchanged, the check before this
  // would prove nothing about shortening.
  EXPECT_NE(a->kit.fit(first, 12, mono, 796), first);
}

// The flag flips at the press, but the label and the output box follow with the next draw.
TEST_F(Screens, WorkButtonsFlipDetailsAndCancel) {
  a->details = false;
  draw(workScreen);
  EXPECT_EQ(at(40, 300), bg);  // no output box
  ASSERT_EQ(a->kit.nextHits.size(), 2u);
  EXPECT_TRUE(sameRect(a->kit.nextHits[0].r, 36, 518, 196, 558));
  EXPECT_TRUE(sameRect(a->kit.nextHits[1].r, 704, 518, 864, 558));
  EXPECT_TRUE(labelled("Show details", 36, 518, 160, 40, false, true));
  EXPECT_TRUE(labelled("Cancel", 704, 518, 160, 40, false, true));
  press(100, 530);
  EXPECT_TRUE(a->details);
  draw(workScreen);
  EXPECT_TRUE(labelled("Hide details", 36, 518, 160, 40, false, true));
  EXPECT_EQ(at(40, 300), outputBox);
  press(100, 530);
  EXPECT_FALSE(a->details);
}

// Cancel asks first, in place: Keep building where Cancel was, Stop beside it; the question goes
// by itself, and Stop stops.
TEST_F(Screens, CancelAsksBeforeStopping) {
  // Cancel and Keep building share one rectangle, so a second press at the same point dismisses
  // the question rather than stopping the build. That is why (800, 540) is pressed for both, with
  // a draw in between to swap the hits.
  draw(workScreen);
  press(800, 540);
  EXPECT_EQ(a->shared.lock()->scr, workScreen);
  draw(workScreen);
  ASSERT_EQ(a->kit.nextHits.size(), 3u);
  EXPECT_TRUE(drawnAt(stopQuestion, 212, 528.5, 15, regular, ink, bg));
  EXPECT_TRUE(labelled("Stop", 556, 518, 136, 40, false, true));
  EXPECT_TRUE(labelled("Keep building", 704, 518, 160, 40, false, true));
  press(800, 540);  // Keep building
  draw(workScreen);
  EXPECT_TRUE(labelled("Cancel", 704, 518, 160, 40, false, true));

  // Asking again comes first because the next line writes through stopAsked, which must hold a
  // time by then.
  press(800, 540);
  *a->stopAsked = std::chrono::steady_clock::now();  // its five seconds are over
  draw(workScreen);
  EXPECT_TRUE(labelled("Cancel", 704, 518, 160, 40, false, true));
  EXPECT_EQ(a->kit.nextHits.size(), 2u);

  press(800, 540);
  draw(workScreen);
  press(600, 540);  // Stop
  // The screen has changed by the time the press returns; no further frame or wait is needed.
  EXPECT_EQ(a->shared.lock()->scr, startScreen);
  EXPECT_EQ(a->msg, "Stopped. Build again to carry on: finished steps are kept.");
}

// Closing the window during a build asks the same; a second close while it shows closes. Off the
// work screen, and from the system at any time, the close is at once.
TEST_F(Screens, CloseDuringABuildAsksFirst) {
  // A value from Update() means the program ends; an empty result means it goes on. The close
  // request is consumed when the question goes up, so the second close has to be set again.
  draw(workScreen);
  gfx::input().closing = true;
  EXPECT_FALSE(a->Update().has_value());
  EXPECT_FALSE(gfx::input().closing);  // taken back
  EXPECT_EQ(a->shared.lock()->scr, workScreen);
  draw(workScreen);
  EXPECT_TRUE(labelled("Keep building", 704, 518, 160, 40, false, true));
  gfx::input().closing = true;
  EXPECT_TRUE(a->Update().has_value());

  // The question asked by Cancel, or one whose time is over, is not the close's.
  gfx::input() = {};
  draw(workScreen);
  press(800, 540);
  // Only a question raised by an earlier close makes the next one final. Here Cancel raised it, so
  // this close still gets no exit; the one after it finds the time over and asks afresh.
  gfx::input().closing = true;
  EXPECT_FALSE(a->Update().has_value());
  *a->stopAsked = std::chrono::steady_clock::now();
  gfx::input().closing = true;
  EXPECT_FALSE(a->Update().has_value());

  // Assigning a whole new input also clears closing, so ending alone has to do it, although the
  // work screen is still up.
  gfx::input() = {.ending = true};
  EXPECT_TRUE(a->Update().has_value());
  gfx::input() = {.closing = true};
  a->show(doneScreen);
  EXPECT_TRUE(a->Update().has_value());
}

// A Play press: its button reads "Starting…" and takes no press for two seconds; the others stay.
TEST_F(Screens, PlayAnswersWithStartingForTwoSeconds) {
  // While a launch is under way play() itself drops a repeat, not just the disabled button: the
  // direct call adds nothing to calls.
  const std::string dir = a->repoDir();
  a->launchers = {dir + "/Extra (recomp).sh", dir + "/Test Verge (recomp).sh"};
  draw(doneScreen);
  press(40, 200);
  a->play(a->launchers[0]);  // a press that came through another way meanwhile
  EXPECT_EQ(calls, (std::vector<std::string>{"play " + a->launchers[0]}));
  draw(doneScreen);
  EXPECT_TRUE(labelled("Starting…", 36, 196, 420, 58, true, false));
  EXPECT_EQ(hitAt(40, 200), nullptr);
  EXPECT_TRUE(labelled(playLabel(a->launchers[1]), 36, 268, 420, 58, true, true));
  // starting holds the launcher and the time its wait ends; moving that time to now saves the test
  // two seconds of sleeping.
  a->starting->second = std::chrono::steady_clock::now();  // its two seconds are over
  draw(doneScreen);
  EXPECT_TRUE(labelled(playLabel(a->launchers[0]), 36, 196, 420, 58, true, true));
  press(40, 200);
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(Screens, DoneListsLaunchersAsPlayButtons) {
  const std::string dir = a->repoDir();
  a->launchers = {dir + "/Extra (recomp).sh", dir + "/Test Verge (recomp).sh"};
  draw(doneScreen);
  EXPECT_TRUE(drawnAt("Ready to play", 36, 120, 24, bold, ink, bg));
  EXPECT_TRUE(drawnAt(a->kit.fit("Built in " + dir, 14, regular, 828), 36, 156, 14, regular, dim, bg));
  EXPECT_TRUE(drawnAt("In the game: F11 is fullscreen, F12 changes the scaling.", 36, 506, 14, regular, dim, bg));

  // Play buttons register first, then the right column. Play rows are 72 apart (58 high, 14
  // between), the right column's 54 apart (42 high, 12 between).
  ASSERT_EQ(a->kit.nextHits.size(), 5u);
  EXPECT_TRUE(sameRect(a->kit.nextHits[0].r, 36, 196, 456, 254));
  EXPECT_TRUE(sameRect(a->kit.nextHits[1].r, 36, 268, 456, 326));
  EXPECT_TRUE(sameRect(a->kit.nextHits[2].r, 614, 196, 864, 238));
  EXPECT_TRUE(sameRect(a->kit.nextHits[3].r, 614, 250, 864, 292));
  EXPECT_TRUE(sameRect(a->kit.nextHits[4].r, 614, 304, 864, 346));
  EXPECT_TRUE(labelled(playLabel(a->launchers[0]), 36, 196, 420, 58, true, true));
  EXPECT_TRUE(labelled(playLabel(a->launchers[1]), 36, 268, 420, 58, true, true));
  EXPECT_TRUE(labelled("Add shortcuts to the desktop", 614, 196, 250, 42, false, true));
  EXPECT_TRUE(labelled("Open the build folder", 614, 250, 250, 42, false, true));

  press(40, 200);
  // The last pixel inside the second button, whose far corner is (456, 326).
  press(455, 325);
  press(700, 210);
  press(700, 260);
  EXPECT_EQ(calls, (std::vector<std::string>{"play " + a->launchers[0], "play " + a->launchers[1], "desktop",
                                             "open " + dir}));
  // Playing, adding shortcuts and opening the folder leave the player on this screen; the third
  // button of the column goes to the start screen.
  EXPECT_EQ(a->shared.lock()->scr, doneScreen);
  press(700, 320);
  EXPECT_EQ(a->shared.lock()->scr, startScreen);
}

TEST_F(Screens, DoneShowsTheButtonsThatFitThenHowManyMore) {
  const struct {
    std::size_t launchers, buttons;
    const char* more;
  } cases[] = {
      {4, 4, nullptr},
      {5, 4, "1 more launcher is in the build folder."},  // a fifth button would cover the hint line
      {10000, 4, "9996 more launchers are in the build folder."},
  };
  for (const auto& c : cases) {
    a->launchers.clear();
    for (std::size_t i = 0; i < c.launchers; ++i)
      a->launchers.push_back(a->repoDir() + "/L" + std::to_string(i) + ".sh");
    draw(doneScreen);
    ASSERT_EQ(a->kit.nextHits.size(), c.buttons + 3) << c.launchers;
    // Four buttons put the last at 196 + 72 * 3 = 412, ending at 470. A fifth would span 484 to
    // 542, across the hint at 506, so the count of the rest takes that place.
    const int last = 196 + 72 * int(c.buttons - 1);
    EXPECT_TRUE(sameRect(a->kit.nextHits[c.buttons - 1].r, 36, last, 456, last + 58)) << c.launchers;
    EXPECT_TRUE(labelled(playLabel(a->launchers[c.buttons - 1]), 36, last, 420, 58, true, true)) << c.launchers;
    if (c.more) {
      EXPECT_TRUE(drawnAt(c.more, 36, last + 72, 14, regular, dim, bg)) << c.launchers;
    }
    EXPECT_TRUE(drawnAt("In the game: F11 is fullscreen, F12 changes the scaling.", 36, 506, 14, regular, dim, bg))
        << c.launchers;
  }
}

// The label has 420 less 16 at each side, so 388. Shortening takes out the middle, which keeps
// both the start of the name and its distinguishing end readable.
TEST_F(Screens, LongPlayLabelIsFittedToItsButton) {
  const std::string name = "Cobalt Verge " + std::string(200, 'W') + " Édition spéciale (recomp)";
  a->launchers = {a->repoDir() + "/" + name + ".sh", a->repoDir() + "/Short.sh"};
  draw(doneScreen);
  const std::string label = a->kit.fit(playLabel(a->launchers[0]), 18, bold, 388);
  EXPECT_TRUE(label.starts_with("Play Cobalt Verge")) << label;
  EXPECT_TRUE(label.ends_with("spéciale")) << label;
  EXPECT_NE(label.find(" … "), std::string::npos) << label;
  EXPECT_LE(a->kit.width(label, 18, bold), 388);
  EXPECT_TRUE(labelled(label, 36, 196, 420, 58, true, true));
  // The margins on both sides are the button's own face.
  EXPECT_EQ(at(40, 225), a->kit.accent);
  EXPECT_EQ(at(452, 225), a->kit.accent);
  EXPECT_TRUE(labelled("Play Short", 36, 268, 420, 58, true, true));
  press(40, 200);
  // The action keeps the launcher's full path, whatever the label had to leave out.
  EXPECT_EQ(calls, std::vector<std::string>{"play " + a->launchers[0]});
}

// Only a recorded build that differs from this program's commit is offered as an update; with none
// recorded, or the same one, the button reads Rebuild. Its action is the same in all three cases.
TEST_F(Screens, ThirdDoneButtonNamesAnUpdate) {
  const struct {
    std::string built;
    const char* label;
  } cases[] = {
      {"", "Rebuild"},
      {std::string(commit), "Rebuild"},
      {"0123456789abcdef0123456789abcdef01234567", "Update to this version"},
  };
  for (const auto& c : cases) {
    a->st.Built = c.built;
    a->show(doneScreen);
    draw(doneScreen);
    EXPECT_TRUE(labelled(c.label, 614, 304, 250, 42, false, true)) << c.built;
    press(700, 320);
    EXPECT_EQ(a->shared.lock()->scr, startScreen) << c.built;
  }
}

TEST_F(Screens, FailShowsTheReasonAndTheTail) {
  a->shared.lock()->reason = "The setup ended with exit code 3.";
  a->shared.lock()->lines = {
      "[1/3] Checking", "", "   ", "[2/3] Building  ", "ERROR: Setup stopped: the game files are damaged", ""};
  a->logPath = (home.path() / "logs/b.log").string();
  draw(failScreen);
  EXPECT_TRUE(drawnAt("The build stopped", 36, 120, 24, bold, bad, bg));
  // The path fills the gap between the buttons: from 380, 12 after Open the log, at most 276 wide
  // to 656, 8 before Try again.
  EXPECT_TRUE(drawnAt(a->kit.fit(a->logPath, 12, mono, 276), 380, 531, 12, mono, dim, bg));
  EXPECT_TRUE(drawnAt("The setup ended with exit code 3.", 36, 160, 16, regular, ink, bg));
  EXPECT_EQ(at(450, 219), bg);  // the box at its usual top
  EXPECT_EQ(at(450, 221), outputBox);
  EXPECT_EQ(at(450, 505), outputBox);
  EXPECT_EQ(at(450, 507), bg);
  // Six lines come down to three: the blank ones take no row, and the second loses its trailing
  // spaces.
  const char* shown[] = {"[1/3] Checking", "[2/3] Building", "ERROR: Setup stopped: the game files are damaged"};
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(lineAt(shown[i], 52, 232 + 16.5 * i));

  ASSERT_EQ(a->kit.nextHits.size(), 3u);
  EXPECT_TRUE(sameRect(a->kit.nextHits[0].r, 36, 518, 196, 558));
  EXPECT_TRUE(sameRect(a->kit.nextHits[1].r, 208, 518, 368, 558));
  EXPECT_TRUE(sameRect(a->kit.nextHits[2].r, 664, 518, 864, 558));
  EXPECT_TRUE(labelled("Back", 36, 518, 160, 40, false, true));
  EXPECT_TRUE(labelled("Open the log", 208, 518, 160, 40, false, true));
  EXPECT_TRUE(labelled("Try again", 664, 518, 200, 40, true, true));
  press(300, 530);
  press(700, 530);
  EXPECT_EQ(calls, (std::vector<std::string>{"open " + a->logPath, "build"}));
  EXPECT_EQ(a->shared.lock()->scr, failScreen);
  press(40, 520);
  EXPECT_EQ(a->shared.lock()->scr, startScreen);
}

// A build log that lost lines: a note under the folder line of the done screen, and under the
// reason on the fail screen, whose box moves down for it.
TEST_F(Screens, LogThatLostLinesIsNoted) {
  a->launchers = {a->repoDir() + "/Test Verge (recomp).sh"};
  a->shared.lock()->reason = "one\ntwo\nthree";
  for (bool lost : {false, true}) {
    // Adds the flag's value to any failure message, which tells the two passes apart.
    SCOPED_TRACE(lost);
    a->logLost = lost;
    draw(doneScreen);
    // Comparing with the flag tests both ways: the note has to be there when lines were lost and
    // absent when not.
    EXPECT_EQ(drawnAt(a->kit.fit(logLostNote, 14, regular, 828), 36, 176, 14, regular, warn, bg), lost);
    EXPECT_TRUE(labelled(playLabel(a->launchers[0]), 36, 196, 420, 58, true, true));
    draw(failScreen);
    EXPECT_TRUE(drawnAt("three", 36, 208, 16, regular, ink, bg));
    EXPECT_EQ(drawnAt(a->kit.fit(logLostNote, 16, regular, 828), 36, 232, 16, regular, warn, bg), lost);
    // Three reason lines end at 160 + 3 * 24 = 232, and 8 more gives 240. The note takes one more
    // line of 24, hence 264.
    const double top = lost ? 264 : 240;
    EXPECT_EQ(at(450, top - 1), bg);
    EXPECT_EQ(at(450, top + 1), outputBox);
  }
}

TEST_F(Screens, OpenTheLogNeedsALog) {
  a->logPath.clear();
  gfx::input().x = 300;  // the pointer over it: no hover look either
  gfx::input().y = 530;
  draw(failScreen);
  EXPECT_TRUE(labelled("Open the log", 208, 518, 160, 40, false, false));
  EXPECT_EQ(hitAt(300, 530), nullptr);
  // Back and Try again remain.
  EXPECT_EQ(a->kit.nextHits.size(), 2u);
  EXPECT_FALSE(a->kit.hover);
}

// The top is 160 + 24 per wrapped line + 8, but at least 220. One line would give 192 and so stays
// at 220; three give 240, four give 264.
TEST_F(Screens, BoxTopFollowsTheWrappedReason) {
  // Two more lines than the tail keeps, so the rows must start at "out 2".
  for (int i = 0; i < 14; ++i) a->shared.lock()->lines.push_back("out " + std::to_string(i));
  const struct {
    std::string reason;
    std::size_t wrapped;
    double top;
  } cases[] = {
      {"", 1, 220},
      {"One sentence.", 1, 220},
      {"one\ntwo\nthree", 3, 240},
      {"one\ntwo\nthree\nfour", 4, 264},
      {std::string(40, 'x') + " " + std::string(60, 'y') + "\nIt went wrong twice.\nLast line.", 4, 264},
  };
  for (const auto& c : cases) {
    a->shared.lock()->reason = c.reason;
    // Checked first and fatally: with another line count, the expected top would be meaningless.
    // An empty reason still counts as one line.
    ASSERT_EQ(a->kit.wrap(c.reason, 16, regular, 828).size(), c.wrapped) << c.reason;
    draw(failScreen);
    EXPECT_EQ(at(450, c.top - 1), bg) << c.reason;
    EXPECT_EQ(at(450, c.top + 1), outputBox) << c.reason;
    // The last 12 lines, all of them, from top + 12 on.
    for (int i = 0; i < 12; ++i)
      EXPECT_TRUE(lineAt("out " + std::to_string(i + 2), 52, c.top + 12 + 16.5 * i)) << c.reason << " line " << i;
  }
  // Each wrapped line 24 lower.
  a->shared.lock()->reason = "one\ntwo\nthree\nfour";
  draw(failScreen);
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(drawnAt(a->kit.wrap(a->shared.lock()->reason, 16, regular, 828)[std::size_t(i)], 36, 160 + 24 * i, 16,
                        regular, ink, bg));
}

TEST_F(Screens, TailLinesBelowTheBoxEndAreLeftOut) {
  for (int i = 0; i < 12; ++i) a->shared.lock()->lines.push_back("out " + std::to_string(i));
  a->shared.lock()->reason = "1\n2\n3\n4\n5\n6\n7\n8";  // top = 160 + 192 + 8 = 360: rows at 372 + 16.5 i below 490
  draw(failScreen);
  // The eighth row is at 372 + 115.5 = 487.5, just above the limit of 490. The ninth would be at
  // 504, so the last four lines are dropped although they are the newest.
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(lineAt("out " + std::to_string(i), 52, 372 + 16.5 * i));
  for (int y = 504; y < 506; ++y)
    for (int x = 52; x < 200; ++x) ASSERT_EQ(at(x, y), outputBox) << x << "," << y;

  // A reason that fills the window leaves no room for the box; the buttons stay.
  a->shared.lock()->reason.clear();
  // Twenty lines alone put the top at 160 + 480 + 8 = 648, below the box's bottom edge at 506.
  for (int i = 0; i < 20; ++i) a->shared.lock()->reason += "line\n";
  draw(failScreen);
  EXPECT_EQ(a->kit.nextHits.size(), 2u);
  EXPECT_EQ(at(700, 500), bg);
}

// Blank lines are dropped before the twelve are counted, so "old" survives a long run of them,
// while thirteen real lines lose their oldest. Trimming stops at the first character that is not a
// plain space, so a tab stays along with any space before it. Bytes that are not valid UTF-8 pass
// through unchanged.
TEST(Tail, LastTwelveNonBlankLinesOldestFirst) {
  const struct {
    std::deque<std::string> lines;
    std::vector<std::string> tail;
  } cases[] = {
      {{""}, {}},
      {{"a", "", "   ", "\t", "\xe3\x80\x80", "b"}, {"a", "b"}},              // white space of every kind is blank
      {{"  indented  ", "tab\t", "x \t "}, {"  indented", "tab\t", "x \t"}},  // only trailing U+0020 goes
      {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", ""},
       {"2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"}},
      {{"old", "", "", "", "", "", "", "", "", "", "", "", "", "", "new"}, {"old", "new"}},
      {{"\xff\xfe", "caf\xc3\xa9  "}, {"\xff\xfe", "caf\xc3\xa9"}},
  };
  for (const auto& c : cases) EXPECT_EQ(tail(c.lines), c.tail);
}
