// shots.cpp: the screenshot mode: every screen staged in turn with sample data, each drawn frame
// written as a PNG file, then the end of the loop.
#include "ui/shots.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "base/folders.h"
#include "base/paths.h"

namespace fs = std::filesystem;

namespace {

// Scenes are staged on this update of every eight and captured six updates later.
constexpr int stageAt = 1;

const char* const sampleLines[] = {
    "[2/11] Copying your copy of Cobalt Verge into game\\",
    "  Already in game\\ (skipping).",
    "",
    "[3/11] Undertow: analysing verge.exe (seconds)",
    "  Already done (skipping).",
    "",
    "[4/11] Undertow: finding every function (about 15 minutes, once)",
    "  Disassembling...",
};

const char* const sampleReason =
    "the Visual Studio Build Tools did not install. Install them with 'Desktop development with "
    "C++', then run Setup.cmd again.";

const char* const failLines[] = {
    "",
    "[1/11] Checking the tools the pipeline needs",
    "  Python: py -3",
    "  Visual Studio 2022 with the C++ tools is not installed.",
    "  Install the Visual Studio 2022 Build Tools with the C++ workload now (winget, about 3 GB, asks for admin)? yes",
    "",
    "Setup stopped: the Visual Studio Build Tools did not install. Install them with 'Desktop development with "
    "C++', then run Setup.cmd again.",
};

// Where the sample game lies, and how it was found: in a Steam library where the manifest looks
// for it there, else in a games folder under its title, as a folder chosen before.
std::pair<fs::path, std::string> samplePlace(const manifest& m) {
  const fs::path tmp = pathOf(tempDir());
  if (!m.Game.Steam.empty())
    return {tmp / "SteamLibrary" / "steamapps" / "common" / pathOf(m.Game.Steam), "Found in your Steam library"};
  std::string folder = m.Title.empty() ? "Game" : m.Title;
  const auto separator = [](char c) { return c == '/' || c == '\\'; };
  std::replace_if(folder.begin(), folder.end(), separator, '-');
  return {tmp / "Games" / pathOf(folder), "The folder you chose before"};
}

// A folder that holds the game as the manifest describes it: an empty file for the first
// alternative of each pattern, its wildcards filled in. Failures leave the folder short.
std::string sampleGame(const fs::path& dir, const manifest& m) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  for (const std::string& pattern : m.Game.Files) {
    std::string name = pattern.substr(0, pattern.find('|'));
    for (char& c : name)
      if (c == '?') c = 'x';
    for (std::size_t at = name.find('*'); at != std::string::npos; at = name.find('*', at + 4))
      name.replace(at, 1, "game");
    if (name.empty()) continue;
    fs::path file = dir / pathOf(name);
    fs::create_directories(file.parent_path(), ec);
    std::ofstream{file, std::ios::binary | std::ios::app};
    fs::permissions(file, fs::perms(0644), ec);
  }
  return pathText(dir);
}

// The scene's shared fields and its screen; none after the last scene.
std::optional<screen> stage(App& a, Shared& s, const std::string& game, const std::string& foundThere) {
  ++s.changes;
  s.start = std::chrono::steady_clock::now() - std::chrono::seconds(754);
  s.step = 4;
  s.steps = 11;
  s.stepText = "Undertow: finding every function (about 15 minutes, once)";
  a.msg.clear();
  s.lines.assign(std::begin(sampleLines), std::end(sampleLines));

  switch (a.shots.n) {
    case 0:
      a.st.Game = game;
      a.found = foundThere;
      return startScreen;
    case 1: a.st.Game.clear(); return startScreen;
    case 2:
    case 3: a.details = a.shots.n == 3; return workScreen;
    case 4:
      a.launchers = {pathText(pathOf(a.repoDir()) / "Undertow (recomp).cmd"),
                     pathText(pathOf(a.repoDir()) / "Cobalt Verge (recomp).cmd")};
      return doneScreen;
    case 5:
      a.logPath = "x";
      s.reason = sampleReason;
      s.lines.insert(s.lines.end(), std::begin(failLines), std::end(failLines));
      return failScreen;
    case 6:
      if (a.m.Choices.empty()) return std::nullopt;
      a.st.Picked.clear();
      for (std::size_t i = 0; i < a.m.Choices.size(); i += 4) a.st.Picked.push_back(a.m.Choices[i].ID);
      return chooseScreen;
    default: return std::nullopt;
  }
}

}  // namespace

void stageShot(App& a) {
  if (a.frame % 8 != stageAt) return;
  // Made before the lock: it touches only files.
  const auto [place, foundThere] = samplePlace(a.m);
  const std::string game = a.shots.n == 0 ? sampleGame(place, a.m) : "";
  const std::optional<screen> next = stage(a, *a.shared.lock(), game, foundThere);
  if (next) a.show(*next);
  else
    a.quitting = true;
}

void saveShot(App& a, const gfx::Image& img) {
  std::error_code ec;
  fs::create_directories(pathOf(a.shots.dir), ec);
  // A folder that cannot be written loses the picture, not the run: the scenes go on.
  (void)img.savePNG(pathText(pathOf(a.shots.dir) / ("screen-" + std::to_string(a.shots.n) + ".png")));
  ++a.shots.n;
}
