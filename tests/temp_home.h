// temp_home.h: a temporary folder that stands in for the user's home and configuration folders.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class TempHome {
 public:
  TempHome() {
    char tmpl[] = "/tmp/installer-test-XXXXXX";
    dir_ = mkdtemp(tmpl);
    setenv("HOME", dir_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ / ".config").c_str(), 1);
  }
  ~TempHome() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::filesystem::path& path() const { return dir_; }

  // Writes `content` at `rel` below the folder, making the folders it needs.
  std::filesystem::path write(const std::string& rel, const std::string& content = "") const {
    std::filesystem::path p = dir_ / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }

 private:
  std::filesystem::path dir_;
};

inline std::string readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
