// The drawing kit's costs: a header frame with a dozen texts and shapes at scale 1 and 2, the
// width of a short text, and shortening a 5,000-character line, beside shortening it with one
// measurement per step.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <vector>

#include "gfx/text.h"
#include "app/app.h"
#include "base/embedded.h"

namespace {

std::unique_ptr<App> makeApp(double k) {
  auto app = std::make_unique<App>();
  app->k = k;
  app->accent = rgb(0xd0342c);
  const char* files[] = {"fonts/NotoSans-Regular.ttf", "fonts/NotoSans-Bold.ttf", "fonts/NotoSansMono-Regular.ttf"};
  for (int i = 0; i < 3; ++i) app->srcs[i] = *loadFontSource(*gameFS(files[i]));
  return app;
}

std::string longLine() {
  std::string line = "g++ -std=c++23 -O2";
  for (int i = 0; line.size() < 5000; ++i) line += " -I/work/build/recomp/include/module" + std::to_string(i);
  return line.substr(0, 5000);
}

// What the header and a start screen put on every frame.
void frame(App& app, gfx::Image& img) {
  app.nextHits.clear();
  app.hover = false;
  app.rect(img, 0, 0, 900, 580, bg);
  app.rect(img, 0, 0, 900, 96, {11, 14, 20, 255});
  app.rect(img, 0, 92, 900, 4, app.accent);
  app.text(img, "Cobalt Verge", 36, 20, 28, bold, ink);
  app.text(img, "Recompiled for your computer, from your own copy of the game", 36, 58, 15, regular, dim);
  const std::string version = "v1.4.2-3-gdeadbee";
  app.text(img, version, 864 - app.width(version, 13, mono), 26, 13, mono, dim);
  const std::string update = "v1.5.0 is out: download";
  const double w = app.width(update, 15, regular);
  app.button(img, 864 - (w + 32), 50, w + 32, 30, update, false, true, [] {});
  app.card(img, 120, 120, "GAME FOLDER");
  app.dot(img, 62, 166, good);
  app.text(img, "Found in your Steam library", 76, 156, 15, regular, ink);
  app.text(img, app.fit("/home/player/.local/share/Steam/steamapps/common/Cobalt Verge", 13, mono, 600), 56, 190,
           13, mono, dim);
  app.button(img, 700, 150, 140, 40, "Choose folder…", false, true, [] {});
  app.card(img, 256, 96, "BUILD FOLDER");
  app.text(img, app.fit("/home/player/recomp/cobalt-verge-recomp", 13, mono, 600), 56, 296, 13, mono, ink);
  int y = 376;
  for (const auto& line : app.wrap("The first build downloads the toolchain and takes a while; later builds reuse "
                                   "it. Nothing of the game leaves your computer.",
                                   15, regular, 828)) {
    app.text(img, line, 36, y, 15, regular, dim);
    y += 22;
  }
  app.button(img, 36, 470, 300, 58, "Build my recomp", true, true, [] {});
  app.text(img, app.fit("Could not open the folder: permission denied", 14, regular, 828), 36, 548, 14, regular, warn);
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
  for (auto _ : state) benchmark::DoNotOptimize(app->width(s, 15, regular));
}
BENCHMARK(BM_Width40)->Unit(benchmark::kMicrosecond);

void BM_FitLongLine(benchmark::State& state) {
  auto app = makeApp(1);
  const std::string line = longLine();
  for (auto _ : state) benchmark::DoNotOptimize(app->fit(line, 12, mono, 796));
}
BENCHMARK(BM_FitLongLine)->Unit(benchmark::kMicrosecond);

// One measurement per step, from the whole line down: what the fast search replaces.
std::string fitStepByStep(App& app, const std::string& s, double size, int kind, double w) {
  std::vector<std::size_t> cps;
  for (std::size_t i = 0; i < s.size(); ++i)
    if ((s[i] & 0xc0) != 0x80) cps.push_back(i);
  const std::size_t count = cps.size();
  cps.push_back(s.size());
  std::string cur = s;
  for (std::size_t n = count / 2; n > 4 && app.width(cur, size, kind) > w; --n) {
    const std::size_t m = n / 2;
    cur = s.substr(0, cps[m]) + " … " + s.substr(cps[count - m]);
  }
  return cur;
}

void BM_FitLongLineStepByStep(benchmark::State& state) {
  auto app = makeApp(1);
  const std::string line = longLine();
  for (auto _ : state) benchmark::DoNotOptimize(fitStepByStep(*app, line, 12, mono, 796));
}
BENCHMARK(BM_FitLongLineStepByStep)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
