// ascii.h: letter case folded for ASCII only, for names that protocols and file formats compare
// without case (HTTP header names, JSON keys, file extensions); Unicode folding is in utf8.h.
#pragma once
#include <string>
#include <string_view>

inline constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; }
inline constexpr bool asciiLetter(char c) { return asciiLower(c) >= 'a' && asciiLower(c) <= 'z'; }

inline std::string asciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = asciiLower(c);
  return out;
}

// Whether `a` and `b` are the same text when ASCII letter case is ignored.
inline constexpr bool equalFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  return true;
}

inline constexpr bool startsWithFold(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && equalFold(s.substr(0, prefix.size()), prefix);
}
