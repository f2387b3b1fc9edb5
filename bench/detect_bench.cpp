// What recognising the game folder costs on every frame of the start screen, beside the bare
// folder listing that it cannot avoid.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/manifest.h"
#include "scratch.h"

namespace fs = std::filesystem;

namespace {

// A folder of `n` files, none of them a disc image: every pattern test reads the whole listing.
class Folder {
 public:
  explicit Folder(int n) {
    for (int i = 0; i < n; ++i) std::ofstream(dir_ / ("Track " + std::to_string(i) + ".BIN"));
    std::ofstream(dir_ / "cvpatch.exe");
  }
  std::string path() const { return dir_.path().string(); }

 private:
  Scratch dir_{"detect-bench"};
};

void IsGame(benchmark::State& state) {
  Folder f(static_cast<int>(state.range(0)));
  manifest m;
  m.Game.Files = {"cvpatch.exe", "*.iso"};
  for (auto _ : state) benchmark::DoNotOptimize(m.isGame(f.path()));
}

// The reference: listing the same folder and reading each name, with nothing matched.
void ListOnly(benchmark::State& state) {
  Folder f(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    size_t bytes = 0;
    std::error_code ec;
    for (fs::directory_iterator it(f.path(), ec), end; !ec && it != end; it.increment(ec))
      bytes += it->path().filename().string().size();
    benchmark::DoNotOptimize(bytes);
  }
}

void GlobMatch(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(globMatch("*disc[0-9]*.iso", "cobalt verge disc 1 (europe) (en,fr,de).bin"));
    benchmark::DoNotOptimize(globMatch("*.iso", "cobalt verge disc 2.iso"));
  }
}

}  // namespace

BENCHMARK(IsGame)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(ListOnly)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(GlobMatch);
BENCHMARK_MAIN();
