// temp_home.h: a fresh folder that stands in for the user's home, configuration and cache folders.
#pragma once
#include "env_var.h"
#include "scratch.h"

class TempHome : public Scratch {
 public:
  // Writes `content` at `rel` below the folder, making the folders it needs.
  std::filesystem::path write(const std::string& rel, const std::string& content = "") const {
    writeFile(path() / rel, content);
    return path() / rel;
  }

  // Put back when the home goes; a test may change or unset them meanwhile.
  EnvVar home{"HOME", pathText(path())};
  EnvVar config{"XDG_CONFIG_HOME", pathText(path() / ".config")};
  EnvVar cache{"XDG_CACHE_HOME", pathText(path() / ".cache")};
};
