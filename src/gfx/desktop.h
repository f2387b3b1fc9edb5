// desktop.h: what the loop asks of the desktop beyond what SDL offers.
// desktop_posix.cpp and desktop_windows.cpp each supply nameWindow, classWindow, followScale,
// catchEndSignals, endSignalled, displayNamed and DesktopScale (gfx.h); a half with nothing to do
// leaves its function empty.
#pragma once
#include <string>

struct SDL_Window;

namespace gfx {

// Names the window in UTF-8. SDL converts the title through the C library's locale, which
// stays "C" in this program, so any non-ASCII title would reach the desktop garbled.
void nameWindow(SDL_Window* w, const std::string& title);
// Sets the window's class, by which desktops match it to its desktop entry (X11's WM_CLASS, both
// its name and its class). Called before the window is shown. Windows has no such thing.
void classWindow(SDL_Window* w, const std::string& name);
// Keeps `scale` at the scale of the monitor the window is on, lowered by fittedScale, and the
// window at `width` by `height` logical pixels in it. Windows reads the window's DPI; X11 keeps
// the desktop's setting.
void followScale(SDL_Window* w, int width, int height, double& scale);
// `scale`, lowered as far as needed for `width` by `height` logical pixels and a frame of
// `frameW` by `frameH` pixels around them to fit the usable area of `display` (the desktop
// without its panels and taskbar). Shared by both halves.
double fittedScale(double scale, int width, int height, int display, int frameW = 0, int frameH = 0);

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
