// gfx_sdl.cpp: the window and the fixed-rate loop over SDL2, drawn by cairo into the window surface.
#include <SDL.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/env.h"
#include "gfx/damage.h"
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

// SDL takes the icon's colours unpremultiplied; cairo holds them premultiplied.
void setIcon(SDL_Window* win, std::string_view png) {
  if (png.empty()) return;
  auto read = [](void* closure, unsigned char* data, unsigned int length) {
    auto* rest = static_cast<std::string_view*>(closure);
    if (rest->size() < length) return CAIRO_STATUS_READ_ERROR;
    std::copy_n(rest->data(), length, data);
    rest->remove_prefix(length);
    return CAIRO_STATUS_SUCCESS;
  };
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> img(
      cairo_image_surface_create_from_png_stream(read, &png), &cairo_surface_destroy);
  if (cairo_surface_status(img.get()) != CAIRO_STATUS_SUCCESS) return;
  cairo_surface_flush(img.get());
  int w = cairo_image_surface_get_width(img.get()), h = cairo_image_surface_get_height(img.get());
  int stride = cairo_image_surface_get_stride(img.get());
  const unsigned char* data = cairo_image_surface_get_data(img.get());
  std::vector<std::uint32_t> pixels(std::size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint32_t p;
      std::memcpy(&p, data + y * stride + 4 * x, 4);
      std::uint32_t a = p >> 24;
      auto plain = [a](std::uint32_t c) { return a ? std::min<std::uint32_t>(255, (c * 255 + a / 2) / a) : 0; };
      pixels[std::size_t(y) * w + x] = a << 24 | plain(p >> 16 & 255) << 16 | plain(p >> 8 & 255) << 8 |
                                       plain(p & 255);
    }
  SurfacePtr icon(SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888),
                  &SDL_FreeSurface);
  if (icon) SDL_SetWindowIcon(win, icon.get());
}

Pixels pixelsOf(SDL_Surface* s) { return {static_cast<std::uint8_t*>(s->pixels), s->pitch}; }
Pixels pixelsOf(const Image& img) {
  return {cairo_image_surface_get_data(img.surface()), cairo_image_surface_get_stride(img.surface())};
}

struct SurfaceLock {
  SDL_Surface* s;
  bool locked;
  explicit SurfaceLock(SDL_Surface* surface) : s(surface), locked(!SDL_MUSTLOCK(s) || SDL_LockSurface(s) == 0) {}
  SurfaceLock(const SurfaceLock&) = delete;
  SurfaceLock& operator=(const SurfaceLock&) = delete;
  ~SurfaceLock() {
    if (locked && SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  }
};

// The bands within rows [0, h), in order, those that meet or touch joined.
Bands within(Bands bands, int h) {
  for (Rows& r : bands) r = {std::max(r.top, 0), std::min(r.bottom, h)};
  std::erase_if(bands, [](const Rows& r) { return r.empty(); });
  std::sort(bands.begin(), bands.end(), [](const Rows& a, const Rows& b) { return a.top < b.top; });
  Bands joined;
  for (const Rows& r : bands) {
    if (!joined.empty() && r.top <= joined.back().bottom)
      joined.back().bottom = std::max(joined.back().bottom, r.bottom);
    else
      joined.push_back(r);
  }
  return joined;
}

Shown& counts() {
  static Shown s;
  return s;
}

// The frame the game draws into, and the window that shows it. The game paints the stale rows
// of `canvas`, which keeps the last frame everywhere else; the rows that came out different from
// the frame shown are copied to the window surface and sent, and only those. The frame shown is
// the window surface itself when cairo can read it, else `staging`, which SDL converts.
class Presenter {
 public:
  // `reshow`: the window lost what it showed (or never showed anything): draw and send it all.
  Failure frame(SDL_Window* win, Game& game, int dw, int dh, Bands stale, bool reshow) {
    SDL_Surface* screen = SDL_GetWindowSurface(win);
    if (!screen) return sdlError("window surface");
    const int w = std::min(dw, screen->w), h = std::min(dh, screen->h);
    if (screen != lastScreen_ || !canvas_ || canvas_->width() != w || canvas_->height() != h) {
      canvas_ = std::make_unique<Image>(w, h);
      lastScreen_ = screen;
      reshow = true;
    }
    SDL_Surface* shown = screen;
    if (!cairoLayout(screen)) {
      if (!staging_ || staging_->w != screen->w || staging_->h != screen->h) {
        staging_.reset(SDL_CreateRGBSurfaceWithFormat(0, screen->w, screen->h, 32, SDL_PIXELFORMAT_RGB888));
        reshow = true;
      }
      if (!staging_) return sdlError("frame surface");
      shown = staging_.get();
    }
    const Bands rows = reshow ? Bands{{0, h}} : within(std::move(stale), h);
    if (rows.empty()) return {};

    {
      Image img(canvas_->surface());  // a fresh drawing state for each frame
      if (rows != Bands{{0, h}}) {
        for (const Rows& r : rows) cairo_rectangle(img.cr(), 0, r.top, w, r.bottom - r.top);
        cairo_clip(img.cr());
      }
      game.Draw(img);
      cairo_surface_flush(img.surface());
    }
    ++counts().draws;

    std::vector<Rect> rects;
    {
      SurfaceLock lock(shown);
      if (!lock.locked) return sdlError("locking the frame");
      for (const Rows& r : rows) {
        auto changed = copyChanges(pixelsOf(*canvas_), pixelsOf(shown), w, r.top, r.bottom);
        rects.insert(rects.end(), changed.begin(), changed.end());
      }
    }
    if (reshow) rects = {{0, 0, w, h}};
    if (rects.empty()) return {};
    std::vector<SDL_Rect> sdlRects;
    for (const Rect& r : rects) {
      sdlRects.push_back({r.x, r.y, r.w, r.h});
      SDL_Rect to = sdlRects.back();
      if (shown != screen && SDL_BlitSurface(shown, &sdlRects.back(), screen, &to) != 0)
        return sdlError("converting the frame");
      counts().rows += r.h;
    }
    ++counts().presents;
    if (reshow ? SDL_UpdateWindowSurface(win)
               : SDL_UpdateWindowSurfaceRects(win, sdlRects.data(), int(sdlRects.size())))
      return sdlError("showing the frame");
    return {};
  }

