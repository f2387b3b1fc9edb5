// play.cpp: the launcher buttons: their labels, and starting a launcher.
#include "play/play.h"

#include <string_view>
#include <system_error>
#include <thread>

#include "app/app.h"
#include "app/fatal.h"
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

// Detached, as the folder dialogs are: the App lives until the process ends, and an opener may
// wait for the program it started.
void openFor(App& a, const std::string& target) {
  try {
    std::thread(guarded([&a, target] {
      if (auto e = open(target))
        a.shared.lock()->later.push_back([&a, why = "Could not open " + target + ": " + e->text] { a.msg = why; });
    })).detach();
  } catch (const std::system_error& e) {
    a.msg = "Could not open " + target + ": " + e.what();
  }
}

void play(App& a, const std::string& path) {
  if (auto e = startLauncher(path)) a.msg = "Could not start it: " + e->text;
}
