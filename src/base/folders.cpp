// folders.cpp: the home and temporary folders; folders_<os>.cpp: the configuration folder.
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

std::string tempDir() {
  std::error_code ec;
  auto p = std::filesystem::temp_directory_path(ec);
  return ec ? (windows ? "." : "/tmp") : pathText(p);
}
