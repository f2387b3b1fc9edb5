// gfx_sdl.cpp: the window and the fixed-rate loop over SDL2, drawn by cairo into the window surface.
#include <SDL.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "gfx/desktop.h"
#include "gfx/gfx.h"

namespace gfx {
namespace {

Error sdlError(const char* what) { return {std::string(what) + ": " + SDL_GetError()}; }

struct VideoSession {
  VideoSession() = default;
  VideoSession(const VideoSession&) = delete;
  VideoSession& operator=(const VideoSession&) = delete;
  ~VideoSession() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
};

using WindowPtr = std::unique_ptr<SDL_Window, decltype(&SDL_DestroyWindow)>;
using CursorPtr = std::unique_ptr<SDL_Cursor, decltype(&SDL_FreeCursor)>;
using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

// cairo's RGB24 is a 32-bit word per pixel holding x8r8g8b8.
bool cairoLayout(const SDL_Surface* s) {
  return s->format->format == SDL_PIXELFORMAT_RGB888 || s->format->format == SDL_PIXELFORMAT_ARGB8888;
}

// Paints one frame into the window surface: straight into its pixels when cairo can use them,
// else through a surface of cairo's layout that SDL converts.
Failure present(SDL_Window* win, Game& game, int dw, int dh, SurfacePtr& staging) {
  SDL_Surface* screen = SDL_GetWindowSurface(win);
  if (!screen) return sdlError("window surface");
  SDL_Surface* target = screen;
  if (!cairoLayout(screen)) {
    if (!staging || staging->w != screen->w || staging->h != screen->h)
      staging.reset(SDL_CreateRGBSurfaceWithFormat(0, screen->w, screen->h, 32, SDL_PIXELFORMAT_RGB888));
    if (!staging) return sdlError("frame surface");
    target = staging.get();
  }
  if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return sdlError("locking the frame");
  {
    cairo_surface_t* cs = cairo_image_surface_create_for_data(
        static_cast<unsigned char*>(target->pixels), CAIRO_FORMAT_RGB24, std::min(dw, target->w),
        std::min(dh, target->h), target->pitch);
    Image img(cs);
    cairo_surface_destroy(cs);
    game.Draw(img);
    cairo_surface_flush(img.surface());
  }
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (target != screen && SDL_BlitSurface(target, nullptr, screen, nullptr) != 0) return sdlError("converting the frame");
  if (SDL_UpdateWindowSurface(win) != 0) return sdlError("showing the frame");
  return {};
}

}  // namespace

Input& input() {
  static Input in;
  return in;
}

Failure RunGame(Game& game, const Window& window) {
  // Without this SDL presents through software OpenGL where there is no GPU, at a large cost.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // An installer sits beside a long compile: leave the screensaver and the compositor alone.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // Windows: device pixels everywhere (SDL's own DPI scaling would size the window surface in
  // logical units); desktop_windows.cpp follows the monitor's scale.
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return sdlError("starting the video");
  VideoSession video;

  Input& in = input();
  in = Input{};
  in.scale = DesktopScale();
  WindowPtr win(SDL_CreateWindow(window.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 int(window.width * in.scale), int(window.height * in.scale), SDL_WINDOW_SHOWN),
                &SDL_DestroyWindow);
  if (!win) return sdlError("making the window");
  nameWindow(win.get(), window.title);
  const Uint32 id = SDL_GetWindowID(win.get());
  in.title = window.title;
  in.focused = SDL_GetWindowFlags(win.get()) & SDL_WINDOW_INPUT_FOCUS;
  std::string named = in.title;
  int asked = 0;

  // Either may be missing (the dummy driver has no cursors): the shape then stays as it is.
  CursorPtr arrow(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW), &SDL_FreeCursor);
  CursorPtr hand(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND), &SDL_FreeCursor);
  Cursor shown = Cursor::arrow;
  SurfacePtr staging(nullptr, &SDL_FreeSurface);

  using clock = std::chrono::steady_clock;
  const auto period = std::chrono::duration_cast<clock::duration>(
      std::chrono::duration<double>(1.0 / std::max(1, window.updatesPerSecond)));
  auto next = clock::now();
  bool held = false;
  for (;;) {
    bool pressed = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT:
          in.closing = true;
          break;
        case SDL_WINDOWEVENT:
          if (e.window.windowID != id) break;
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) in.closing = true;
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) in.focused = true;
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) in.focused = false;
          break;
        case SDL_MOUSEMOTION:
          in.x = e.motion.x;
          in.y = e.motion.y;
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
          in.x = e.button.x;
          in.y = e.button.y;
          if (e.button.button == SDL_BUTTON_LEFT) {
            held = e.type == SDL_MOUSEBUTTONDOWN;
            pressed = pressed || held;
          }
          break;
      }
    }
    // A press seen since the last update is a fresh one even when it was already released.
    in.leftHeld = pressed ? 1 : held ? in.leftHeld + 1 : 0;
    if (in.closing && !window.closeHandled) return {};

    followScale(win.get(), window.width, window.height, in.scale);
    auto [dw, dh] = game.Layout(window.width, window.height);
    if (game.Update()) return {};
    if (in.cursor != shown) {
      if (SDL_Cursor* c = in.cursor == Cursor::hand ? hand.get() : arrow.get()) SDL_SetCursor(c);
      shown = in.cursor;
    }
    if (in.title != named) {
      SDL_SetWindowTitle(win.get(), in.title.c_str());
      nameWindow(win.get(), in.title);
      named = in.title;
    }
    if (in.attention != asked) {
      SDL_FlashWindow(win.get(), SDL_FLASH_UNTIL_FOCUSED);  // unsupported by some drivers: no harm
      asked = in.attention;
    }
    // A minimised window shows no frame.
    if (!(SDL_GetWindowFlags(win.get()) & SDL_WINDOW_MINIMIZED))
      if (auto err = present(win.get(), game, dw, dh, staging)) return err;

    next += period;
    const auto now = clock::now();
    if (next < now - period) next = now;  // fell far behind: start afresh rather than rush
    std::this_thread::sleep_until(next);
  }
}

double DeviceScaleFactor() { return input().scale; }
bool IsWindowBeingClosed() { return input().closing; }
int MouseButtonPressDuration() { return input().leftHeld; }
std::pair<double, double> CursorPosition() { return {input().x, input().y}; }
void SetCursorShape(Cursor c) { input().cursor = c; }
bool IsWindowFocused() { return input().focused; }
void SetWindowTitle(const std::string& title) { input().title = title; }
void RequestAttention() { ++input().attention; }

}  // namespace gfx
