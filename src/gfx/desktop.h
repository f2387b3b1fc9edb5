// desktop.h: what the loop asks of the desktop beyond what SDL offers.
// desktop_posix.cpp and desktop_windows.cpp each supply nameWindow, followScale,
// catchEndSignals, endSignalled, displayNamed and DesktopScale (gfx.h); a half with nothing to do
// leaves its function empty.
#pragma once
#include <string>

struct SDL_Window;

namespace gfx {

// Names the window in UTF-8. SDL converts the title through the C library's locale, which
// stays "C" in this program, so any non-ASCII title would reach the desktop garbled.
void nameWindow(SDL_Window* w, const std::string& title);
// Keeps `scale` at the scale of the monitor the window is on, and the window at `width` by
// `height` logical pixels in it. Windows reads the window's DPI; X11 keeps the desktop's setting.
void followScale(SDL_Window* w, int width, int height, double& scale);

// From here on, the signals that end a program and that SDL leaves alone (SIGHUP: the terminal
// it was started from has gone; SIGQUIT) ask for the window's close instead, as SDL makes of
// SIGINT and SIGTERM. One that the program was started ignoring (nohup) stays ignored.
void catchEndSignals();
// Whether one of them has come since.
bool endSignalled();

// Whether the environment names a display to open windows on: DISPLAY or WAYLAND_DISPLAY on
// Linux; Windows and macOS always have one.
bool displayNamed();

}  // namespace gfx
