// When the frame loop draws: after each kind of change to what a frame shows, and not otherwise;
// the rows drawn from `frame`; the clock; the screenshot mode's captures.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cairo.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "run/build_run.h"
#include "start.h"
#include "env_var.h"
#include "sdl_events.h"
#include "staged_work.h"
#include "temp_home.h"
#include "ui/layout.h"

namespace {

using namespace std::chrono_literals;

// The real App in the real loop, without a display; `before[n]` runs just before update n.
struct Driven : gfx::Game {
  App& a;
  std::map<std::int64_t, std::function<void()>> before;
  std::vector<std::int64_t> drawnAt;           // the update after which each frame was drawn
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
  gfx::Bands Stale() override { return a.Stale(); }
  void Draw(gfx::Image& dst) override {
    drawnAt.push_back(a.frame);
    a.Draw(dst);
  }
};

// What a background task does, on a thread of its own.
void onTask(const std::function<void()>& f) { std::thread(f).join(); }

struct Redraw : testing::Test {
  EnvVar video{"SDL_VIDEODRIVER", "dummy"};
  EnvVar display{"DISPLAY", std::nullopt};
  EnvVar gdkScale{"GDK_SCALE", std::nullopt};
  TempHome home;
  std::unique_ptr<App> a;
  std::optional<BuildRun> run;

