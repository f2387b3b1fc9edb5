// A whole build of the test game whose setup prints 200 MB, against the same setup run under
// `script -q` into /dev/null, alternated in one run; prints the medians and the ratio.
// Usage: build_bench [runs] [megabytes]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "start.h"
#include "base/build_info.h"
#include "env_var.h"
#include "fake_host.h"
#include "scratch.h"

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

namespace {

// Realistic build output: coloured progress lines, warnings with tabs, CRLF line ends.
void writeSample(const fs::path& p, std::size_t bytes) {
  std::ofstream out(p, std::ios::binary);
  std::string block;
  // The loop checks the size only before adding, so the block ends just past 1 MiB, on a whole
  // line. n keeps counting while the progress number wraps at 4000.
  for (int n = 1; block.size() < (1u << 20); ++n) {
    block += "\x1b[32m[" + std::to_string(n % 4000) +
             "/4000]\x1b[0m Building CXX object "
             "src/recomp/CMakeFiles/recomp.dir/funcs/func_" +
             std::to_string(n) + ".cpp.o\r\n";
    if (n % 7 == 0) block += "func_" + std::to_string(n) + ".cpp:12:5: warning: unused variable\r\n\tint x;\r\n";
  }
  // Whole blocks only, so the file runs slightly over the request: 200 << 20 bytes takes 200
  // blocks of a little more than 1 MiB each.
  for (std::size_t written = 0; written < bytes; written += block.size()) out << block;
}

// Takes a copy, so the caller's run order survives the sort. An even count gives the upper middle
// value: of four, index 2, the third smallest.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  std::size_t mb = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 200;
  Scratch scratch("build-bench");
  const fs::path& dir = scratch.path();
  fs::create_directories(dir / "game");
  std::ofstream(dir / "game" / "disc.iso") << "iso";
  std::ofstream(dir / "game" / "patch.exe") << "exe";
  fs::path sample = dir / "output.txt";
  writeSample(sample, mb << 20);
  // The setup script finds its input through SAMPLE, in the installer's build and in the reference
  // alike.
  EnvVar home("HOME", dir.string()), config("XDG_CONFIG_HOME", (dir / "config").string()),
      samplePath("SAMPLE", sample.string());

  // After the output it leaves a launcher that holds only a shebang line; the doubled backslash
  // leaves the \n for the shell's printf to expand.
  const std::string setup = "cat \"$SAMPLE\"\nprintf '#!/bin/sh\\n' > 'Test Verge (recomp).sh'\n";
  fake::Host host;
  host.point();
  host.archive("quorvane/test-verge-recomp", std::string(commit),
               fake::archiveOf("test-verge-recomp-" + std::string(commit), {{"setup.sh", setup}}));
  host.archive("quorvane/test-tools", "0123456789abcdef0123456789abcdef01234567",
               fake::archiveOf("test-tools-x", {{"tool.sh", "true\n"}}));
  // The reference runs the same script in a folder of its own.
  fs::create_directories(dir / "ref");
  std::ofstream(dir / "ref" / "setup.sh") << setup;

  std::vector<double> ours, theirs, waits;
  for (int i = 0; i < runs; ++i) {
    auto made = newApp();
    if (!made) {
      std::fprintf(stderr, "%s\n", made.error().text.c_str());
      return 1;
    }
    auto& app = *made;
    app->st.Root = (dir / "root").string();
    app->st.Game = (dir / "game").string();
    auto t0 = clock_type::now();
    app->build();
    // Frames take mu while the build runs: how long they wait for it.
    for (;;) {
      {
        // The lock is a temporary that ends with the condition, so it is free again before the
        // timed lock below.
        if (app->shared.lock()->scr != workScreen) break;
      }
      auto w0 = clock_type::now();
      {
        // Work queued in later also ends the polling, and that last wait is not recorded.
        if (!app->shared.lock()->later.empty()) break;
      }
      waits.push_back(std::chrono::duration<double, std::micro>(clock_type::now() - w0).count());
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The loop can end before the builder has finished, so the clock stops only after this wait.
    app->builder->wait();
    ours.push_back(std::chrono::duration<double>(clock_type::now() - t0).count());
    {
      // The reason is copied under the lock and printed after its release. A failed build's time
      // still counts in the median.
      if (std::string why = app->shared.lock()->reason; !why.empty())
        std::fprintf(stderr, "build failed: %s\n", why.c_str());
    }

    std::string cmd = "cd '" + (dir / "ref").string() + "' && script -q -c 'sh setup.sh' /dev/null > /dev/null";
    t0 = clock_type::now();
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "script -q failed\n");
    theirs.push_back(std::chrono::duration<double>(clock_type::now() - t0).count());
    std::printf("run %d: installer %.2f s, script -q %.2f s\n", i + 1, ours.back(), theirs.back());
  }
  // A ratio above 1 means the installer is slower: 2.20 s against 2.00 s gives 1.100.
  double a = median(ours), b = median(theirs);
  std::printf(
      "%zu MB setup output, %d runs: installer median %.2f s (%.0f MB/s), script -q median %.2f s, "
      "ratio %.3f\n",
      mb, runs, a, double(mb) / a, b, a / b);
  std::sort(waits.begin(), waits.end());
  // No waits are recorded if the work screen was gone at the first look. With 400 samples the 99th
  // percentile is index 396; the index stays below the size for any count.
  if (!waits.empty())
    std::printf(
        "a frame's wait for mu during the builds: median %.1f us, 99th percentile %.1f us, "
        "longest %.1f us (%zu frames)\n",
        waits[waits.size() / 2], waits[waits.size() * 99 / 100], waits.back(), waits.size());
}