 private:
  std::unique_ptr<Image> canvas_;
  SDL_Surface* lastScreen_ = nullptr;  // the surface canvas_ was last shown on
  SurfacePtr staging_{nullptr, &SDL_FreeSurface};
};

// The window manager's frame is known only once the window is there: a window that fits the
// display only without it is made smaller, and centred again.
void fitFrame(SDL_Window* win, const Window& window, int display, double& scale) {
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(win, &top, &left, &bottom, &right) != 0) return;
  const double fitted = fittedScale(scale, window.width, window.height, display, left + right, top + bottom);
  if (fitted == scale) return;
  scale = fitted;
  SDL_SetWindowSize(win, int(window.width * scale), int(window.height * scale));
  SDL_SetWindowPosition(win, SDL_WINDOWPOS_CENTERED_DISPLAY(display), SDL_WINDOWPOS_CENTERED_DISPLAY(display));
}

// The display the pointer is on, where the window opens; the first when none holds it.
int pointerDisplay() {
  SDL_Point p;
  SDL_GetGlobalMouseState(&p.x, &p.y);
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect b;
    if (SDL_GetDisplayBounds(i, &b) == 0 && SDL_PointInRect(&p, &b)) return i;
  }
  return 0;
}

Failure startVideo() {
  // Without this SDL presents through software OpenGL where there is no GPU, at a large cost.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // An installer sits beside a long compile: leave the screensaver and the compositor alone.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // Windows: device pixels everywhere (SDL's own DPI scaling would size the window surface in
  // logical units); desktop_windows.cpp follows the monitor's scale.
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  // The window's close stays its own event, which the program may answer with a question.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  catchEndSignals();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return sdlError("starting the video");
  return {};
}

// What the loop keeps of the events between frames, beside what Input holds.
struct Arrivals {
  bool touched = true;  // a press since the last frame
  bool reshow = true;   // something happened to the window: it may have lost its pixels, size or place
  bool held = false;    // the left button is down
};

#ifdef __APPLE__
constexpr Uint16 copyModifier = KMOD_GUI;
#else
constexpr Uint16 copyModifier = KMOD_CTRL;
#endif

