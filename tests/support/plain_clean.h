// plain_clean.h: Clean's four passes done the plain way, each pattern searched over the whole
// text, one match after the other: what the tests and the fuzzer hold the fast one to.
#pragma once
#include <re2/re2.h>

#include <algorithm>
#include <cstddef>
#include <string>

inline std::string plainClean(std::string s) {
  static const RE2::Options bytes = [] {
    RE2::Options o;
    o.set_encoding(RE2::Options::EncodingLatin1);
    return o;
  }();
  static const RE2 cursorRight(R"(\x1b\[(\d*)C)", bytes);
  static const RE2 toLineStart(R"(\x1b\[\d+;1H)", bytes);
  static const RE2 escapes(R"(\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07|\x1b[=>])", bytes);
  std::string moved;
  re2::StringPiece rest(s), count;
  const char* last = s.data();
  while (RE2::FindAndConsume(&rest, cursorRight, &count)) {
    const char* match = count.data() - 2;
    moved.append(last, static_cast<std::size_t>(match - last));
    // Every count past the console's width gives its width, however many digits it has.
    std::size_t n = count.empty() ? 1 : 0;
    for (char d : count) n = std::min<std::size_t>(n * 10 + std::size_t(d - '0'), 250);
    moved.append(n, ' ');
    last = rest.data();
  }
  moved.append(last, static_cast<std::size_t>(s.data() + s.size() - last));
  RE2::GlobalReplace(&moved, toLineStart, "\n");
  RE2::GlobalReplace(&moved, escapes, "");
  std::string out;
  for (std::size_t i = 0; i < moved.size(); ++i)
    if (!(moved[i] == '\r' && i + 1 < moved.size() && moved[i + 1] == '\n')) out += moved[i];
  return out;
}
