// play.cpp: the launcher buttons: their labels, and starting a launcher.
#include "play/play.h"

#include <string_view>

#include "app/app.h"
#include "base/os.h"
#include "base/utf8.h"
#include "play/launch.h"

std::string shortName(const std::string& path) {
  // Split by hand: std::filesystem would read a Windows path's UTF-8 in the ANSI code page.
  std::string name = path.substr(path.find_last_of(windows ? "\\/" : "/") + 1);
  if (auto dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
  return name;
}

std::string playLabel(const std::string& path) {
  const std::string name = shortName(path);
  std::string_view rest = name;
  constexpr std::string_view mark = "(recomp)";
  if (rest.ends_with(mark)) rest.remove_suffix(mark.size());
  return "Play " + std::string(trimSpace(rest));
}

void play(App& a, const std::string& path) {
  if (auto e = startLauncher(path)) a.msg = "Could not start it: " + e->text;
}
