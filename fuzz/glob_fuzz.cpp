// Fuzzes the file-name matcher against a plain reading of its rules: the first line is a pattern,
// the rest a name, each matched with and without letter case folded. The reference tries every
// way a "*" can split the name (remembered, so that it stays quadratic).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "game/glob.h"
#include "game/manifest.h"

namespace {

struct Token {
  enum { literal, one, run, set } kind;
  char32_t c = 0;
  bool negated = false;
  std::vector<std::pair<char32_t, char32_t>> ranges;
};

// "*", "?", "[...]" (a leading "^" negates; ranges "a-z"; a bound is never "-" or "]"; at least
// one range; closed by "]"), anything else itself. Malformed, or holding a separator: nothing.
std::optional<std::vector<Token>> parse(std::string_view p, bool fold) {
  if (p.find_first_of("/\\") != std::string_view::npos) return std::nullopt;
  std::vector<Token> out;
  size_t i = 0;
  while (i < p.size()) {
    char32_t c = nextChar(p, i, fold);
    if (c == '*') {
      out.push_back({Token::run});
    } else if (c == '?') {
      out.push_back({Token::one});
    } else if (c != '[') {
      out.push_back({Token::literal, c});
    } else {
      Token t{Token::set};
      if (i < p.size() && p[i] == '^') t.negated = true, ++i;
      for (;;) {
        if (i >= p.size()) return std::nullopt;
        if (p[i] == ']' && !t.ranges.empty()) {
          ++i;
          break;
        }
        if (p[i] == '-' || p[i] == ']') return std::nullopt;
        char32_t lo = nextChar(p, i, fold), hi = lo;
        if (i < p.size() && p[i] == '-') {
          ++i;
          if (i >= p.size() || p[i] == '-' || p[i] == ']') return std::nullopt;
          hi = nextChar(p, i, fold);
        }
        t.ranges.emplace_back(lo, hi);
      }
      out.push_back(std::move(t));
    }
  }
  return out;
}

bool takes(const Token& t, char32_t c) {
  if (t.kind == Token::literal) return t.c == c;
  if (t.kind == Token::one) return true;
  bool in = false;
  for (auto [lo, hi] : t.ranges) in = in || (lo <= c && c <= hi);
  return in != t.negated;
}

bool reference(std::string_view pattern, std::string_view name, bool fold) {
  auto tokens = parse(pattern, fold);
  if (!tokens || name.find_first_of("/\\") != std::string_view::npos) return false;
  std::vector<char32_t> chars;
  for (size_t i = 0; i < name.size();) chars.push_back(nextChar(name, i, fold));
  const size_t T = tokens->size(), N = chars.size();
  // can[t][n]: tokens from t on match chars from n on.
  std::vector<std::vector<char>> can(T + 1, std::vector<char>(N + 1, 0));
  can[T][N] = 1;
  for (size_t t = T; t-- > 0;)
    for (size_t n = N + 1; n-- > 0;) {
      const Token& k = (*tokens)[t];
      if (k.kind == Token::run) can[t][n] = can[t + 1][n] || (n < N && can[t][n + 1]);
      else
        can[t][n] = n < N && takes(k, chars[n]) && can[t + 1][n + 1];
    }
  return can[0][0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  if (size > 512) return 0;  // the reference is quadratic
  size_t nl = in.find('\n');
  if (nl == std::string_view::npos) return 0;
  std::string_view pattern = in.substr(0, nl), name = in.substr(nl + 1);
  for (bool fold : {false, true})
    if (Glob(pattern, fold).match(name) != reference(pattern, name, fold)) std::abort();
  if (globMatch(pattern, name) != reference(pattern, name, false)) std::abort();
  return 0;
}
