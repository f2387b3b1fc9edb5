// detect.cpp: recognising the game folder, and searching the registry and Steam libraries for it.
#include <filesystem>
#include <string_view>
#include <system_error>

#include <re2/re2.h>

#include "game/glob.h"
#include "game/manifest.h"
#include "game/registry.h"
#include "base/env.h"
#include "base/files.h"
#include "base/paths.h"
#include "base/split.h"

namespace {

// Latin-1, so that every byte is a character: a library path that is not UTF-8 still matches.
RE2::Options bytewise() {
  RE2::Options o;
  o.set_encoding(RE2::Options::EncodingLatin1);
  return o;
}

// The key "path" and its value in a libraryfolders.vdf, at any depth.
const RE2 vdfPath(R"re("path"\s+"([^"]+)")re", bytewise());

bool isSeparator(char c) { return c == '/' || (windows && c == '\\'); }

// `rel` below `dir` as the system resolves it; a leading separator in `rel` stays below `dir`.
std::string below(const std::string& dir, std::string_view rel) {
  std::string out = dir;
  if (!out.empty() && !isSeparator(out.back())) out += windows ? '\\' : '/';
  out += rel;
  return out;
}

// The folders that may hold Steam itself, in the order they are tried.
std::vector<std::string> steamCandidates() {
  if (windows)
    return {regValue(R"(HKCU\Software\Valve\Steam\SteamPath)"),
            regValue(R"(HKLM\SOFTWARE\WOW6432Node\Valve\Steam\InstallPath)"), R"(C:\Program Files (x86)\Steam)"};
  std::string home = getEnv("HOME").value_or("");
  if (home.empty()) return {};
  return {below(home, ".steam/steam"),
          below(home, ".steam/root"),
          below(home, ".local/share/Steam"),
          below(home, ".var/app/com.valvesoftware.Steam/.local/share/Steam"),
          below(home, ".var/app/com.valvesoftware.Steam/data/Steam"),
          below(home, "snap/steam/common/.local/share/Steam")};
}

// The file's escape for a backslash is a doubled one.
std::string unescape(std::string_view v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    out += v[i];
    if (v[i] == '\\' && i + 1 < v.size() && v[i + 1] == '\\') ++i;
  }
  return out;
}

}  // namespace

bool isDir(const std::string& p) {
  std::error_code ec;
  return std::filesystem::is_directory(std::filesystem::status(pathOf(p), ec));
}

bool fileExists(const std::string& p) {
  std::error_code ec;
  auto s = std::filesystem::status(pathOf(p), ec);
  return !ec && std::filesystem::exists(s) && !std::filesystem::is_directory(s);
}

bool hasFile(const std::string& dir, const std::string& f) {
  if (f.find('|') != std::string::npos) {
    for (std::string_view alt : split(f, '|'))
      if (hasFile(dir, std::string(alt))) return true;
    return false;
  }
  if (f.find_first_of("*?[") == std::string::npos) return fileExists(below(dir, f));

  Glob pattern(f, true);
  std::error_code ec;
  for (std::filesystem::directory_iterator it(pathOf(dir), ec), end; !ec && it != end; it.increment(ec)) {
    if (!pattern.match(pathText(it->path().filename()))) continue;
    std::error_code sec;
    auto s = it->status(sec);
    if (std::filesystem::exists(s) && !std::filesystem::is_directory(s)) return true;
  }
  return false;
}

bool manifest::isGame(const std::string& dir) const {
  if (dir.empty()) return false;
  for (const std::string& f : Game.Files)
    if (!hasFile(dir, f)) return false;
  return true;
}

std::pair<std::string, std::string> manifest::findGame() const {
  for (const std::string& r : Game.Registry) {
    std::string dir = regValue(r);
    while (!dir.empty() && dir.back() == '\\') dir.pop_back();
    if (isGame(dir)) return {dir, "Found on this computer"};
  }
  if (!Game.Steam.empty()) {
    for (const std::string& lib : steamLibraries()) {
      std::string dir = below(below(below(lib, "steamapps"), "common"), Game.Steam);
      if (isGame(dir)) return {dir, "Found in your Steam library"};
    }
  }
  return {};
}

std::vector<std::string> steamLibraries() {
  std::vector<std::string> out;
  for (const std::string& c : steamCandidates()) {
    if (c.empty() || !isDir(c)) continue;
    out.push_back(c);
    auto text = readFile(below(below(c, "steamapps"), "libraryfolders.vdf"));
    if (!text) continue;
    for (std::string& lib : libraryPaths(*text)) out.push_back(std::move(lib));
  }
  return out;
}

std::vector<std::string> libraryPaths(std::string_view vdf) {
  std::vector<std::string> out;
  re2::StringPiece rest(vdf.data(), vdf.size());
  std::string value;
  while (RE2::FindAndConsume(&rest, vdfPath, &value)) out.push_back(unescape(value));
  return out;
}