  void SetUp() override {
    gfx::input() = {};
    auto made = newApp();
    ASSERT_TRUE(made.has_value());
    a = std::move(*made);
    a->kit.armDelay = {};  // pressed as soon as drawn; the arming has its own test
    run.emplace(*a);
    run->gen = a->shared.lock()->gen;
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
      {5, [&] { onTask([&] { run->out("a line\n"); }); }},
      {9, [&] { onTask([&] { run->setReason("the disc is scratched"); }); }},
      {13,
       [&] {  // as the release check hands over its offer
         onTask([&] {
           a->shared.lock()->newTag = "v9.9.9";
           a->shared.lock()->newURL = "https://example.invalid/r";
           ++a->shared.lock()->changes;
         });
       }},
      {17,
       [&] {  // an action handed over through `later` is drawn when it has run
         onTask([&] { a->shared.lock()->later.push_back([&] { a->msg = "handed over"; }); });
       }},
      {21, [&] { onTask([&] { run->finish(-2); }); }},     // with the action it queues
      {25, [&] { pushMouse(SDL_MOUSEMOTION, 850, 60); }},  // onto the update button
      {29,
       [&] {  // a press where there is no button
         pushMouse(SDL_MOUSEBUTTONDOWN, 450, 10);
         pushMouse(SDL_MOUSEBUTTONUP, 450, 10);
       }},
      {33, [&] { gfx::input().scale = 2; }},               // read by the next Layout
      {37, [&] { pushMouse(SDL_MOUSEMOTION, 400, 20); }},  // a move that takes the pointer onto nothing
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

// A press is tested against the last frame drawn, however long ago: the fail screen's Back,
// drawn once, still goes back after a quiet stretch in which no frame was drawn.
TEST_F(Redraw, APressAfterAQuietStretchRunsWhatWasDrawn) {
  {
    a->show(failScreen);
    a->shared.lock()->reason = "The disc is scratched.";
  }
  Driven d(*a);
  d.last = 95;
  d.before = {{90, [&] {
                 pushMouse(SDL_MOUSEBUTTONDOWN, 116, 538);
                 pushMouse(SDL_MOUSEBUTTONUP, 116, 538);
               }}};
  ASSERT_FALSE(gfx::RunGame(d, {"redraw", 900, 580}));
  // Drawn for the press, then for what its release did.
  EXPECT_EQ(d.drawnAt, (std::vector<std::int64_t>{1, 91, 92}));
  EXPECT_EQ(a->shared.lock()->scr, startScreen);
}

TEST_F(Redraw, RowsDrawnFromTheFrameAtEachUpdate) {
  for (double k : {1.0, 1.5, 2.0}) {
    gfx::input().scale = k;
    draw();
    EXPECT_TRUE(a->Stale().empty());
    a->drawn->notes.eachUpdate(196, 14);
    a->drawn->notes.eachUpdate(200, 20);
    EXPECT_TRUE(a->Stale().empty()) << "not before the next update";
    a->Update();
    // The band in device rows, and one more on each side.
    EXPECT_EQ(a->Stale(), (gfx::Bands{{int(196 * k) - 1, int(220 * k) + 1}})) << k;
    draw();  // the next frame asks for nothing
    a->Update();
    EXPECT_TRUE(a->Stale().empty());
  }
}

TEST_F(Redraw, RowsOfTheTimeAskedForWhenItComes) {
  draw();
  const auto due = std::chrono::steady_clock::now() + 100ms;
  a->drawn->notes.at(due, 222, 28);
  a->drawn->notes.at(due + 1h, 300, 10);  // the earliest time counts, in both bands
  EXPECT_TRUE(a->Stale().empty());
  std::this_thread::sleep_until(due);
  EXPECT_EQ(a->Stale(), (gfx::Bands{{221, 311}}));
  draw();
  EXPECT_TRUE(a->Stale().empty());
}

TEST_F(Redraw, OutputInTheRowsThatShowIt) {
  auto out = [&](std::string_view s) { onTask([&] { run->out(s); }); };
  const struct {
    const char* what;
    std::optional<std::pair<double, double>> shownIn;
    const char* output;
    gfx::Bands want;
  } cases[] = {
      {"a line, shown in a box", std::pair{256.0, 250.0}, "a line\n", {{255, 507}}},
      {"part of one", std::pair{256.0, 250.0}, "part", {{255, 507}}},
      {"a line shown nowhere", std::pair{256.0, 0.0}, "a line\n", {}},
      {"a line, where it shows unsaid", std::nullopt, "a line\n", {gfx::Rows::all()}},
      {"a progress line changes the step too", std::pair{256.0, 250.0}, "[2/3] Building\n", {gfx::Rows::all()}},
  };
  for (const auto& c : cases) {
    draw();
    if (c.shownIn) a->drawn->notes.outputIn(c.shownIn->first, c.shownIn->second);
    out(c.output);
    EXPECT_EQ(a->Stale(), c.want) << c.what;
  }
}

// The wheel moves the details box's view: its rows alone are repainted, and only when it moved.
TEST_F(Redraw, TheWheelRepaintsTheDetailsBoxRows) {
  std::deque<std::string> lines;
  for (int i = 0; i < 40; ++i) lines.push_back("line " + std::to_string(i));
  stageWork(*a, {.lines = lines, .details = true});
  auto turn = [&](int notches) {
    gfx::input().wheel = notches;
    a->Update();
    gfx::input().wheel = 0;
    return a->Stale();
  };
  // The progress bar's sweep is repainted at every update.
  const gfx::Rows sweep{195, 211}, box{255, 507};
  draw();
  EXPECT_EQ(turn(0), (gfx::Bands{sweep}));
  EXPECT_EQ(turn(-1), (gfx::Bands{sweep})) << "already at the bottom";
  EXPECT_EQ(turn(1), (gfx::Bands{box, sweep}));
  draw();
  EXPECT_EQ(turn(0), (gfx::Bands{sweep}));
  EXPECT_EQ(turn(-1), (gfx::Bands{box, sweep}));
  a->details = false;
  ++a->acted;
  draw();
  EXPECT_EQ(turn(1), (gfx::Bands{sweep})) << "the box hidden";
}

// A download's progress changes the step line alone: its row is repainted, no more, and only
// where the screen said it shows.
TEST_F(Redraw, DownloadProgressInTheStepLinesRows) {
  {
    a->show(workScreen);
    auto s = a->shared.lock();
    ++s->changes;
    // The clock's next second, whose rows come due by themselves, an hour away.
    s->start = std::chrono::steady_clock::now() + 1h;
  }
  auto show = [&](std::string text) { onTask([&] { run->showFetch(std::move(text), 0.5); }); };
  draw();
  show("Getting the recomp's source: 1.0 of 2.0 MB");
  EXPECT_EQ(a->Stale(), (gfx::Bands{{157, 191}}));
  draw();
  EXPECT_TRUE(a->Stale().empty());
  a->drawn->notes.statusRows.reset();
  show("Getting the recomp's source: 1.5 of 2.0 MB");
  EXPECT_EQ(a->Stale(), (gfx::Bands{gfx::Rows::all()}));
}

TEST_F(Redraw, ScreenshotCapturesAreDrawnOnSchedule) {
  a->shots.dir = (home.path() / "shots").string();
  for (int n = 1; n <= 56; ++n) {
    a->Layout(900, 580);
    a->Update();
    const gfx::Bands rows = a->Stale();
    if (n % 8 == 7 || n % 8 == 1) {
      EXPECT_EQ(rows, gfx::Bands{gfx::Rows::all()}) << "captured or staged at " << n;
    } else {
      screen scr;
      { scr = a->shared.lock()->scr; }
      // Between the staging and the capture only the work screen's sweep moves.
      EXPECT_EQ(rows.empty(), scr != workScreen) << n;
    }
    const int shot = a->shots.n;
    if (!rows.empty()) draw();
    EXPECT_EQ(a->shots.n, shot + (n % 8 == 7)) << n;
    if (n % 8 == 7) {
      EXPECT_TRUE(a->Stale().empty()) << "captured once: " << n;
    }
  }
}


namespace {

// The first row in which two frames of the same size differ; -1 when they are the same.
int firstDifference(const gfx::Image& x, const gfx::Image& y) {
  cairo_surface_flush(x.surface());
  cairo_surface_flush(y.surface());
  const int stride = cairo_image_surface_get_stride(x.surface());
  for (int row = 0; row < x.height(); ++row)
    if (std::memcmp(cairo_image_surface_get_data(x.surface()) + row * stride,
                    cairo_image_surface_get_data(y.surface()) + row * stride, std::size_t(x.width()) * 4) != 0)
      return row;
  return -1;
}

// A frame painted whole at every update, beside one that repaints only what Stale names, clipped
// as the loop clips it (presses aside, which the loop follows with a whole frame).
struct Twin {
  App& a;
  int w, h;
  gfx::Image whole, kept;
  int repaints = 0, bands = 0;

  Twin(App& app, std::pair<int, int> size) : a(app), w(size.first), h(size.second), whole(w, h), kept(w, h) {}

  // One update; `beforeDrawing` runs between Stale and the drawing. The first row in which the
  // two frames differ, -1 when they are the same.
  int step(const std::function<void()>& beforeDrawing = {}) {
    a.Layout(900, 580);
    a.Update();
    gfx::input().leftHeld = 0;
    const gfx::Bands rows = a.Stale();
    if (beforeDrawing) beforeDrawing();
    a.Draw(whole);
    if (!rows.empty()) {
      gfx::Image img(kept.surface());
      for (const gfx::Rows& r : rows)
        cairo_rectangle(img.cr(), 0, std::max(r.top, 0), w, std::min(r.bottom, h) - std::max(r.top, 0));
      cairo_clip(img.cr());
      a.Draw(img);
      ++repaints;
      bands += rows != gfx::Bands{gfx::Rows::all()};
    }
    return firstDifference(whole, kept);
  }
};

}  // namespace

// Whatever changes, repainting only the rows that Stale names gives, pixel for pixel, the frame
// that painting all of it gives: on the work screen its sweep at every update, its clock's next
// second, output lines with and without details, progress, the details button.
TEST_F(Redraw, RepaintingTheStaleRowsGivesTheWholeFrame) {
  for (double k : {1.0, 1.5, 2.0}) {
    gfx::input() = {};
    gfx::input().scale = k;
    // The next second comes soon.
    stageWork(*a, {.step = 3, .stepText = "Undertow: finding every function", .took = 61s + 900ms});
    a->drawn.reset();
    // The clock's next second after `t`, as the work screen counts them from the start.
    auto nextSecond = [&](std::chrono::steady_clock::time_point t) {
      const auto start = a->shared.lock()->start;
      return start + std::chrono::floor<std::chrono::seconds>(t - start) + 1s;
    };
    Twin t(*a, a->Layout(900, 580));
    for (int n = 1; n <= 120; ++n) {
      if (n == 10) std::this_thread::sleep_until(nextSecond(a->frameTime));  // past the second shown
      if (n % 7 == 0) onTask([&] { run->out("  compiling func_" + std::to_string(n) + ".cpp\n"); });
      if (n == 45) onTask([&] { run->out(std::string(30, '\n')); });
      // The details box scrolled back, held there while output comes, and forward again.
      gfx::input().wheel = n == 50 ? 2 : n == 52 ? 1 : n == 70 ? -5 : 0;
      if (n % 11 == 0) onTask([&] { run->out("partial line " + std::to_string(n)); });
      if (n == 60) onTask([&] { run->out("[4/11] Undertow: writing the functions\n"); });
      if (n % 5 == 0) onTask([&] { run->showFetch("Unpacking: " + std::to_string(n * 37) + " of 4,440 files", -1); });
      if (n == 30 || n == 80) {  // a press on Show details, then on Hide details
        gfx::input().x = 116 * k;
        gfx::input().y = 538 * k;
        gfx::input().leftHeld = 1;
      }
      if (n == 40) {
        a->shared.lock()->start = std::chrono::steady_clock::now() - 100s - 950ms;
        ++a->shared.lock()->changes;
      }
      // At 41 the next second comes between the look at the clock and the drawing.
      ASSERT_EQ(t.step([&] {
        if (n == 41) std::this_thread::sleep_until(nextSecond(a->lookedAt.value_or(a->frameTime)));
      }),
                -1)
          << "scale " << k << ", update " << n;
    }
    EXPECT_EQ(a->details, false);
    // The sweep repaints its rows at every update; little else is repainted whole.
    EXPECT_EQ(t.repaints, 120) << k;
    EXPECT_GE(t.bands, 110) << k;
  }
}

// The pointer moved across every still screen: the frame is repainted when the pointer goes onto
// or off a button or a tile, not at other moves, and is always the frame painted whole.
TEST_F(Redraw, PointerMovesRepaintWhenTheyCrossAButton) {
  a->launchers = {a->repoDir() + "/Test Verge (recomp).sh", a->repoDir() + "/Extra (recomp).sh"};
  a->logPath = "x";
  for (screen s : {startScreen, chooseScreen, doneScreen, failScreen})
    for (double k : {1.0, 2.0}) {
      gfx::input() = {};
      gfx::input().scale = k;
      {
        a->show(s);
        a->shared.lock()->reason = "The disc is scratched.";
        ++a->shared.lock()->changes;
      }
      a->drawn.reset();
      Twin t(*a, a->Layout(900, 580));
      ASSERT_EQ(t.step(), -1);
      int moves = 0;
      for (double y : {65.0, 170.0, 200.0, 300.0, 505.0, 538.0})
        for (double x = 20; x < 890; x += 23, ++moves) {
          gfx::input().x = x * k;
          gfx::input().y = y * k;
          ASSERT_EQ(t.step(), -1) << "screen " << s << ", scale " << k << ", at " << x << "," << y;
        }
      EXPECT_GT(t.repaints, 1) << "screen " << s << ", scale " << k;
      EXPECT_LT(t.repaints, moves / 3) << "screen " << s << ", scale " << k;
    }
}

// The screenshot mode's files are the same, byte for byte, as when every update draws all.
TEST_F(Redraw, ScreenshotsAsWhenEveryUpdateDrawsAll) {
  struct Always : Driven {
    using Driven::Driven;
    gfx::Bands Stale() override { return {gfx::Rows::all()}; }
  };
  const std::string tmp = (home.path() / "tmp").string();
  std::filesystem::create_directories(tmp);
  EnvVar tmpDir("TMPDIR", tmp);
  auto files = [&](bool always, double scale) {
    gfx::input() = {};
    gdkScale.set(scale == 1 ? "1" : "2");
    auto made = newApp();
    EXPECT_TRUE(made.has_value());
    App& app = **made;
    app.shots.dir = (home.path() / (always ? "always" : "stale") / std::to_string(int(scale))).string();
    std::unique_ptr<Driven> d = always ? std::make_unique<Always>(app) : std::make_unique<Driven>(app);
    d->last = 1000;
    EXPECT_FALSE(gfx::RunGame(*d, {"shots", 900, 580}));
    std::map<std::string, std::string> read;
    for (const auto& e : std::filesystem::directory_iterator(app.shots.dir)) {
      std::ifstream f(e.path(), std::ios::binary);
      read[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(f), {});
    }
    return std::pair{read, d->drawnAt.size()};
  };
  for (double scale : {1.0, 2.0}) {
    auto [want, everyUpdate] = files(true, scale);
    auto [got, drawn] = files(false, scale);
    EXPECT_EQ(want.size(), 7u);
    ASSERT_EQ(got.size(), want.size());
    for (const auto& [name, bytes] : want) EXPECT_TRUE(got[name] == bytes) << name << " at scale " << scale;
    EXPECT_LT(drawn, everyUpdate) << "scale " << scale;
  }
}

// The start screen looks at the game folder by itself: files put in place (or taken away) are
// drawn within about a second, and a look that finds what the screen shows draws nothing. The
// loop keeps to 30 updates a second at most, so 60 updates take two seconds at least.
TEST_F(Redraw, StartScreenNoticesTheGameFilesComingAndGoing) {
  const std::string inBuild = pathText(pathOf(a->repoDir()) / "game");
  const std::filesystem::path chosen = home.path() / "Games" / "Test Verge";
  auto put = [](const std::filesystem::path& dir) {
    writeFile(dir / "verge.iso", "");
    writeFile(dir / "PATCH.EXE", "");
  };
  const struct {
    const char* what;
    std::function<void()> before;  // the game as start-up found it
    std::function<void()> change;  // what the user does while the screen shows
    bool ready;                    // whether the screen shows the game found then
    std::string folder;            // and where
  } cases[] = {
      {"put in the build folder with no game found", [] {}, [&] { put(inBuild); }, true, inBuild},
      {"taken from the folder found",
       [&] {
         put(chosen);
         a->st.Game = chosen.string();
       },
       [&] { std::filesystem::remove(chosen / "PATCH.EXE"); }, false, chosen.string()},
      {"put back in the folder chosen before",
       [&] {
         writeFile(chosen / "verge.iso", "");
         a->st.Game = chosen.string();
       },
       [&] { writeFile(chosen / "patch.exe", ""); }, true, chosen.string()},
  };
  for (const auto& c : cases) {
    std::error_code ec;
    std::filesystem::remove_all(home.path() / "Games", ec);
    std::filesystem::remove_all(inBuild, ec);
    a->st.Game.clear();
    a->frame = 0;
    a->drawn.reset();
    a->nextGameLook = {};
    c.before();
    Driven d(*a);
    d.last = 130;
    d.before = {{70, c.change}};
    ASSERT_FALSE(gfx::RunGame(d, {"redraw", 900, 580})) << c.what;
    ASSERT_EQ(d.drawnAt.size(), 2u) << c.what;
    EXPECT_EQ(d.drawnAt[0], 1) << c.what;
    EXPECT_GE(d.drawnAt[1], 70) << c.what;
    EXPECT_EQ(a->m.isGame(a->st.Game), c.ready) << c.what;
    EXPECT_EQ(a->st.Game, c.folder) << c.what;
  }
}
