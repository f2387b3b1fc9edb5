// folders.h: the user's folders the installer keeps its files in. folders.cpp: home and
// tempDir; folders_posix.cpp and folders_windows.cpp each supply configDir and cacheDir.
#pragma once
#include <string>

// The user's home folder, or "." when the system does not know it.
std::string home();
// %AppData% on Windows, $XDG_CONFIG_HOME when absolute or ~/.config elsewhere; empty when the
// system knows none.
std::string configDir();
// %LocalAppData% on Windows, $XDG_CACHE_HOME when absolute or ~/.cache elsewhere; empty when
// the system knows none. What is kept there can be made again.
std::string cacheDir();
// The system's folder for temporary files.
std::string tempDir();
