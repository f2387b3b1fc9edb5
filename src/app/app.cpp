// app.cpp: the build folder, the saved state and the launchers.
#include "app/app.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/fatal.h"
#include "base/ascii.h"
#include "base/open_file.h"
#include "base/os.h"
#include "base/paths.h"
#include "base/utf8.h"
#include "game/expand_glob.h"

namespace fs = std::filesystem;

std::string App::repoDir() const { return pathText(pathOf(st.Root) / pathOf(m.name())); }

void App::save() {
  std::error_code ec;
  fs::path path = pathOf(stPath);
  fs::create_directories(path.parent_path(), ec);
  std::vector<std::string> left;
  std::string text = encodeState(st, &left);
  for (const std::string& key : left) note("save: \"" + oneLine(key) + "\" left out of the state file: its text is not UTF-8");
  // Written beside the old file and renamed over it, so that a crash never leaves half a state.
  std::string tmp = stPath + ".new";
  if (writeNewFile(tmp, text, 0644)) {
    fs::remove(pathOf(tmp), ec);
    return;
  }
  fs::rename(pathOf(tmp), path, ec);
  if (ec) fs::remove(pathOf(tmp), ec);
}

std::vector<std::string> launchersIn(const std::string& dir, const std::string& play) {
  static const std::vector<std::string> accepted =
      windows ? std::vector<std::string>{".cmd", ".lnk", ".bat"} : std::vector<std::string>{".sh", ".command"};
  std::vector<std::string> found;
  for (std::string& p : expandGlob(pathOf(dir), play)) {
    std::string base = pathText(pathOf(p).filename());
    size_t dot = base.rfind('.');
    std::string ext = asciiLower(dot == std::string::npos ? "" : std::string_view(base).substr(dot));
    if (std::find(accepted.begin(), accepted.end(), ext) != accepted.end()) found.push_back(std::move(p));
  }
  std::sort(found.begin(), found.end());
  return found;
}

void App::findLaunchers() { launchers = launchersIn(repoDir(), m.Play); }
