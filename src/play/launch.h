// launch.h: starting a launcher the system's own way, without waiting for it. Each system's half
// supplies startLauncher and open (play.h): launch_posix.cpp ("/bin/sh" and the desktop's
// opener) and launch_windows.cpp (cmd's "start", or the shell where cmd would misread the name,
// and rundll32).
#pragma once
#include <string>

#include "base/error.h"

// Starts the launcher at `path` in its own folder; a waiter collects its end. The failure says why
// it could not be started.
Failure startLauncher(const std::string& path);
