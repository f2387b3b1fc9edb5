// shortcuts.h: shortcuts to the launchers, of the system's own kind. Each system's half supplies
// makeShortcuts: shortcuts_posix.cpp (desktop entries in the applications menu and on the
// desktop) and shortcuts_windows.cpp (".lnk" files on the desktop, made by a PowerShell script).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "base/error.h"

// `s` lower-cased, every run of characters other than "a" to "z" and "0" to "9" made one "-", and
// no "-" at either end; may be empty.
std::string slug(std::string_view s);

// The longest stem a shortcut's file name gets, in bytes: well inside every file system's limit
// on a name and, with the desktop folder before it, inside Windows' limit on a path.
inline constexpr std::size_t longestStem = 120;

// `stem` when it is at most longestStem bytes long; otherwise its start, cut between characters,
// "-" and eight hex digits of a hash of the whole stem, longestStem bytes in all, so that long
// names that begin alike still name files of their own.
std::string fileStem(std::string_view stem);

// A launcher whose shortcut could not be made: its short name and why (empty where the system
// does not tell).
struct shortcutFailure {
  std::string name, why;
};

// What the message line says after the failures: the first few by name, with their reasons, and
// how many more there were.
std::string failuresText(const std::vector<shortcutFailure>& failed);

// One shortcut per launcher, in their order; `name` is the manifest's name. The result says where
// the shortcuts are. A launcher whose shortcut fails does not stop the others; the failure names
// every launcher that failed, and what was made stays.
Result<std::string> makeShortcuts(const std::vector<std::string>& launchers, const std::string& name);

// The shortcut button: shortcuts to the App's launchers, and the message line says where.
void desktop(App& a);
