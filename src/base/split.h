// split.h: a text cut at every occurrence of one character.
#pragma once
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
