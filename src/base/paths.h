// paths.h: file-system paths and the program's text. Paths are UTF-8 text inside the program on
// every system, never the system's narrow code page, which path::string() uses on Windows.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>

namespace pathsDetail {
template <class Native>
std::string text(const std::filesystem::path& p, const Native& native) {
  if constexpr (std::is_same_v<Native, std::string>) {
    return native;  // already the bytes: one copy, not two
  } else {
    std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
  }
}
}  // namespace pathsDetail

// The path as UTF-8 text, and back.
inline std::string pathText(const std::filesystem::path& p) { return pathsDetail::text(p, p.native()); }
inline std::filesystem::path pathOf(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
