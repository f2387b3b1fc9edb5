// manifest.h: the compiled-in game manifest, and finding the user's copy of the game.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/os.h"

struct source {
  std::string Repo, Ref, Dir;
  std::string Sha256;  // its archive's pinned SHA-256 (64 hex digits); empty: not pinned
};

struct choice {
  std::string ID, Label, Note;
};

// How a folder holding the game is recognised and where it is searched for.
struct GameRules {
  std::string Name;
  std::vector<std::string> Files;
  std::string Steam;
  std::vector<std::string> Registry;
};

struct manifest {
  std::string Title, Repo, Accent;
  std::map<std::string, std::string> Note;
  GameRules Game;
  std::vector<source> Sources;
  std::map<std::string, std::vector<std::string>> Setup;
  std::string Play;
  std::vector<choice> Choices;

  // The last element of Repo read as a slash-separated path.
  std::string name() const;
  // The ids of Choices that stand in `ticked`, in the manifest's order, once each.
  std::vector<std::string> picked(const std::vector<std::string>& ticked) const;
  // What a game folder must hold, for people: "*.iso and Setup.exe or install.exe".
  std::string filesText() const;
  bool isGame(const std::string& dir) const;
  // Why no build can run on this system: it has no setup command here. Empty when it has one.
  std::string noSetup() const;
  // The game folder and where it was found, both empty when the search finds nothing.
  std::pair<std::string, std::string> findGame() const;
};

// Decodes launcher.json; the error is the JSON reader's, unwrapped. A manifest whose repository
// name or source folder would lead out of the build root (absolute, a drive, "..", or the name
// "." or "/") is refused, the error naming the key, and so is a source's sha256 that is not 64
// hex digits.
Result<manifest> loadManifest(std::string_view b);

// The entry of a table keyed by system name for the running system (even an empty one), else the
// one under "default", else the empty value.
template <class T>
T perOS(const std::map<std::string, T>& m, std::string_view sys = osName) {
  if (auto it = m.find(std::string(sys)); it != m.end()) return it->second;
  if (auto it = m.find("default"); it != m.end()) return it->second;
  return T{};
}

bool hasFile(const std::string& dir, const std::string& f);
// File-path glob match of one name: "*", "?", "[a-z]", "[^...]"; a malformed pattern matches nothing.
bool globMatch(std::string_view pattern, std::string_view name);
std::vector<std::string> steamLibraries();
// The folders a libraryfolders.vdf lists: every "path" value, byte for byte, a doubled backslash
// made single.
std::vector<std::string> libraryPaths(std::string_view vdf);
bool isDir(const std::string& p);
bool fileExists(const std::string& p);
