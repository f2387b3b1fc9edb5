// glob.cpp: the file-name matcher, one set of rules on every system.
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <utf8proc.h>

#include "manifest.h"

namespace {

// A character of a name or pattern: its code point, or a value past Unicode for a byte that is
// not UTF-8, so that such bytes still compare as themselves.
std::vector<char32_t> chars(std::string_view s) {
  std::vector<char32_t> out;
  auto p = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
  utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(s.size());
  while (left > 0) {
    utf8proc_int32_t c;
    utf8proc_ssize_t n = utf8proc_iterate(p, left, &c);
    if (n <= 0) {
      out.push_back(0x110000 + *p);
      n = 1;
    } else {
      out.push_back(static_cast<char32_t>(c));
    }
    p += n, left -= n;
  }
  return out;
}

struct part {
  enum kind { literal, one, run, set } k;
  char32_t c = 0;
  bool negated = false;
  std::vector<std::pair<char32_t, char32_t>> ranges;

  bool takes(char32_t x) const {
    if (k == literal) return x == c;
    if (k == one) return true;
    bool in = false;
    for (auto [lo, hi] : ranges) in = in || (lo <= x && x <= hi);
    return in != negated;
  }
};

// The pattern's parts, or nothing when it is malformed: a class left open, empty, or with a
// bound that is missing, "-" or "]".
std::optional<std::vector<part>> compile(const std::vector<char32_t>& p) {
  std::vector<part> out;
  for (size_t i = 0; i < p.size();) {
    char32_t c = p[i++];
    if (c == '*') {
      if (out.empty() || out.back().k != part::run) out.push_back({part::run});
    } else if (c == '?') {
      out.push_back({part::one});
    } else if (c != '[') {
      out.push_back({part::literal, c});
    } else {
      part s{part::set};
      if (i < p.size() && p[i] == '^') s.negated = true, ++i;
      auto bound = [&]() -> std::optional<char32_t> {
        if (i >= p.size() || p[i] == '-' || p[i] == ']') return std::nullopt;
        return p[i++];
      };
      for (;;) {
        if (i < p.size() && p[i] == ']' && !s.ranges.empty()) {
          ++i;
          break;
        }
        auto lo = bound();
        if (!lo || i >= p.size()) return std::nullopt;
        char32_t hi = *lo;
        if (p[i] == '-') {
          ++i;
          auto h = bound();
          if (!h || i >= p.size()) return std::nullopt;
          hi = *h;
        }
        s.ranges.emplace_back(*lo, hi);
      }
      out.push_back(std::move(s));
    }
  }
  return out;
}

bool separator(char32_t c) { return c == '/' || c == '\\'; }

}  // namespace

bool globMatch(std::string_view pattern, std::string_view name) {
  std::vector<char32_t> p = chars(pattern), n = chars(name);
  auto parts = compile(p);
  if (!parts) return false;
  // Both are one element of a path, on every system: a separator in either matches nothing.
  for (char32_t c : p)
    if (separator(c)) return false;
  for (char32_t c : n)
    if (separator(c)) return false;

  // Greedy matching; on a mismatch the last "*" takes one character more.
  size_t i = 0, j = 0, star = parts->size(), from = 0;
  while (j < n.size()) {
    if (i < parts->size() && (*parts)[i].k == part::run) {
      star = i++;
      from = j;
    } else if (i < parts->size() && (*parts)[i].takes(n[j])) {
      ++i, ++j;
    } else if (star < parts->size()) {
      i = star + 1;
      j = ++from;
    } else {
      return false;
    }
  }
  while (i < parts->size() && (*parts)[i].k == part::run) ++i;
  return i == parts->size();
}
