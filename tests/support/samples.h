// samples.h: files the tests read: this repository's own fixtures, and the real files of other
// projects that some tests check against as well where they are (PEER_DIR, from the environment
// or as built; a fresh clone has none).
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

inline std::filesystem::path fixture(const std::string& rel) {
  return std::filesystem::path(TEST_SOURCE_DIR) / "fixtures" / rel;
}

inline std::filesystem::path peerRoot() {
  const char* env = std::getenv("PEER_DIR");
  return env != nullptr && *env != '\0' ? env : PEER_DIR;
}

// The folder `sub` of the real files, or empty when it is not there.
inline std::filesystem::path peerFolder(const std::string& sub) {
  std::error_code ec;
  std::filesystem::path dir = peerRoot() / sub;
  return std::filesystem::is_directory(dir, ec) ? dir : std::filesystem::path();
}

// Why a test of the real files is skipped.
inline std::string peerMissing(const std::string& sub) {
  return "no real files of other projects in " + (peerRoot() / sub).string() +
         " (PEER_DIR); this repository's own fixtures are checked by the tests beside this one";
}