// The press as the screens know it; none for a key they do not answer, or one held with a
// modifier that makes it another command (Ctrl+Tab, Alt+Enter).
std::optional<Keystroke> keyOf(const SDL_Keysym& k, bool repeat) {
  const bool shift = k.mod & KMOD_SHIFT;
  const Uint16 others = k.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI);
  if (others && others == (k.mod & copyModifier)) {
    if (k.sym == SDLK_c) return Keystroke{Key::copy, shift, repeat};
    if (k.sym == SDLK_v) return Keystroke{Key::paste, shift, repeat};
  }
  if (others) return std::nullopt;
  switch (k.sym) {
    case SDLK_TAB: return Keystroke{Key::tab, shift, repeat};
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Keystroke{Key::enter, shift, repeat};
    case SDLK_SPACE: return Keystroke{Key::space, shift, repeat};
    case SDLK_ESCAPE: return Keystroke{Key::escape, shift, repeat};
    case SDLK_LEFT: return Keystroke{Key::left, shift, repeat};
    case SDLK_RIGHT: return Keystroke{Key::right, shift, repeat};
    case SDLK_UP: return Keystroke{Key::up, shift, repeat};
    case SDLK_DOWN: return Keystroke{Key::down, shift, repeat};
    default: return std::nullopt;
  }
}

// Drains SDL's queue into `in` and `got`, and counts how long the left button has been held.
void readEvents(Uint32 id, Input& in, Arrivals& got) {
  bool pressed = false;
  in.keys.clear();
  in.wheel = 0;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_KEYDOWN:
        // Where no window manager takes Alt+F4, the window still closes on it.
        if (e.key.keysym.sym == SDLK_F4 && (e.key.keysym.mod & KMOD_ALT)) in.closing = true;
        if (auto key = keyOf(e.key.keysym, e.key.repeat != 0)) in.keys.push_back(*key);
        break;
      case SDL_QUIT:  // with the hint below, only a signal or the session's end sends it
        in.ending = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.windowID != id) break;
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) in.closing = true;
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) in.focused = true;
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) in.focused = false;
        got.reshow = true;
        break;
      case SDL_MOUSEWHEEL:  // like a key, the game's to judge
        in.wheel += e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        break;
      case SDL_DROPFILE:
      case SDL_DROPTEXT:
        if (e.drop.file) in.dropped.emplace_back(e.drop.file);
        SDL_free(e.drop.file);
        break;
      case SDL_MOUSEMOTION:  // the game's to judge: a move changes the frame over a button
        in.x = e.motion.x;
        in.y = e.motion.y;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        got.touched = true;
        in.x = e.button.x;
        in.y = e.button.y;
        if (e.button.button == SDL_BUTTON_LEFT) {
          got.held = e.type == SDL_MOUSEBUTTONDOWN;
          pressed = pressed || got.held;
        }
        break;
    }
  }
  if (endSignalled()) in.ending = true;
  // A press seen since the last update is a fresh one even when it was already released.
  in.leftHeld = pressed ? 1 : got.held ? in.leftHeld + 1 : 0;
}

// Carries what the game asks of the window through Input (pointer shape, title, attention) to
// SDL, each only when it changes.
class WindowAsks {
 public:
  WindowAsks(SDL_Window* win, std::string title) : win_(win), named_(std::move(title)) {}

  void follow(const Input& in) {
    if (in.cursor != shape_) {
      if (SDL_Cursor* c = in.cursor == Cursor::hand ? hand_.get() : arrow_.get()) SDL_SetCursor(c);
      shape_ = in.cursor;
    }
    if (in.title != named_) {
      SDL_SetWindowTitle(win_, in.title.c_str());
      nameWindow(win_, in.title);
      named_ = in.title;
    }
    if (in.attention != asked_) {
      SDL_FlashWindow(win_, SDL_FLASH_UNTIL_FOCUSED);  // unsupported by some drivers: no harm
      asked_ = in.attention;
    }
  }

 private:
  SDL_Window* win_;
  // Either may be missing (the dummy driver has no cursors): the shape then stays as it is.
  CursorPtr arrow_{SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW), &SDL_FreeCursor};
  CursorPtr hand_{SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND), &SDL_FreeCursor};
  Cursor shape_ = Cursor::arrow;
  std::string named_;
  int asked_ = 0;
};

// Holds the loop to a fixed number of updates a second.
class Pacer {
  using clock = std::chrono::steady_clock;

 public:
  explicit Pacer(int perSecond)
      : period_(
            std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / std::max(1, perSecond)))),
        next_(clock::now()) {}

  void wait() {
    next_ += period_;
    const auto now = clock::now();
    if (next_ < now - period_) next_ = now;  // fell far behind: start afresh rather than rush
    std::this_thread::sleep_until(next_);
  }

 private:
  clock::duration period_;
  clock::time_point next_;
};

}  // namespace

