// desktop_windows.cpp: the monitor's scale from the window's DPI. The program is per-monitor DPI
// aware (its manifest), so the window is sized in device pixels and resized when it moves to a
// monitor of another scale or the scale setting changes.
#include <SDL.h>
#include <SDL_syswm.h>

#include "base/win32.h"
#include "gfx/desktop.h"
#include "gfx/gfx.h"

namespace gfx {
namespace {

HWND handleOf(SDL_Window* w) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_WINDOWS) return nullptr;
  return info.info.win.window;
}

}  // namespace

// Before the window exists: the primary monitor's, where it opens.
double DesktopScale() {
  UINT dpi = GetDpiForSystem();
  return dpi ? dpi / 96.0 : 1;
}

// SDL sets the title through the wide call itself.
void nameWindow(SDL_Window*, const std::string&) {}

void followScale(SDL_Window* w, int width, int height, double& scale) {
  HWND hwnd = handleOf(w);
  UINT dpi = hwnd ? GetDpiForWindow(hwnd) : 0;
  // The scale may stand below the DPI's, to fit the display: it follows changes of the DPI only.
  static UINT followed = 0;
  if (!dpi || dpi == followed) return;
  followed = dpi;
  const double fitted = fittedScale(dpi / 96.0, width, height, SDL_GetWindowDisplayIndex(w));
  if (fitted == scale) return;
  // WM_DPICHANGED has moved the window to its suggested place; the size follows the new scale.
  scale = fitted;
  SDL_SetWindowSize(w, int(width * scale), int(height * scale));
}

// The taskbar groups windows by their program.
void classWindow(SDL_Window*, const std::string&) {}

// A window program has no terminal to lose: no SIGHUP or SIGQUIT comes to it.
void catchEndSignals() {}
bool endSignalled() { return false; }
bool displayNamed() { return true; }

}  // namespace gfx
