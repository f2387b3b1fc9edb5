// folders_posix.cpp: the configuration folder of the XDG Base Directory Specification.
#include "base/env.h"
#include "base/folders.h"
#include "base/paths.h"

std::string configDir() {
  if (std::string x = getEnv("XDG_CONFIG_HOME").value_or(""); !x.empty()) return x;
  if (std::string h = getEnv("HOME").value_or(""); !h.empty()) return pathText(pathOf(h) / ".config");
  return {};
}
