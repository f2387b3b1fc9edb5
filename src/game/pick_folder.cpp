// pick_folder.cpp: running the folder dialog and reading its answer, the same on every system.
#include "game/pick_folder.h"

#include <mutex>
#include <vector>

#include "base/utf8.h"

std::string dialogPath(std::string_view out) {
  std::string_view p = trimSpace(out);
  if (p.size() >= 2)
    while (!p.empty() && (p.back() == '/' || p.back() == '\\')) p.remove_suffix(1);
  return std::string(p);
}

namespace {

std::mutex openMu;
std::vector<int> openDialogs;  // the dialog programs running now

}  // namespace

void endFolderDialogs() {
  std::vector<int> pids;
  {
    std::scoped_lock lock(openMu);
    pids = openDialogs;
  }
  for (int pid : pids) term::Kill(pid);
}

std::optional<std::string> runFolderDialog(const std::string& title, const std::string& start) {
  if (auto shown = systemFolderDialog(title, start)) return dialogPath(*shown);
  for (term::Command& dialog : folderDialogs(title, start)) {
    int pid = 0;
    dialog.onStart([&pid](int started) {
      std::scoped_lock lock(openMu);
      openDialogs.push_back(pid = started);
    });
    auto ran = dialog.output();
    if (pid) {
      std::scoped_lock lock(openMu);
      std::erase(openDialogs, pid);
    }
    if (!ran) continue;  // not installed: the next one
    auto& [out, code] = *ran;
    return code == 0 ? dialogPath(out) : std::string();
  }
  return std::nullopt;
}
