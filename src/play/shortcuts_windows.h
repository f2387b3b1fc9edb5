// shortcuts_windows.h: what the Windows shortcuts are made from: the PowerShell script and the
// launcher list it reads from its environment.
#pragma once
#include <string>
#include <vector>

// The launchers joined with "|" in their order: the value of "TARGETS" for the script.
std::string targetsText(const std::vector<std::string>& launchers);

// The script: one ".lnk" on the user's desktop per part of "TARGETS", named after the launcher's
// file name without its extension, pointing at the launcher from its own folder.
extern const char* const shortcutScript;
