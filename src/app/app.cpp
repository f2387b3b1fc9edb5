// app.cpp: the build folder, the saved state and the launchers.
#include "app/app.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/ascii.h"
#include "base/os.h"
#include "base/paths.h"
#include "game/expand_glob.h"

namespace fs = std::filesystem;

std::string App::repoDir() const { return pathText(pathOf(st.Root) / pathOf(m.name())); }

void App::save() {
  std::error_code ec;
  fs::path path = pathOf(stPath);
  fs::create_directories(path.parent_path(), ec);
  // Written beside the old file and renamed over it, so that a crash never leaves half a state.
  fs::path tmp = path;
  tmp += ".new";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << encodeState(st);
    if (!out.flush()) {
      fs::remove(tmp, ec);
      return;
    }
  }
  fs::permissions(tmp, fs::perms(0644), ec);
  fs::rename(tmp, path, ec);
  if (ec) fs::remove(tmp, ec);
}

void App::findLaunchers() {
  launchers.clear();
  static const std::vector<std::string> accepted =
      windows ? std::vector<std::string>{".cmd", ".lnk", ".bat"} : std::vector<std::string>{".sh", ".command"};
  for (std::string& p : expandGlob(pathOf(repoDir()), m.Play)) {
    std::string base = pathText(pathOf(p).filename());
    size_t dot = base.rfind('.');
    std::string ext = asciiLower(dot == std::string::npos ? "" : std::string_view(base).substr(dot));
    if (std::find(accepted.begin(), accepted.end(), ext) != accepted.end()) launchers.push_back(std::move(p));
  }
  std::sort(launchers.begin(), launchers.end());
}
