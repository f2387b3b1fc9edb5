// term.cpp: the terminal's rendering made plain text.
#include <re2/re2.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>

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

// Where the next match starts and how long it is, from `pos` on.
using Found = std::optional<re2::StringPiece>;

// A search for `re` from `pos`; no captures, so the DFA alone answers.
Found search(const RE2& re, std::string_view in, std::size_t pos) {
  re2::StringPiece m;
  if (!re.Match(re2::StringPiece(in.data(), in.size()), pos, in.size(), RE2::UNANCHORED, &m, 1))
    return std::nullopt;
  return m;
}

// The same leftmost match, found by trying `re` anchored at each ESC from `pos` on: every
// pattern begins with ESC, and where nearly every ESC starts a match this is less work per match
// than a search.
Found atEscapes(const RE2& re, std::string_view in, std::size_t pos) {
  re2::StringPiece m;
  while (const void* e = std::memchr(in.data() + pos, '\x1b', in.size() - pos)) {
    pos = static_cast<std::size_t>(static_cast<const char*>(e) - in.data());
    if (re.Match(re2::StringPiece(in.data(), in.size()), pos, in.size(), RE2::ANCHOR_START, &m, 1))
      return m;
    ++pos;
  }
  return std::nullopt;
}

// Replaces every match that `find` finds in `in` with what `with(out, match)` appends to `out`.
// Leaves `out` untouched and returns false when nothing matches, so a pass that finds nothing
// costs no copy.
template <class Find, class With>
bool replaceAll(Find find, std::string_view in, std::string& out, With with) {
  std::size_t pos = 0;
  bool any = false;
  while (pos < in.size()) {
    const Found m = find(in, pos);
    if (!m) break;
    if (!any) {
      out.clear();
      out.reserve(in.size());
      any = true;
    }
    const std::size_t at = static_cast<std::size_t>(m->data() - in.data());
    out.append(in.data() + pos, at - pos);
    with(out, std::string_view(m->data(), m->size()));
    // None of the patterns matches the empty string, so every match moves on.
    pos = at + m->size();
  }
  if (any) out.append(in.data() + pos, in.size() - pos);
  return any;
}

}  // namespace

std::string Clean(std::string_view s) {
  std::string a, b;
  std::string_view cur = s;
  // Each pass reads what the one before left; `cur` points at the latest result.
  auto pass = [&](const RE2& re, auto find, auto with) {
    std::string& out = cur.data() == a.data() ? b : a;
    auto at = [&](std::string_view in, std::size_t pos) { return find(re, in, pos); };
    if (replaceAll(at, cur, out, with)) cur = out;
  };
  if (std::memchr(cur.data(), '\x1b', cur.size()) != nullptr) {
    pass(cursorRight, search, [](std::string& out, std::string_view m) {
      // The match is ESC, "[", the count, "C".
      out.append(spacesFor(m.substr(2, m.size() - 3)), ' ');
    });
    // A text without ";1H" holds no move to column 1.
    if (cur.find(";1H") != std::string_view::npos)
      pass(toLineStart, search, [](std::string& out, std::string_view) { out.push_back('\n'); });
    pass(escapes, atEscapes, [](std::string&, std::string_view) {});
  }

  // The last pass works in place on the latest copy: it only ever shortens the text.
  std::string res = cur.data() == a.data() ? std::move(a)
                    : cur.data() == b.data() ? std::move(b)
                                             : std::string(s);
  char* d = res.data();
  const std::size_t n = res.size();
  std::size_t from = 0, to = 0;
  while (true) {
    const char* cr = static_cast<const char*>(std::memchr(d + from, '\r', n - from));
    const std::size_t at = cr != nullptr ? static_cast<std::size_t>(cr - d) : n;
    if (to != from) std::memmove(d + to, d + from, at - from);
    to += at - from;
    if (at == n) break;
    if (at + 1 == n || d[at + 1] != '\n') d[to++] = '\r';
    from = at + 1;
  }
  res.resize(to);
  return res;
}

}  // namespace term
