// temp_home.h: a fresh folder that stands in for the user's home and configuration folders.
#pragma once
#include <cstdlib>

#include "scratch.h"

class TempHome : public Scratch {
 public:
  TempHome() {
    setenv("HOME", path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (path() / ".config").c_str(), 1);
  }

  // Writes `content` at `rel` below the folder, making the folders it needs.
  std::filesystem::path write(const std::string& rel, const std::string& content = "") const {
    writeFile(path() / rel, content);
    return path() / rel;
  }
};
