// folders_posix.cpp: the configuration and cache folders of the XDG Base Directory Specification.
#include "base/env.h"
#include "base/folders.h"
#include "base/paths.h"

namespace {

// A relative one is invalid by the XDG rules: it would name a folder below wherever the program
// was started.
std::string xdgDir(const char* variable, const char* fallback) {
  if (std::string x = getEnv(variable).value_or(""); pathOf(x).is_absolute()) return x;
  if (std::string h = getEnv("HOME").value_or(""); !h.empty()) return pathText(pathOf(h) / fallback);
  return {};
}

}  // namespace

std::string configDir() { return xdgDir("XDG_CONFIG_HOME", ".config"); }

std::string cacheDir() { return xdgDir("XDG_CACHE_HOME", ".cache"); }
