// Try again with the archive kept, against the same archive downloaded again: the time fetch
// takes to bring the recomp's source into its folder (what stands between Try again and the
// setup's first line), alternated in one run against the fake code host on 127.0.0.1; then the
// same into an empty folder. With a rate, the host sends at most that many MB a second, as a
// user's connection would.
// Usage: kept_bench [rounds] [files] [MB per second, 0: as fast as loopback goes]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "env_var.h"
#include "fake_host.h"
#include "base/env.h"
#include "scratch.h"
#include "sources/fetch.h"

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

namespace {

const std::string repo = "owner/name";
const std::string commit = "0123456789abcdef0123456789abcdef01234567";

// Source-like files: words in lines, so that they compress as code does.
std::vector<fake::File> tree(int files) {
  std::mt19937 gen(7);
  std::vector<std::string> words;
  for (int i = 0; i < 4000; ++i) {
    std::string w;
    for (int n = 2 + int(gen() % 10); n > 0; --n) w += char('a' + gen() % 26);
    words.push_back(w);
  }
  std::vector<fake::File> out;
  for (int i = 0; i < files; ++i) {
    std::string data;
    while (data.size() < 10000 + gen() % 20000)
      data += "    " + words[gen() % words.size()] + " = " + words[gen() % words.size()] + ";\n";
    out.push_back({"src/m" + std::to_string(i / 400) + "/f" + std::to_string(i) + ".c", data});
  }
  return out;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  pinTimeZone();
  int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  int files = argc > 2 ? std::atoi(argv[2]) : 5000;
  double rate = argc > 3 ? std::atof(argv[3]) : 0;
  Scratch s;
  EnvVar cache("XDG_CACHE_HOME", pathText(s / "cache"));
  fake::Host host;
  std::string zip = fake::archiveOf("name-" + commit, tree(files));
  fake::Fault f;
  // The host sends at most 256 KiB a piece.
  if (rate > 0) f = {.chunk = 256 << 10, .pace = std::chrono::milliseconds(std::lround((256 << 10) / (rate * 1e3)))};
  host.archive(repo, commit, zip, f);
  host.point();
  std::printf("archive: %d files, %.1f MB packed, sent at %s\n", files, double(zip.size()) / 1e6,
              rate > 0 ? (std::to_string(int(rate)) + " MB/s").c_str() : "loopback speed");
  // Try again finds the source as the failed attempt left it; `fresh` removes it first.
  auto once = [&](bool keep, bool fresh) {
    if (!keep) fs::remove_all(s / "cache");
    if (fresh) fs::remove_all(s / "root");
    auto began = clock_type::now();
    if (auto e = fetch({.repo = repo, .ref = commit, .dest = s / "root/name", .downloads = s / "root/.downloads"})) {
      std::fprintf(stderr, "fetch failed: %s\n", e->text.c_str());
      std::exit(1);
    }
    return std::chrono::duration<double>(clock_type::now() - began).count();
  };
  for (bool fresh : {false, true}) {
    once(false, true);  // warms the caches and keeps the archive
    std::vector<double> kept, again;
    for (int r = 0; r < rounds; ++r) {
      if (r % 2) {
        kept.push_back(once(true, fresh));
        again.push_back(once(false, fresh));
      } else {
        again.push_back(once(false, fresh));
        kept.push_back(once(true, fresh));
      }
    }
    std::printf("%s: kept %.3f s   downloaded again %.3f s   ratio %.2f (goal <= 0.2)\n",
                fresh ? "into an empty folder" : "try again, the source in place", median(kept), median(again),
                median(kept) / median(again));
  }
}
