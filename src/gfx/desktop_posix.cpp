// desktop_posix.cpp: the desktop's scale setting and the window's name on X11, and the signals
// that end a program.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <signal.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>

#include "base/env.h"
#include "base/os.h"
#include "gfx/desktop.h"
#include "gfx/gfx.h"

namespace gfx {
namespace {

std::optional<double> positive(const char* s) {
  if (!s) return {};
  char* end;
  double v = std::strtod(s, &end);
  if (end == s || !(v > 0)) return {};
  return v;
}

// Xft.dpi as desktops set it in the RESOURCE_MANAGER property of the root window.
std::optional<double> xftDpi() {
  std::unique_ptr<Display, decltype(&XCloseDisplay)> dpy(XOpenDisplay(nullptr), &XCloseDisplay);
  if (!dpy) return {};
  const char* rm = XResourceManagerString(dpy.get());
  if (!rm) return {};
  XrmInitialize();
  std::unique_ptr<std::remove_pointer_t<XrmDatabase>, decltype(&XrmDestroyDatabase)> db(XrmGetStringDatabase(rm),
                                                                                        &XrmDestroyDatabase);
  if (!db) return {};
  char* type = nullptr;
  XrmValue value{};
  if (!XrmGetResource(db.get(), "Xft.dpi", "Xft.Dpi", &type, &value) || !value.addr) return {};
  return positive(value.addr);
}

volatile std::sig_atomic_t ending = 0;

void onEnd(int) { ending = 1; }

}  // namespace

void catchEndSignals() {
  struct sigaction end {};
  end.sa_handler = onEnd;
  sigemptyset(&end.sa_mask);
  end.sa_flags = SA_RESTART;
  for (int sig : {SIGHUP, SIGQUIT}) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) ::sigaction(sig, &end, nullptr);
  }
}

bool endSignalled() { return ending != 0; }

bool displayNamed() {
  if constexpr (osName == "darwin") return true;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (!getEnv(name).value_or("").empty()) return true;
  return false;
}

double DesktopScale() {
  // Beyond these a window is too small to use or its size overflows.
  auto bounded = [](double s) { return std::clamp(s, 1.0, 4.0); };
  if (auto dpi = xftDpi()) return bounded(*dpi / 96);
  if (auto s = positive(getEnv("GDK_SCALE").value_or("").c_str())) return bounded(*s);
  return 1;
}

void followScale(SDL_Window*, int, int, double&) {}

void nameWindow(SDL_Window* w, const std::string& title) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* d = info.info.x11.display;
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  // WM_NAME and WM_ICON_NAME too, for what reads only those (older window managers, task lists,
  // xprop): SDL put the title there through the C locale, as STRING bytes that read as mojibake.
  // Xlib's own conversions fail in that locale, so the text goes as UTF8_STRING, as in the rest.
  for (Atom name : {XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "_NET_WM_ICON_NAME", False),
                    Atom(XA_WM_NAME), Atom(XA_WM_ICON_NAME)})
    XChangeProperty(d, info.info.x11.window, name, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
  XFlush(d);
}

void classWindow(SDL_Window* w, const std::string& name) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return;
  std::string copy = name;  // XClassHint takes writable strings
  XClassHint hint{copy.data(), copy.data()};
  XSetClassHint(info.info.x11.display, info.info.x11.window, &hint);
  XFlush(info.info.x11.display);
}

}  // namespace gfx
