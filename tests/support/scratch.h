// scratch.h: a fresh folder per test, and what tests of files look at.
#pragma once
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>

#include "base/paths.h"
#include "base/folders.h"

// A folder of the test's own in the system's temporary folder, removed with everything in it.
class Scratch {
 public:
  // Its name starts with `name` (UTF-8): a test of names with spaces or accents says so here.
  explicit Scratch(const std::string& name = "installer-test") {
    std::random_device seed;
    // Made, not found: a folder that is already there is someone else's.
    do dir_ = pathOf(tempDir()) / pathOf(name + "-" + std::to_string(seed()));
    while (!std::filesystem::create_directory(dir_));
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::filesystem::path& path() const { return dir_; }
  std::filesystem::path operator/(const std::string& rel) const { return dir_ / rel; }

 private:
  std::filesystem::path dir_;
};

// The file's bytes; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::filesystem::path& p, const std::string& data) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << data;
}

// Permission bits, without following a link; 0 when there is nothing.
inline unsigned modeOf(const std::filesystem::path& p) {
  std::error_code ec;
  auto s = std::filesystem::symlink_status(p, ec);
  if (ec || !std::filesystem::exists(s)) return 0;
  return unsigned(s.permissions()) & 07777;
}

// Every path below `dir`, relative to it, folders ending in "/".
inline std::set<std::string> treeOf(const std::filesystem::path& dir) {
  std::set<std::string> out;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::string rel = pathText(std::filesystem::relative(it->path(), dir));
    out.insert(it->is_directory() && !it->is_symlink() ? rel + "/" : rel);
  }
  return out;
}
