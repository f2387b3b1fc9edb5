// shortcuts.cpp: the shortcut button's action, the names of shortcut files, and the message for
// the ones that failed.
#include "play/shortcuts.h"

#include <cstdint>

#include "base/utf8.h"

std::string slug(std::string_view s) {
  // Byte by byte: every byte of a character beyond ASCII is outside "a" to "z", so the run it is
  // in becomes one "-" just as the whole character would.
  std::string out;
  for (char c : lower(s)) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
    else if (!out.empty() && out.back() != '-')
      out += '-';
  }
  if (!out.empty() && out.back() == '-') out.pop_back();
  return out;
}

std::string fileStem(std::string_view stem) {
  if (stem.size() <= longestStem) return std::string(stem);
  // FNV-1a: the same stem gives the same file on every press, so a second press replaces it.
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : stem) hash = (hash ^ c) * 1099511628211ull;
  static constexpr char hex[] = "0123456789abcdef";
  std::string mark = "-";
  for (int shift = 28; shift >= 0; shift -= 4) mark += hex[(hash >> shift) & 0xF];
  std::size_t cut = longestStem - mark.size();
  while (cut > 0 && continuationByte(stem[cut])) --cut;
  return std::string(stem.substr(0, cut)) + mark;
}

std::string failuresText(const std::vector<shortcutFailure>& failed) {
  constexpr std::size_t named = 3;
  std::string text;
  for (std::size_t i = 0; i < failed.size() && i < named; ++i) {
    if (i > 0) text += "; ";
    text += failed[i].name;
    if (!failed[i].why.empty()) text += ": " + failed[i].why;
  }
  if (failed.size() > named) text += "; and " + std::to_string(failed.size() - named) + " more";
  return text;
}

void desktop(App& a) {
  auto made = makeShortcuts(a.launchers, a.m.name());
  if (made) a.msg = a.succeeded = *made;
  else
    a.msg = "Could not make the shortcuts: " + made.error().text;
}
