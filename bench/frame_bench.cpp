// The drawing kit's costs: a header frame with a dozen texts and shapes at scale 1 and 2, the
// width of a short text, and shortening a 5,000-character line, beside shortening it with one
// measurement per step; and whole frames (header and screen, as Draw paints them) of the start
// screen, with the game found and not found under a five-line note, of the choose screen with
// seven targets, of the work screen over 5,000 long output lines (also as the loop repaints it
// while only its sweep moves), the done screen with five launchers and the fail screen with a
// four-line reason, at scale 1 and 2.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdlib>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <vector>

#include "base/embedded.h"
#include "gfx/text.h"
#include "scratch.h"
#include "staged_work.h"
#include "start.h"

namespace fs = std::filesystem;

namespace {

std::unique_ptr<App> makeApp(double k) {
  auto app = std::make_unique<App>();
  app->kit.k = k;
  app->kit.accent = rgb(0xd0342c);
  if (auto err = loadFonts(app->kit)) std::abort();
  return app;
}

// Every text shaped anew, as if never seen: what the kit's own work costs, without the shapings
// that faces keep from earlier frames.
void forget(App& app) {
  for (auto& [key, f] : app.kit.faces) f->shapings = {};
}

std::string longLine() {
  std::string line = "g++ -std=c++23 -O2";
  for (int i = 0; line.size() < 5000; ++i) line += " -I/work/build/recomp/include/module" + std::to_string(i);
  return line.substr(0, 5000);
}

// What the header and a start screen put on every frame.
void frame(App& app, gfx::Image& img) {
  app.kit.nextHits.clear();
  app.kit.hover = false;
  app.kit.rect(img, 0, 0, 900, 580, bg);
  app.kit.rect(img, 0, 0, 900, 96, {11, 14, 20, 255});
  app.kit.rect(img, 0, 92, 900, 4, app.kit.accent);
  app.kit.text(img, "Cobalt Verge", 36, 20, 28, bold, ink);
  app.kit.text(img, "Recompiled for your computer, from your own copy of the game", 36, 58, 15, regular, dim);
  const std::string version = "v1.4.2-3-gdeadbee";
  app.kit.text(img, version, 864 - app.kit.width(version, 13, mono), 26, 13, mono, dim);
  const std::string update = "v1.5.0 is out: download";
  const double w = app.kit.width(update, 15, regular);
  app.kit.button(img, 864 - (w + 32), 50, w + 32, 30, update, false, true, [] {});
  app.kit.card(img, 120, 120, "GAME FOLDER");
  app.kit.dot(img, 62, 166, good);
  app.kit.text(img, "Found in your Steam library", 76, 156, 15, regular, ink);
  app.kit.text(img, app.kit.fit("/home/player/.local/share/Steam/steamapps/common/Cobalt Verge", 13, mono, 600), 56,
               190, 13, mono, dim);
  app.kit.button(img, 700, 150, 140, 40, "Choose folder…", false, true, [] {});
  app.kit.card(img, 256, 96, "BUILD FOLDER");
  app.kit.text(img, app.kit.fit("/home/player/recomp/cobalt-verge-recomp", 13, mono, 600), 56, 296, 13, mono, ink);
  int y = 376;
  for (const auto& line :
       app.kit.wrap("The first build downloads the toolchain and takes a while; later builds reuse "
                    "it. Nothing of the game leaves your computer.",
                    15, regular, 828)) {
    app.kit.text(img, line, 36, y, 15, regular, dim);
    y += 22;
  }
  app.kit.button(img, 36, 470, 300, 58, "Build my recomp", true, true, [] {});
  app.kit.text(img, app.kit.fit("Could not open the folder: permission denied", 14, regular, 828), 36, 548, 14,
               regular, warn);
}

void BM_Frame(benchmark::State& state) {
  const double k = double(state.range(0));
  auto app = makeApp(k);
  gfx::Image img(int(900 * k), int(580 * k));
  frame(*app, img);  // faces made once, as on the first frame
  for (auto _ : state) {
    frame(*app, img);
    cairo_surface_flush(img.surface());
  }
}
BENCHMARK(BM_Frame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_Width40(benchmark::State& state) {
  auto app = makeApp(1);
  const std::string s = "Downloading cobalt-verge-recomp (v1.4.2)";
  for (auto _ : state) {
    forget(*app);
    benchmark::DoNotOptimize(app->kit.width(s, 15, regular));
  }
}
BENCHMARK(BM_Width40)->Unit(benchmark::kMicrosecond);

void BM_FitLongLine(benchmark::State& state) {
  auto app = makeApp(1);
  const std::string line = longLine();
  for (auto _ : state) {
    forget(*app);
    benchmark::DoNotOptimize(app->kit.fit(line, 12, mono, 796));
  }
}
BENCHMARK(BM_FitLongLine)->Unit(benchmark::kMicrosecond);

// One measurement per step, from the whole line down: what the fast search replaces.
std::string fitStepByStep(App& app, const std::string& s, double size, int kind, double w) {
  const std::vector<std::size_t> cps = codePoints(s);
  const std::size_t count = cps.size() - 1;
  std::string cur = s;
  for (std::size_t n = count / 2; n > 4 && app.kit.width(cur, size, kind) > w; --n) {
    const std::size_t m = n / 2;
    cur = s.substr(0, cps[m]) + " … " + s.substr(cps[count - m]);
  }
  return cur;
}

void BM_FitLongLineStepByStep(benchmark::State& state) {
  auto app = makeApp(1);
  const std::string line = longLine();
  for (auto _ : state) {
    forget(*app);
    benchmark::DoNotOptimize(fitStepByStep(*app, line, 12, mono, 796));
  }
}
BENCHMARK(BM_FitLongLineStepByStep)->Unit(benchmark::kMillisecond)->Iterations(3);

// Five lines of a start screen's note at its width.
const std::string fiveLineNote =
    "Choose the folder that holds the game's disc images (.iso) and its patch program. The first build takes 20 to "
    "40 minutes and needs about 12 GB of free disk space and 8 GB of memory. The setup installs the tools it needs "
    "when they are missing: Git, CMake, Ninja, LLVM and Python. Later builds reuse what the first one fetched and "
    "take a few minutes. Nothing of the game leaves your computer; the recomp's source comes from its code host at "
    "the revision of this installer, and the build folder can be removed at any time.";

void BM_WrapNote(benchmark::State& state) {
  auto app = makeApp(1);
  for (auto _ : state) {
    forget(*app);
    benchmark::DoNotOptimize(app->kit.wrap(fiveLineNote, 15, regular, 828));
  }
}
BENCHMARK(BM_WrapNote)->Unit(benchmark::kMicrosecond);

// One measurement per word (the note has one paragraph and plain spaces): what the estimate from
// one shaping replaces.
std::vector<std::string> wrapWordByWord(App& app, const std::string& s, double size, int kind, double w) {
  std::vector<std::string> out;
  std::string line;
  for (std::size_t from = 0; from < s.size();) {
    std::size_t to = std::min(s.find(' ', from), s.size());
    std::string word = s.substr(from, to - from);
    from = to + 1;
    if (!line.empty() && app.kit.width(line + " " + word, size, kind) > w) {
      out.push_back(line);
      line = word;
    } else {
      line = line.empty() ? word : line + " " + word;
    }
  }
  out.push_back(line);
  return out;
}

void BM_WrapNoteWordByWord(benchmark::State& state) {
  auto app = makeApp(1);
  if (wrapWordByWord(*app, fiveLineNote, 15, regular, 828) != app->kit.wrap(fiveLineNote, 15, regular, 828))
    state.SkipWithError("not the same lines");
  for (auto _ : state) {
    forget(*app);
    benchmark::DoNotOptimize(wrapWordByWord(*app, fiveLineNote, 15, regular, 828));
  }
}
BENCHMARK(BM_WrapNoteWordByWord)->Unit(benchmark::kMicrosecond);

// The test game's App at scale k, with a game folder that holds the game (removed at the end).
struct GameApp {
  std::unique_ptr<App> app;
  Scratch steam{"frame-bench"};
  fs::path game = steam / "steamapps" / "common" / "Test Verge";

  explicit GameApp(double k) : app(makeApp(k)) {
    app->m = *loadManifest(*gameFS("game/launcher.json"));
    app->st.Root = "/home/player/recomp";
    fs::create_directories(game);
    std::ofstream(game / "disc.iso");
    std::ofstream(game / "patch.exe");
    gfx::input() = {};
    gfx::input().scale = k;
  }
};

// Draw, from the first frame's faces on, as the loop calls it.
void drawFrames(benchmark::State& state, App& app) {
  gfx::Image img(int(900 * app.kit.k), int(580 * app.kit.k));
  app.Draw(img);
  for (auto _ : state) {
    app.Draw(img);
    cairo_surface_flush(img.surface());
  }
}

void BM_StartScreen(benchmark::State& state) {
  GameApp g(double(state.range(0)));
  App& app = *g.app;
  app.m.Note = {{"default", fiveLineNote}};
  if (app.kit.wrap(perOS(app.m.Note), 15, regular, 828).size() != 5)
    state.SkipWithError("the note is not five lines");
  if (state.range(1)) {
    app.st.Game = g.game.string();
    app.found = "Found in your Steam library";
  }
  drawFrames(state, app);
}
BENCHMARK(BM_StartScreen)->ArgNames({"scale", "found"})->ArgsProduct({{1, 2}, {1, 0}})->Unit(benchmark::kMillisecond);

void BM_ChooseScreen(benchmark::State& state) {
  GameApp g(double(state.range(0)));
  App& app = *g.app;
  const char* targets[] = {"Undertow", "Cobalt Verge", "Cobalt Verge: The Deep", "Harbour Lights",
                           "Ninefold", "Saltmarsh",    "The Lantern Keeper"};
  app.m.Choices.clear();
  for (int i = 0; i < 7; ++i)
    app.m.Choices.push_back({"t" + std::to_string(i), targets[i], i % 3 == 2 ? "" : "About 15 minutes, once"});
  app.st.Picked = {"t0", "t4"};
  app.st.Game = g.game.string();
  app.show(chooseScreen);
  drawFrames(state, app);
}
BENCHMARK(BM_ChooseScreen)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);


// A long build's output: 5,000 lines of 200 characters.
std::deque<std::string> longOutput() {
  std::deque<std::string> lines;
  for (int i = 0; i < 5000; ++i) {
    std::string line = "[" + std::to_string(i) + "] cc -O2 -c src/recomp/function_" + std::to_string(i * 7919) + ".c";
    while (line.size() < 200) line += " -Iinclude/module" + std::to_string(line.size());
    lines.push_back(line.substr(0, 200));
  }
  return lines;
}

// The work screen at step 4 of 11 with its details open over that output.
void BM_WorkScreen(benchmark::State& state) {
  GameApp g(double(state.range(0)));
  App& app = *g.app;
  stageWork(app, {.lines = longOutput(), .details = true});
  app.frame = 23;
  drawFrames(state, app);
}
BENCHMARK(BM_WorkScreen)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The same as the loop repaints it between output lines: only the rows that Stale names, which
// the sweep moves in.
void BM_WorkScreenSweep(benchmark::State& state) {
  GameApp g(double(state.range(0)));
  App& app = *g.app;
  stageWork(app, {.lines = longOutput(), .details = true});
  gfx::Image img(int(900 * app.kit.k), int(580 * app.kit.k));
  app.Draw(img);
  for (auto _ : state) {
    ++app.frame;
    gfx::Image dst(img.surface());
    for (const gfx::Rows& r : app.Stale())
      cairo_rectangle(dst.cr(), 0, std::max(r.top, 0), dst.width(),
                      std::min(r.bottom, dst.height()) - std::max(r.top, 0));
    cairo_clip(dst.cr());
    app.Draw(dst);
    cairo_surface_flush(dst.surface());
  }
}
BENCHMARK(BM_WorkScreenSweep)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The same while the setup prints a new line before every frame, the oldest dropped.
void BM_WorkScreenStreaming(benchmark::State& state) {
  GameApp g(double(state.range(0)));
  App& app = *g.app;
  // Its clock at the steady clock's epoch, as an App that never built has it.
  stageWork(app,
            {.took = std::chrono::steady_clock::now().time_since_epoch(), .lines = longOutput(), .details = true});
  gfx::Image img(int(900 * app.kit.k), int(580 * app.kit.k));
  app.Draw(img);
  std::deque<std::string> next = longOutput();
  for (std::string& line : next) line.replace(0, 1, "(");
  for (auto _ : state) {
    app.shared.lock()->lines.pop_front();
    app.shared.lock()->lines.push_back(next.front());
    next.push_back(std::move(next.front()));
    next.pop_front();
    app.Draw(img);
    cairo_surface_flush(img.surface());
  }
}
BENCHMARK(BM_WorkScreenStreaming)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The done screen with five launchers.
void BM_DoneScreen(benchmark::State& state) {
  GameApp g(double(state.range(0)));
  App& app = *g.app;
  app.show(doneScreen);
  for (const char* name : {"Cobalt Verge", "Cobalt Verge: The Deep", "Harbour Lights", "Ninefold", "Undertow"})
    app.launchers.push_back(app.repoDir() + "/" + name + " (recomp).sh");
  drawFrames(state, app);
}
BENCHMARK(BM_DoneScreen)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The fail screen with a reason of four lines over the long output.
void BM_FailScreen(benchmark::State& state) {
  GameApp g(double(state.range(0)));
  App& app = *g.app;
  app.show(failScreen);
  app.shared.lock()->lines = longOutput();
  app.logPath = "/home/player/recomp/logs/test-verge-recomp-20261231-101500.log";
  app.shared.lock()->reason =
      "The Visual Studio Build Tools did not install. Install them with 'Desktop development with C++', then run "
      "Setup.cmd again. The installer of the tools stopped with exit code 1603, which means that another "
      "installation was running at the same time or that the disk is full. Close other installers, free some "
      "space on the system drive and build again; finished steps are kept, so the next build starts where this one "
      "stopped.";
  if (app.kit.wrap(app.shared.lock()->reason, 16, regular, 828).size() != 4)
    state.SkipWithError("the reason is not four lines");
  drawFrames(state, app);
}
BENCHMARK(BM_FailScreen)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
