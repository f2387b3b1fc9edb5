// shortcuts.h: shortcuts to the launchers, of the system's own kind. Each system's half supplies
// makeShortcuts: shortcuts_posix.cpp (desktop entries in the applications menu and on the
// desktop) and shortcuts_windows.cpp (".lnk" files on the desktop, made by a PowerShell script).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "base/error.h"

// `s` lower-cased, every run of characters other than "a" to "z" and "0" to "9" made one "-", and
// no "-" at either end; may be empty.
std::string slug(std::string_view s);

// One shortcut per launcher, in their order; `name` is the manifest's name. The result says where
// the shortcuts are; on a failure, what was made so far stays.
Result<std::string> makeShortcuts(const std::vector<std::string>& launchers, const std::string& name);

// The shortcut button: shortcuts to the App's launchers, and the message line says where.
void desktop(App& a);
