// split.h: a text cut at every occurrence of one character, and pieces joined into one text.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// The pieces of `s` between the occurrences of `sep`, empty ones included; one piece at least.
inline std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  for (size_t from = 0;;) {
    size_t to = s.find(sep, from);
    out.push_back(s.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from));
    if (to == std::string_view::npos) return out;
    from = to + 1;
  }
}

// The texts of `pieces` (strings or string views) in order, `sep` between each two.
template <class Pieces>
std::string join(const Pieces& pieces, std::string_view sep) {
  std::string out;
  bool first = true;
  for (const auto& p : pieces) {
    if (!first) out += sep;
    out += p;
    first = false;
  }
  return out;
}
