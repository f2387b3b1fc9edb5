// shortcuts_windows.h: what the Windows shortcuts are made from: the PowerShell script and the
// launcher list it reads from its environment.
#pragma once
#include <string>
#include <vector>

// The launchers joined with "|" in their order: the value of "TARGETS" for the script.
std::string targetsText(const std::vector<std::string>& launchers);

// The shortcuts' file names, one per launcher in the same order, joined with "|" (which no
// Windows file name holds): the value of "SHORTCUTS". Each is the launcher's short name, kept to
// a safe length, and ".lnk".
std::string shortcutsText(const std::vector<std::string>& launchers);

// The script: for each part of "TARGETS", a ".lnk" on the user's desktop named by the same part
// of "SHORTCUTS", pointing at the launcher from its own folder. It prints the number (from 0) of
// each launcher whose shortcut failed, one a line, and then ends with exit code 1.
extern const char* const shortcutScript;
