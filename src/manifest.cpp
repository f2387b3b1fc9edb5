// manifest.cpp: decoding the manifest, and game-folder detection.
#include "manifest.h"

// Answers questions about the manifest and the disk with fixed results: loading succeeds with a
// default manifest whatever the text, and the searches find nothing.
Result<manifest> loadManifest(std::string_view) { return manifest{}; }
std::string manifest::name() const { return Repo; }
std::vector<std::string> manifest::picked(const std::vector<std::string>&) const { return {}; }
std::string manifest::filesText() const { return {}; }
// Looks at the text alone, not the disk: "" is refused, while a path to a missing folder passes.
bool manifest::isGame(const std::string& dir) const { return !dir.empty(); }
std::pair<std::string, std::string> manifest::findGame() const { return {}; }
bool hasFile(const std::string&, const std::string&) { return false; }
bool globMatch(std::string_view, std::string_view) { return false; }
std::vector<std::string> steamLibraries() { return {}; }
bool isDir(const std::string&) { return false; }
bool fileExists(const std::string&) { return false; }
