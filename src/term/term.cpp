// term.cpp: the terminal's rendering made plain text.
#include <re2/re2.h>

#include <algorithm>
#include <charconv>
#include <cstring>

#include "term/term.h"

namespace term {
namespace {

// The console is this wide; a longer forward move cannot put more spaces on a line.
constexpr std::size_t consoleWidth = 250;

// Byte by byte: a title holding bytes that are not UTF-8 still ends at its BEL. For UTF-8 text
// the patterns mean the same either way, since their literals are all ASCII.
RE2::Options bytes() {
  RE2::Options o;
  o.set_encoding(RE2::Options::EncodingLatin1);
  return o;
}

const RE2 cursorRight(R"(\x1b\[(\d*)C)", bytes());
const RE2 toLineStart(R"(\x1b\[\d+;1H)", bytes());
const RE2 escapes(R"(\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07|\x1b[=>])", bytes());

// Spaces for a forward move: the count as a decimal number, one when it is empty or does not
// read as one (too large for an int), at most the console's width.
std::size_t spacesFor(std::string_view count) {
  long long n = 0;
  auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), n);
  if (count.empty() || ec != std::errc() || end != count.data() + count.size()) return 1;
  return std::min<std::size_t>(static_cast<std::size_t>(n), consoleWidth);
}

// Replaces every match of `re` in `in` with what `with(match, groups)` appends to `out`. Leaves
// `out` untouched and returns false when nothing matches, so a pass that finds nothing costs no
// copy.
template <class F>
bool replaceAll(const RE2& re, std::string_view in, std::string& out, F with) {
  constexpr int maxGroups = 2;
  re2::StringPiece text(in.data(), in.size());
  re2::StringPiece m[maxGroups];
  const int groups = 1 + re.NumberOfCapturingGroups();
  std::size_t pos = 0;
  bool any = false;
  while (pos < in.size() &&
         re.Match(text, pos, in.size(), RE2::UNANCHORED, m, groups)) {
    if (!any) {
      out.clear();
      out.reserve(in.size());
      any = true;
    }
    const std::size_t at = static_cast<std::size_t>(m[0].data() - in.data());
    out.append(in.data() + pos, at - pos);
    with(out, m);
    // None of the patterns matches the empty string, so every match moves on.
    pos = at + m[0].size();
  }
  if (any) out.append(in.data() + pos, in.size() - pos);
  return any;
}

}  // namespace

std::string Clean(std::string_view s) {
  std::string a, b;
  std::string_view cur = s;
  // Each pass reads what the one before left; `cur` points at the latest result.
  auto pass = [&](const RE2& re, auto with) {
    std::string& out = cur.data() == a.data() ? b : a;
    if (replaceAll(re, cur, out, with)) cur = out;
  };
  if (std::memchr(cur.data(), '\x1b', cur.size()) != nullptr) {
    pass(cursorRight, [](std::string& out, const re2::StringPiece* m) {
      out.append(spacesFor(std::string_view(m[1].data(), m[1].size())), ' ');
    });
    pass(toLineStart, [](std::string& out, const re2::StringPiece*) { out.push_back('\n'); });
    pass(escapes, [](std::string&, const re2::StringPiece*) {});
  }

  std::string res;
  res.reserve(cur.size());
  std::size_t pos = 0;
  while (true) {
    const void* cr = std::memchr(cur.data() + pos, '\r', cur.size() - pos);
    if (cr == nullptr) break;
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(cr) - cur.data());
    const bool crlf = at + 1 < cur.size() && cur[at + 1] == '\n';
    res.append(cur.data() + pos, at - pos + (crlf ? 0 : 1));
    pos = at + 1;
  }
  res.append(cur.data() + pos, cur.size() - pos);
  return res;
}

}  // namespace term
