// Clean's throughput over realistic build output in 4096-byte reads, beside the rate at which our
// pseudo terminal delivers the same bytes from a child that prints them (what a setup can reach).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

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
                      "funcs_%05x.cpp.o\x1b[0m\n", i % 101, f % 0xfffff);
        break;
      case 1:
        std::snprintf(line, sizeof line,
                      "\r[%u/48211] Building CXX object recomp/CMakeFiles/recomp.dir/"
                      "func_800%05X.cpp.o\x1b[K", i, f % 0xfffff);
        break;
      case 2:
        std::snprintf(line, sizeof line,
                      "\x1b[01m\x1b[K/build/src/recomp/funcs_%05x.cpp:%u:%u:\x1b[m\x1b[K "
                      "\x1b[01;35m\x1b[Kwarning: \x1b[m\x1b[Kunused variable '\x1b[01m\x1b[Kctx_%u"
                      "\x1b[m\x1b[K' [\x1b[01;35m\x1b[K-Wunused-variable\x1b[m\x1b[K]\n",
                      f % 0xfffff, f % 9000, f % 80, i);
        break;
      case 3:
        std::snprintf(line, sizeof line, "  %5u |     ctx->r%u = ADD32(ctx->r%u, 0x%04X);\n",
                      f % 9000, f % 32, (f >> 5) % 32, f & 0xffff);
        break;
      case 4:
        std::snprintf(line, sizeof line, "[%u/12] Recompiling the game's functions\r\n", i % 12 + 1);
        break;
      case 5:
        std::snprintf(line, sizeof line, "\rExtracting assets %3u%% [%.*s%*s]", i % 101,
                      static_cast<int>(i % 41), "========================================",
                      static_cast<int>(40 - i % 41), "");
        break;
      case 6:
        std::snprintf(line, sizeof line, "\x1b[1m\x1b[34m-- \x1b[0mFound recomp tool: /build/tools/"
                      "N64Recomp (found version \"1.%u.%u\")\r\n", f % 10, i % 100);
        break;
      default:
        // Now and then a redraw as a console host renders it: cursor hidden, moved to a row's
        // start, the line erased and a trailing space as a forward move.
        if (i % 64 == 7)
          std::snprintf(line, sizeof line,
                        "\x1b[?25l\x1b[%u;1HLinking CXX executable game\x1b[K\x1b[1C\x1b[?25h\n",
                        i % 50 + 1);
        else
          std::snprintf(line, sizeof line,
                        "[%3u%%] \x1b[32m\x1b[1mLinking CXX static library librecomp_%u.a\x1b[0m\n",
                        i % 101, f % 64);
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

void BM_Clean(benchmark::State& state) {
  const std::string& s = sample();
  for (auto _ : state) {
    std::size_t out = 0;
    for (std::size_t at = 0; at < s.size(); at += chunk)
      out += term::Clean(std::string_view(s).substr(at, chunk)).size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
}

void BM_PseudoTerminal(benchmark::State& state) {
  const std::string& s = sample();
  const auto file = std::filesystem::temp_directory_path() /
                    ("clean_bench_" + std::to_string(::getpid()) + ".txt");
  std::ofstream(file, std::ios::binary) << s;
  for (auto _ : state) {
    auto p = term::Start({}, "cat", {file.string()});
    if (!p) {
      state.SkipWithError(p.error().text.c_str());
      break;
    }
    char buf[chunk];
    std::size_t got = 0;
    while (true) {
      auto n = (*p)->Read(buf, sizeof buf);
      if (!n || *n == 0) break;
      got += *n;
    }
    (*p)->Wait();
    if (got != s.size()) {
      state.SkipWithError("the terminal lost bytes");
      break;
    }
  }
  std::filesystem::remove(file);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
}

}  // namespace

BENCHMARK(BM_Clean)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PseudoTerminal)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
