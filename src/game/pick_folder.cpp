// pick_folder.cpp: running the folder dialog and reading its answer, the same on every system.
#include "game/pick_folder.h"

#include "base/utf8.h"

std::string dialogPath(std::string_view out) {
  std::string_view p = trimSpace(out);
  if (p.size() >= 2)
    while (!p.empty() && (p.back() == '/' || p.back() == '\\')) p.remove_suffix(1);
  return std::string(p);
}

std::string runFolderDialog(const std::string& title) {
  if (auto shown = systemFolderDialog(title)) return dialogPath(*shown);
  for (term::Command& dialog : folderDialogs(title)) {
    auto ran = dialog.output();
    if (!ran) continue;  // not installed: the next one
    auto& [out, code] = *ran;
    return code == 0 ? dialogPath(out) : std::string();
  }
  return {};
}
