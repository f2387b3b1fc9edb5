// entry_path.cpp: the lexical clean and the test that keeps entries inside their folder.
#include "sources/entry_path.h"

#include <vector>

#include "base/ascii.h"
#include "base/split.h"
#include "base/utf8.h"

namespace {

bool isSep(char c, bool win) { return c == '/' || (win && c == '\\'); }

// The part of a Windows path before its first element: "C:" or "\\host\share".
size_t volumeLength(std::string_view p) {
  if (p.size() >= 2 && p[1] == ':' && asciiLetter(p[0])) return 2;
  if (p.size() >= 3 && isSep(p[0], true) && isSep(p[1], true) && !isSep(p[2], true)) {
    size_t host = p.find_first_of("\\/", 2);
    if (host == std::string_view::npos || host + 1 >= p.size() || isSep(p[host + 1], true)) return 0;
    size_t share = p.find_first_of("\\/", host + 1);
    return share == std::string_view::npos ? p.size() : share;
  }
  return 0;
}

}  // namespace

std::string cleanPath(std::string_view p, bool win) {
  const char sep = win ? '\\' : '/';
  std::string volume(win ? p.substr(0, volumeLength(p)) : std::string_view());
  if (win)
    for (char& c : volume)
      if (c == '/') c = '\\';
  p.remove_prefix(volume.size());
  bool rooted = !p.empty() && isSep(p[0], win);
  std::vector<std::string_view> kept;
  size_t i = 0;
  while (i < p.size()) {
    if (isSep(p[i], win)) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < p.size() && !isSep(p[j], win)) ++j;
    std::string_view e = p.substr(i, j - i);
    i = j;
    if (e == ".") continue;
    if (e == "..") {
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!rooted) {
        kept.push_back(e);
      }
      continue;
    }
    kept.push_back(e);
  }
  std::string out = volume;
  if (rooted) out += sep;
  out += join(kept, std::string_view(&sep, 1));
  return out.empty() ? std::string(".") : out;
}

Landing landing(std::string_view dest, std::string_view name, bool win) {
  size_t slash = name.find('/');
  if (slash == std::string_view::npos || slash + 1 == name.size()) return {Landing::skipped, {}};
  std::string_view rest = name.substr(slash + 1);
  // A drive or stream name inside an entry would point somewhere else than a file in the folder.
  if (win && rest.find(':') != std::string_view::npos) return {Landing::outside, {}};
  const char sep = win ? '\\' : '/';
  std::string root = cleanPath(dest, win);
  std::string joined = cleanPath(root + sep + std::string(rest), win);
  std::string prefix = root + sep;
  if (!joined.starts_with(prefix)) return {Landing::outside, {}};
  // Windows drops dots and spaces at the end of an element, so ".. " would be "..".
  if (win)
    for (size_t at = prefix.size(); at <= joined.size(); ++at)
      if ((at == joined.size() || joined[at] == sep) && (joined[at - 1] == '.' || joined[at - 1] == ' '))
        return {Landing::outside, {}};
  return {Landing::inside, joined};
}

PathHash& PathHash::add(std::string_view piece) {
  for (size_t i = 0; i < piece.size();) {
    char32_t c = nextChar(piece, i, false);
    if (win) c = upperChar(c);
    for (int b = 0; b < 4; ++b) h = (h ^ ((c >> (8 * b)) & 0xff)) * 1099511628211ull;
  }
  return *this;
}
