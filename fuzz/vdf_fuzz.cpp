// Fuzzes the libraryfolders.vdf reader against a plain scan of the same rule: the key "path" in
// quotes, white space, and a quoted value of at least one byte; every byte of the value kept.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "game/manifest.h"

namespace {

// RE2's \s: tab, line feed, form feed, carriage return and space.
bool space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

std::vector<std::string> scan(std::string_view t) {
  std::vector<std::string> out;
  constexpr std::string_view key = "\"path\"";
  for (size_t at = 0; (at = t.find(key, at)) != std::string_view::npos;) {
    size_t i = at + key.size(), ws = i;
    while (i < t.size() && space(t[i])) ++i;
    size_t close = i < t.size() && t[i] == '"' ? t.find('"', i + 1) : std::string_view::npos;
    if (i == ws || close == std::string_view::npos || close == i + 1) {
      ++at;
      continue;
    }
    std::string value;
    for (size_t j = i + 1; j < close; ++j) {
      value += t[j];
      if (t[j] == '\\' && j + 1 < close && t[j + 1] == '\\') ++j;
    }
    out.push_back(value);
    at = close + 1;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  if (libraryPaths(in) != scan(in)) std::abort();
  return 0;
}