double fittedScale(double scale, int width, int height, int display, int frameW, int frameH) {
  SDL_Rect usable;
  if (width <= 0 || height <= 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0) return scale;
  const double w = usable.w - frameW, h = usable.h - frameH;
  if (w <= 0 || h <= 0) return scale;
  return std::min({scale, w / width, h / height});
}

Input& input() {
  static Input in;
  return in;
}

const Shown& shown() { return counts(); }

Failure NoDisplay() {
  if (!getEnv("SDL_VIDEODRIVER").value_or("").empty()) return {};
  const std::string how =
      "; start the installer from a desktop session, or with -shots DIR to render its screens "
      "into DIR without one";
  const std::string none = "no display to open the window on: ";
  if (!displayNamed()) return Error{none + "neither DISPLAY nor WAYLAND_DISPLAY is set" + how};
  // SDL falls back on these silently, and the window would run on unseen.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return {};  // RunGame says why
  const char* chosen = SDL_GetCurrentVideoDriver();
  const std::string driver = chosen != nullptr ? chosen : "";
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (driver == "offscreen" || driver == "dummy")
    return Error{none + "the one named in DISPLAY or WAYLAND_DISPLAY cannot be opened" + how};
  return {};
}

Failure RunGame(Game& game, const Window& window) {
  if (auto err = startVideo()) return err;
  VideoSession video;

  Input& in = input();
  in = Input{};
  const int display = pointerDisplay();
  in.scale = fittedScale(DesktopScale(), window.width, window.height, display);
  WindowPtr win(SDL_CreateWindow(window.title.c_str(), SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                                 SDL_WINDOWPOS_CENTERED_DISPLAY(display), int(window.width * in.scale),
                                 int(window.height * in.scale), SDL_WINDOW_HIDDEN),
                &SDL_DestroyWindow);
  if (!win) return sdlError("making the window");
  // Window managers read the class when the window is mapped, not after.
  if (!window.windowClass.empty()) classWindow(win.get(), window.windowClass);
  SDL_ShowWindow(win.get());
  fitFrame(win.get(), window, display, in.scale);
  nameWindow(win.get(), window.title);
  setIcon(win.get(), window.icon);
  const Uint32 id = SDL_GetWindowID(win.get());
  in.title = window.title;
  in.focused = SDL_GetWindowFlags(win.get()) & SDL_WINDOW_INPUT_FOCUS;

  WindowAsks asks(win.get(), in.title);
  Presenter presenter;
  counts() = {};
  Arrivals got;
  for (Pacer pacer(window.updatesPerSecond);; pacer.wait()) {
    readEvents(id, in, got);
    if ((in.closing || in.ending) && !window.closeHandled) return {};

    followScale(win.get(), window.width, window.height, in.scale);
    auto [dw, dh] = game.Layout(window.width, window.height);
    if (game.Update()) return {};
    asks.follow(in);
    // A minimised window shows no frame; it gets a whole one when it comes back.
    if (!(SDL_GetWindowFlags(win.get()) & SDL_WINDOW_MINIMIZED)) {
      Bands stale = got.touched || got.reshow ? Bands{Rows::all()} : game.Stale();
      if (!stale.empty())
        if (auto err = presenter.frame(win.get(), game, dw, dh, stale, got.reshow)) return err;
      got.touched = got.reshow = false;
    }
  }
}

double DeviceScaleFactor() { return input().scale; }
bool IsWindowBeingClosed() { return input().closing || input().ending; }
bool IsEndRequested() { return input().ending; }
void KeepWindowOpen() { input().closing = false; }
int MouseButtonPressDuration() { return input().leftHeld; }
std::pair<double, double> CursorPosition() { return {input().x, input().y}; }
void SetCursorShape(Cursor c) { input().cursor = c; }
bool IsWindowFocused() { return input().focused; }
const std::vector<Keystroke>& KeysPressed() { return input().keys; }
int WheelTurned() { return input().wheel; }

Failure SetClipboardText(const std::string& text) {
  if (SDL_SetClipboardText(text.c_str()) != 0) return sdlError("copying to the clipboard");
  return {};
}

std::string ClipboardText() {
  std::unique_ptr<char, decltype(&SDL_free)> text(SDL_GetClipboardText(), &SDL_free);
  return text ? text.get() : "";
}
std::vector<std::string> TakeDropped() { return std::exchange(input().dropped, {}); }
void SetWindowTitle(const std::string& title) { input().title = title; }
void RequestAttention() { ++input().attention; }

}  // namespace gfx
