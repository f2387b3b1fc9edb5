// When the frame loop draws: after each kind of change to what a frame shows, and not otherwise;
// the rows drawn from `frame`; the clock; the screenshot mode's captures.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <map>
#include <thread>

#include "run/build_run.h"
#include "start.h"
#include "temp_home.h"

namespace {

using namespace std::chrono_literals;

// The real App in the real loop, without a display; `before[n]` runs just before update n.
struct Driven : gfx::Game {
  App& a;
  std::map<std::int64_t, std::function<void()>> before;
  std::vector<std::int64_t> drawnAt;            // the update after which each frame was drawn
  std::map<std::int64_t, gfx::Cursor> cursor;  // the cursor each update left
  std::int64_t last = 40;

  explicit Driven(App& app) : a(app) {}
  std::pair<int, int> Layout(int ow, int oh) override { return a.Layout(ow, oh); }
  std::optional<gfx::Termination> Update() override {
    const std::int64_t n = a.frame + 1;
    if (n > last) return gfx::Termination{};
    if (auto it = before.find(n); it != before.end()) it->second();
    auto r = a.Update();
    cursor[n] = gfx::input().cursor;
    return r;
  }
  gfx::Rows Stale() override { return a.Stale(); }
  void Draw(gfx::Image& dst) override {
    drawnAt.push_back(a.frame);
    a.Draw(dst);
  }
};

// SDL delivers it before the next update.
void push(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
  }
  SDL_PushEvent(&e);
}

// What a background task does, on a thread of its own.
void onTask(const std::function<void()>& f) { std::thread(f).join(); }

struct Redraw : testing::Test {
  TempHome home;
  std::unique_ptr<App> a;
  buildRun run;

  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    unsetenv("DISPLAY");
    unsetenv("GDK_SCALE");
    gfx::input() = {};
    auto made = newApp();
    ASSERT_TRUE(made.has_value());
    a = std::move(*made);
    run.gen = a->gen;
  }
  void TearDown() override { gfx::input() = {}; }

  std::unique_ptr<gfx::Image> draw() {
    auto [w, h] = a->Layout(900, 580);
    auto img = std::make_unique<gfx::Image>(w, h);
    a->Draw(*img);
    return img;
  }
};

}  // namespace

TEST_F(Redraw, AfterEachKindOfChangeAndNotOtherwise) {
  Driven d(*a);
  d.before = {
      {5, [&] { onTask([&] { a->out("a line\n", run); }); }},
      {9, [&] { onTask([&] { a->setReason("the disc is scratched", run); }); }},
      {13, [&] {  // as the release check hands over its offer
         onTask([&] {
           std::scoped_lock lock(a->mu);
           a->newTag = "v9.9.9";
           a->newURL = "https://example.invalid/r";
           ++a->changes;
         });
       }},
      {17, [&] {  // an action handed over through `later` is drawn when it has run
         onTask([&] {
           std::scoped_lock lock(a->mu);
           a->later.push_back([&] { a->msg = "handed over"; });
         });
       }},
      {21, [&] { onTask([&] { a->finish(-2, run); }); }},  // with the action it queues
      {25, [&] { push(SDL_MOUSEMOTION, 850, 60); }},        // onto the update button
      {29, [&] {  // a press where there is no button
         push(SDL_MOUSEBUTTONDOWN, 450, 10);
         push(SDL_MOUSEBUTTONUP, 450, 10);
       }},
      {33, [&] { gfx::input().scale = 2; }},  // read by the next Layout
  };
  ASSERT_FALSE(gfx::RunGame(d, {"redraw", 900, 580}));
  EXPECT_EQ(d.drawnAt, (std::vector<std::int64_t>{1, 5, 9, 13, 17, 21, 26, 30, 34}));
  EXPECT_EQ(a->msg, "handed over");
  // The cursor follows the pointer within one update, also where no frame is drawn.
  EXPECT_EQ(d.cursor[26], gfx::Cursor::arrow);
  for (std::int64_t n = 27; n <= 30; ++n) EXPECT_EQ(d.cursor[n], gfx::Cursor::hand) << n;
  EXPECT_EQ(d.cursor[31], gfx::Cursor::arrow);
  EXPECT_EQ(gfx::shown().draws, 9);
}

TEST_F(Redraw, RowsDrawnFromTheFrameAtEachUpdate) {
  for (double k : {1.0, 1.5, 2.0}) {
    gfx::input().scale = k;
    draw();
    EXPECT_TRUE(a->Stale().empty());
    a->redrawEachUpdate(196, 14);
    a->redrawEachUpdate(200, 20);
    EXPECT_TRUE(a->Stale().empty()) << "not before the next update";
    a->Update();
    // The band in device rows, and one more on each side.
    EXPECT_EQ(a->Stale(), (gfx::Rows{int(196 * k) - 1, int(220 * k) + 1})) << k;
    draw();  // the next frame asks for nothing
    a->Update();
    EXPECT_TRUE(a->Stale().empty());
  }
}

TEST_F(Redraw, WholeWhenTheTimeAskedForComes) {
  draw();
  a->redrawAt(std::chrono::steady_clock::now() + 100ms);
  a->redrawAt(std::chrono::steady_clock::now() + 1h);  // the earliest counts
  EXPECT_TRUE(a->Stale().empty());
  std::this_thread::sleep_for(110ms);
  EXPECT_EQ(a->Stale(), gfx::Rows::all());
  draw();
  EXPECT_TRUE(a->Stale().empty());
}

TEST_F(Redraw, ScreenshotCapturesAreDrawnOnSchedule) {
  a->shots = (home.path() / "shots").string();
  draw();
  for (int n = 1; n <= 16; ++n) {
    a->Update();
    const bool due = n % 8 == 7;
    EXPECT_EQ(a->Stale() == gfx::Rows::all(), due) << n;
    if (due) {
      draw();
      EXPECT_TRUE(a->Stale().empty()) << "captured once: " << n;
    }
  }
}
