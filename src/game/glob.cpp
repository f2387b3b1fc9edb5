// glob.cpp: the file-name matcher, one set of rules on every system.
#include "game/glob.h"

#include "base/utf8.h"
#include "game/manifest.h"

namespace {

// UTF-8 never holds these bytes inside another character, so a byte search finds them.
bool hasSeparator(std::string_view s) { return s.find_first_of("/\\") != std::string_view::npos; }

}  // namespace

Glob::Glob(std::string_view p, bool foldCase) : fold_(foldCase) {
  if (hasSeparator(p)) return;
  parts_.reserve(p.size());
  size_t i = 0;
  // A class bound: missing, "-" or "]" make the pattern malformed, as does a class left open.
  auto bound = [&](char32_t& out) {
    if (i >= p.size() || p[i] == '-' || p[i] == ']') return false;
    out = nextChar(p, i, fold_);
    return i < p.size();
  };
  while (i < p.size()) {
    char32_t c = nextChar(p, i, fold_);
    if (c == '*') {
      if (parts_.empty() || parts_.back().k != part::run) parts_.push_back({part::run, 0, false, 0, 0});
    } else if (c == '?') {
      parts_.push_back({part::one, 0, false, 0, 0});
    } else if (c != '[') {
      parts_.push_back({part::literal, c, false, 0, 0});
    } else {
      part s{part::set, 0, false, ranges_.size(), ranges_.size()};
      if (i < p.size() && p[i] == '^') s.negated = true, ++i;
      for (;;) {
        if (i < p.size() && p[i] == ']' && s.to > s.from) {
          ++i;
          break;
        }
        char32_t lo, hi;
        if (!bound(lo)) return;
        hi = lo;
        if (p[i] == '-') {
          ++i;
          if (!bound(hi)) return;
        }
        ranges_.emplace_back(lo, hi);
        s.to = ranges_.size();
      }
      parts_.push_back(s);
    }
  }
  ok_ = true;
}

bool Glob::takes(const part& p, char32_t c) const {
  if (p.k == part::literal) return c == p.c;
  if (p.k == part::one) return true;
  bool in = false;
  for (size_t r = p.from; r < p.to && !in; ++r) in = ranges_[r].first <= c && c <= ranges_[r].second;
  return in != p.negated;
}

bool Glob::match(std::string_view n) const {
  if (!ok_ || hasSeparator(n)) return false;
  // Greedy; on a mismatch the last "*" takes one character more and the rest is tried again.
  size_t i = 0, j = 0, star = parts_.size(), from = 0;
  while (j < n.size()) {
    if (i < parts_.size() && parts_[i].k == part::run) {
      star = i++;
      from = j;
      continue;
    }
    size_t after = j;
    char32_t c = nextChar(n, after, fold_);
    if (i < parts_.size() && takes(parts_[i], c)) {
      ++i;
      j = after;
    } else if (star < parts_.size()) {
      i = star + 1;
      nextChar(n, from, fold_);
      j = from;
    } else {
      return false;
    }
  }
  while (i < parts_.size() && parts_[i].k == part::run) ++i;
  return i == parts_.size();
}

bool globMatch(std::string_view pattern, std::string_view name) { return Glob(pattern).match(name); }
