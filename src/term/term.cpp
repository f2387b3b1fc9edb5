// term.cpp: the terminal's rendering made plain text.
#include <re2/re2.h>

#include <algorithm>
#include <array>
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

// Spaces for a forward move of `count`, a run of decimal digits: one when it is empty, at most
// the console's width, so also for a count too large for any integer.
std::size_t spacesFor(std::string_view count) {
  if (count.empty()) return 1;
  std::uint64_t n = 0;
  if (std::from_chars(count.data(), count.data() + count.size(), n).ec != std::errc())
    return consoleWidth;  // too large
  return std::min<std::uint64_t>(n, consoleWidth);
}

// Where the next match starts and how long it is, from `pos` on.
using Found = std::optional<re2::StringPiece>;

// A search for `re`; no captures, so the DFA alone answers.
struct Search {
  const RE2& re;
  Found operator()(std::string_view in, std::size_t pos) const {
    re2::StringPiece m;
    if (!re.Match(re2::StringPiece(in.data(), in.size()), pos, in.size(), RE2::UNANCHORED, &m, 1))
      return std::nullopt;
    return m;
  }
};

// Matches of `escapes`, found as a search would find them, by trying the pattern anchored at each
// ESC: every alternative begins with ESC, and nearly every ESC starts a match. A match ends at
// the first byte that can end it (the letter after the parameters, the BEL, the byte after ESC),
// so text that begins with an earlier match holds that very match: the few sequences a text
// repeats are recognised without asking RE2 again.
class EscapeFinder {
 public:
  Found operator()(std::string_view in, std::size_t pos) {
    re2::StringPiece m;
    while (pos < in.size()) {
      // Escapes often come in runs: the next may start right where the last ended.
      if (in[pos] != '\x1b') {
        const void* e = std::memchr(in.data() + pos, '\x1b', in.size() - pos);
        if (e == nullptr) break;
        pos = static_cast<std::size_t>(static_cast<const char*>(e) - in.data());
      }
      const std::string_view rest = in.substr(pos);
      for (std::size_t i = 0; i < count_; ++i) {
        const std::string_view k = known_[i];
        // The last byte tells most sequences apart before a full comparison.
        if (k.size() <= rest.size() && rest[k.size() - 1] == k.back() && rest.starts_with(k))
          return re2::StringPiece(rest.data(), k.size());
      }
      if (escapes.Match(re2::StringPiece(in.data(), in.size()), pos, in.size(), RE2::ANCHOR_START, &m, 1)) {
        known_[next_] = std::string_view(m.data(), m.size());
        next_ = (next_ + 1) % known_.size();
        count_ = std::min(count_ + 1, known_.size());
        return m;
      }
      ++pos;
    }
    return std::nullopt;
  }

 private:
  std::array<std::string_view, 8> known_;  // views into the text being cleaned
  std::size_t count_ = 0;
  std::size_t next_ = 0;
};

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
  auto pass = [&](auto find, auto with) {
    std::string& out = cur.data() == a.data() ? b : a;
    if (replaceAll(find, cur, out, with)) cur = out;
  };
  if (std::memchr(cur.data(), '\x1b', cur.size()) != nullptr) {
    pass(Search{cursorRight}, [](std::string& out, std::string_view m) {
      // The match is ESC, "[", the count, "C".
      out.append(spacesFor(m.substr(2, m.size() - 3)), ' ');
    });
    // A text without ";1H" holds no move to column 1.
    if (cur.find(";1H") != std::string_view::npos)
      pass(Search{toLineStart}, [](std::string& out, std::string_view) { out.push_back('\n'); });
    pass(EscapeFinder{}, [](std::string&, std::string_view) {});
  }

  // The last pass works in place on the latest copy: it only ever shortens the text.
  std::string res = cur.data() == a.data() ? std::move(a) : cur.data() == b.data() ? std::move(b) : std::string(s);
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
