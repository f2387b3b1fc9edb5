// folders.cpp: home, configuration and temporary folders from the environment.
#include "base/folders.h"

#include <filesystem>
#include <system_error>

#include "base/env.h"
#include "base/os.h"
#include "base/paths.h"

namespace {
std::string env(const char* name) { return getEnv(name).value_or(""); }
}  // namespace

std::string home() {
  std::string h = env(windows ? "USERPROFILE" : "HOME");
  return h.empty() ? "." : h;
}

std::string configDir() {
  if (windows) return env("AppData");
  if (std::string x = env("XDG_CONFIG_HOME"); !x.empty()) return x;
  if (std::string h = env("HOME"); !h.empty()) return pathText(pathOf(h) / ".config");
  return {};
}

std::string tempDir() {
  std::error_code ec;
  auto p = std::filesystem::temp_directory_path(ec);
  return ec ? (windows ? "." : "/tmp") : pathText(p);
}
