// play.cpp: starting launchers and opening folders, files and pages.
#include "play/play.h"

#include <filesystem>

#include "app/app.h"

std::string playLabel(const std::string& path) {
  std::string name = std::filesystem::path(path).filename().string();
  if (auto dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
  constexpr std::string_view mark = "(recomp)";
  if (name.ends_with(mark)) name.erase(name.size() - mark.size());
  constexpr const char* space = " \t\n\v\f\r";
  name.erase(0, name.find_first_not_of(space) == std::string::npos ? name.size() : name.find_first_not_of(space));
  name.erase(name.find_last_not_of(space) + 1);
  return "Play " + name;
}

void App::play(const std::string&) {}
void App::open(const std::string&) {}
