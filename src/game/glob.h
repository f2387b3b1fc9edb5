// glob.h: a file-name pattern, compiled once and matched against many names.
#pragma once
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

// "*" any run of characters, "?" one character, "[a-z]" and "[^a-z]" classes; no escapes.
// A name is one path element on every system, so a "/" or "\" in the pattern or the name
// matches nothing, as does a malformed pattern.
class Glob {
 public:
  // With `foldCase`, pattern and name are compared in lower case.
  explicit Glob(std::string_view pattern, bool foldCase = false);
  bool match(std::string_view name) const;

 private:
  struct part {
    enum kind { literal, one, run, set } k;
    char32_t c;       // literal
    bool negated;     // set
    size_t from, to;  // set: its ranges in ranges_
  };
  bool takes(const part& p, char32_t c) const;

  std::vector<part> parts_;
  std::vector<std::pair<char32_t, char32_t>> ranges_;
  bool ok_ = false;
  bool fold_ = false;
};
