// folders_posix.cpp: the configuration folder of the XDG Base Directory Specification.
#include "base/env.h"
#include "base/folders.h"
#include "base/paths.h"

std::string configDir() {
  // A relative one is invalid by the XDG rules: it would name a folder below wherever the
  // program was started.
  if (std::string x = getEnv("XDG_CONFIG_HOME").value_or(""); pathOf(x).is_absolute()) return x;
  if (std::string h = getEnv("HOME").value_or(""); !h.empty()) return pathText(pathOf(h) / ".config");
  return {};
}
