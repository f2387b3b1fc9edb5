// shortcuts.cpp: the shortcut button's action, and the names of desktop entries.
#include "play/shortcuts.h"

#include "base/utf8.h"

std::string slug(std::string_view s) {
  // Byte by byte: every byte of a character beyond ASCII is outside "a" to "z", so the run it is
  // in becomes one "-" just as the whole character would.
  std::string out;
  for (char c : lower(s)) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
    else if (!out.empty() && out.back() != '-') out += '-';
  }
  if (!out.empty() && out.back() == '-') out.pop_back();
  return out;
}

void desktop(App& a) {
  auto made = makeShortcuts(a.launchers, a.m.name());
  a.msg = made ? *made : "Could not make the shortcuts: " + made.error().text;
}
