// The build's output path: Clean and out over a realistic build log in 4096-byte chunks, the
// rate our pseudo terminal delivers the same bytes at (the ceiling), and how long a frame waits
// for mu while out runs on another thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "run/build_run.h"
#include "env_var.h"
#include "scratch.h"
#include "start.h"
#include "term/term.h"

namespace fs = std::filesystem;

namespace {

// About 32 MB of what a recomp's setup prints: coloured compiler lines, progress lines, warnings
// with tabs, and a download meter redrawn with carriage returns.
const std::string& sample() {
  static const std::string s = [] {
    std::string out;
    int n = 0;
    while (out.size() < (32u << 20)) {
      ++n;
      out += "\x1b[32m[" + std::to_string(n % 4000) +
             "/4000]\x1b[0m Building CXX object "
             "src/recomp/CMakeFiles/recomp.dir/funcs/func_" +
             std::to_string(n) + ".cpp.o\r\n";
      if (n % 7 == 0)
        out += "\x1b[1m/work/src/funcs/func_" + std::to_string(n) +
               ".cpp:12:5: \x1b[35mwarning:\x1b[0m unused variable 'ctx'\r\n\tint ctx = 0;\r\n";
      if (n % 50 == 0)
        for (int p = 0; p <= 100; p += 10) out += "\r  downloading assets " + std::to_string(p) + "%";
      if (n % 50 == 0) out += "\r\n";
    }
    return out;
  }();
  return s;
}

std::unique_ptr<App> makeApp() {
  static Scratch home("output-bench");
  static EnvVar homeVar("HOME", home.path().string()), config("XDG_CONFIG_HOME", home.path().string());
  auto app = newApp();
  if (!app) std::abort();
  return std::move(*app);
}

void BM_CleanThenOut(benchmark::State& state) {
  auto app = makeApp();
  const std::string& s = sample();
  BuildRun run(*app);
  run.log = BuildLog(FilePtr(std::fopen("/dev/null", "w")));
  for (auto _ : state) {
    for (std::size_t at = 0; at < s.size(); at += 4096) run.out(term::Clean(std::string_view(s).substr(at, 4096)));
  }
  state.SetBytesProcessed(std::int64_t(state.iterations() * s.size()));
}
BENCHMARK(BM_CleanThenOut)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_OutOnly(benchmark::State& state) {
  auto app = makeApp();
  std::vector<std::string> cleaned;
  const std::string& s = sample();
  for (std::size_t at = 0; at < s.size(); at += 4096)
    cleaned.push_back(term::Clean(std::string_view(s).substr(at, 4096)));
  std::size_t bytes = 0;
  for (const auto& c : cleaned) bytes += c.size();
  BuildRun run(*app);
  for (auto _ : state)
    for (const auto& c : cleaned) run.out(c);
  state.SetBytesProcessed(std::int64_t(state.iterations() * bytes));
}
BENCHMARK(BM_OutOnly)->Unit(benchmark::kMillisecond)->MinTime(2);

// The same bytes through our pseudo terminal from `cat`: what a setup can deliver at most.
void BM_PtyRead(benchmark::State& state) {
  Scratch dir("output-bench-sample");
  fs::path file = dir / "sample.txt";
  std::ofstream(file, std::ios::binary) << sample();
  std::vector<char> buf(4096);
  for (auto _ : state) {
    auto proc = term::Start(dir.path(), "cat", {file.string()});
    if (!proc) {
      state.SkipWithError(proc.error().text.c_str());
      break;
    }
    for (;;) {
      auto n = (*proc)->Read(buf.data(), buf.size());
      if (!n || *n == 0) break;
    }
    (*proc)->Wait();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations() * sample().size()));
}
BENCHMARK(BM_PtyRead)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

// A frame takes mu every 2 ms while the build task's loop (Clean, then out) runs flat out on
// another thread: the typical, the 99th percentile and the longest wait.
void BM_FrameWaitForMu(benchmark::State& state) {
  auto app = makeApp();
  const std::string& s = sample();
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    BuildRun run(*app);
    while (!stop)
      for (std::size_t at = 0; at < s.size() && !stop; at += 4096)
        run.out(term::Clean(std::string_view(s).substr(at, 4096)));
  });
  std::vector<double> waits;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    { benchmark::DoNotOptimize(app->shared.lock()->lines.back().size()); }
    waits.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  stop = true;
  writer.join();
  std::sort(waits.begin(), waits.end());
  state.counters["median_us"] = waits[waits.size() / 2];
  state.counters["p99_us"] = waits[waits.size() * 99 / 100];
  state.counters["max_us"] = waits.back();
}
BENCHMARK(BM_FrameWaitForMu)->Iterations(1500)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
