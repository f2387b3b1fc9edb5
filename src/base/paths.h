// paths.h: file-system paths and the program's text. Paths are UTF-8 text inside the program on
// every system, never the system's narrow code page, which path::string() uses on Windows.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

// The path as UTF-8 text, and back.
inline std::string pathText(const std::filesystem::path& p) {
  std::u8string u = p.u8string();
  return std::string(u.begin(), u.end());
}
inline std::filesystem::path pathOf(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
