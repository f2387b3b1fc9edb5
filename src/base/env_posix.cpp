// env_posix.cpp: the environment through getenv, setenv and unsetenv.
#include <unistd.h>

#include <cstdlib>

#include "base/env.h"

// Passes names and values to the C library as unconverted bytes.
std::optional<std::string> getEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  // A variable set to empty text is not null here and comes back as "".
  if (!v) return std::nullopt;
  return v;
}

void setEnv(const std::string& name, const std::string& value) { ::setenv(name.c_str(), value.c_str(), 1); }

void unsetEnv(const std::string& name) { ::unsetenv(name.c_str()); }

void pinTimeZone() {
  // An empty TZ counts as set and stays.
  if (std::getenv("TZ") == nullptr && ::access("/etc/localtime", R_OK) == 0) ::setenv("TZ", ":/etc/localtime", 0);
}
