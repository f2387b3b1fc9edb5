// Clean's throughput over realistic build output in 4096-byte reads, beside the rate at which our
// pseudo terminal delivers the same bytes from a child that prints them (what a setup can reach).
#include <benchmark/benchmark.h>


#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scratch.h"
#include "term/term.h"

namespace {

constexpr std::size_t chunk = 4096;

// Build output as compilers, CMake, ninja and a setup's own steps print it on Linux: colours,
// erased lines, bare-CR progress, both line ends.
std::string buildOutput(std::size_t size) {
  std::string s;
  char line[512];
  for (unsigned i = 0; s.size() < size; ++i) {
    const unsigned f = i * 2654435761u;
    switch (i % 8) {
      case 0:
        std::snprintf(line, sizeof line,
                      "[%3u%%] \x1b[32mBuilding CXX object src/CMakeFiles/game.dir/recomp/"
                      "funcs_%05x.cpp.o\x1b[0m\n",
                      i % 101, f % 0xfffff);
        break;
      case 1:
        std::snprintf(line, sizeof line,
                      "\r[%u/48211] Building CXX object recomp/CMakeFiles/recomp.dir/"
                      "func_800%05X.cpp.o\x1b[K",
                      i, f % 0xfffff);
        break;
      case 2:
        std::snprintf(line, sizeof line,
                      "\x1b[01m\x1b[K/build/src/recomp/funcs_%05x.cpp:%u:%u:\x1b[m\x1b[K "
                      "\x1b[01;35m\x1b[Kwarning: \x1b[m\x1b[Kunused variable '\x1b[01m\x1b[Kctx_%u"
                      "\x1b[m\x1b[K' [\x1b[01;35m\x1b[K-Wunused-variable\x1b[m\x1b[K]\n",
                      f % 0xfffff, f % 9000, f % 80, i);
        break;
      case 3:
        std::snprintf(line, sizeof line, "  %5u |     ctx->r%u = ADD32(ctx->r%u, 0x%04X);\n", f % 9000, f % 32,
                      (f >> 5) % 32, f & 0xffff);
        break;
      case 4: std::snprintf(line, sizeof line, "[%u/12] Recompiling the game's functions\r\n", i % 12 + 1); break;
      case 5:
        std::snprintf(line, sizeof line, "\rExtracting assets %3u%% [%.*s%*s]", i % 101, static_cast<int>(i % 41),
                      "========================================", static_cast<int>(40 - i % 41), "");
        break;
      case 6:
        std::snprintf(line, sizeof line,
                      "\x1b[1m\x1b[34m-- \x1b[0mFound recomp tool: /build/tools/"
                      "N64Recomp (found version \"1.%u.%u\")\r\n",
                      f % 10, i % 100);
        break;
      default:
        // Now and then a redraw as a console host renders it: cursor hidden, moved to a row's
        // start, the line erased and a trailing space as a forward move.
        if (i % 64 == 7)
          std::snprintf(line, sizeof line, "\x1b[?25l\x1b[%u;1HLinking CXX executable game\x1b[K\x1b[1C\x1b[?25h\n",
                        i % 50 + 1);
        else
          std::snprintf(line, sizeof line,
                        "[%3u%%] \x1b[32m\x1b[1mLinking CXX static library librecomp_%u.a\x1b[0m\n", i % 101, f % 64);
    }
    s += line;
  }
  s.resize(size);
  return s;
}

const std::string& sample() {
  static const std::string s = buildOutput(32 << 20);
  return s;
}

std::size_t cleanAll(const std::string& s) {
  std::size_t out = 0;
  for (std::size_t at = 0; at < s.size(); at += chunk)
    out += term::Clean(std::string_view(s).substr(at, chunk)).size();
  return out;
}

// The sample in a file, for a child to print.
class SampleFile {
 public:
  SampleFile() { std::ofstream(path_, std::ios::binary) << sample(); }
  std::string path() const { return path_.string(); }

 private:
  Scratch dir_{"clean-bench"};
  std::filesystem::path path_ = dir_ / "sample.txt";
};

// Reads what `cat` prints of the file through our pseudo terminal, 4096 bytes at a time; an
// error when it cannot start or bytes go missing.
Failure readThroughTerminal(const SampleFile& file) {
  auto p = term::Start({}, "cat", {file.path()});
  if (!p) return p.error();
  char buf[chunk];
  std::size_t got = 0;
  while (true) {
    auto n = (*p)->Read(buf, sizeof buf);
    if (!n || *n == 0) break;
    got += *n;
  }
  (*p)->Wait();
  if (got != sample().size()) return Error{"the terminal lost bytes"};
  return std::nullopt;
}

void BM_Clean(benchmark::State& state) {
  const std::string& s = sample();
  for (auto _ : state) benchmark::DoNotOptimize(cleanAll(s));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
}

void BM_PseudoTerminal(benchmark::State& state) {
  const SampleFile file;
  for (auto _ : state) {
    if (auto e = readThroughTerminal(file)) {
      state.SkipWithError(e->text.c_str());
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sample().size()));
}

// Both, back to back in each iteration, so that a busy machine slows the pair alike: the median
// of Clean's rate over the terminal's.
void BM_CleanOverTerminal(benchmark::State& state) {
  using clock = std::chrono::steady_clock;
  const SampleFile file;
  std::vector<double> clean, terminal, ratios;
  const double mb = static_cast<double>(sample().size()) / 1e6;
  for (auto _ : state) {
    const auto t0 = clock::now();
    benchmark::DoNotOptimize(cleanAll(sample()));
    const auto t1 = clock::now();
    if (auto e = readThroughTerminal(file)) {
      state.SkipWithError(e->text.c_str());
      return;
    }
    const auto t2 = clock::now();
    clean.push_back(mb / std::chrono::duration<double>(t1 - t0).count());
    terminal.push_back(mb / std::chrono::duration<double>(t2 - t1).count());
    ratios.push_back(clean.back() / terminal.back());
  }
  auto median = [](std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  state.counters["clean_MBps"] = median(clean);
  state.counters["terminal_MBps"] = median(terminal);
  state.counters["ratio"] = median(ratios);
}

}  // namespace

BENCHMARK(BM_Clean)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PseudoTerminal)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CleanOverTerminal)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);
BENCHMARK_MAIN();
