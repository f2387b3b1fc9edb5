// gfx.h: the game-loop and 2D layer the installer draws through (SDL2 window, cairo images).
//
// Shared: gfx_sdl.cpp (the loop and the queries), image.cpp, text.cpp (fonts). Each system
// supplies, as desktop_<os>.cpp, nameWindow, followScale, catchEndSignals and endSignalled
// (desktop.h) and DesktopScale.
#pragma once
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace gfx {

struct Color {
  std::uint8_t r, g, b, a;
  friend bool operator==(const Color&, const Color&) = default;
};

// A picture in device pixels that cairo draws into; either owned or borrowed from the window.
class Image {
 public:
  Image(int width, int height);
  explicit Image(cairo_surface_t* borrowed);
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  ~Image();

  cairo_t* cr() const { return cr_; }
  cairo_surface_t* surface() const { return surface_; }
  int width() const;
  int height() const;
  // One pixel read back as 8-bit RGBA (the surface is flushed first).
  Color at(int x, int y) const;
  Failure savePNG(const std::string& path) const;

 private:
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

// The value by which Update ends the loop regularly.
struct Termination {};

// Device rows [top, bottom) of the frame.
struct Rows {
  int top = 0, bottom = 0;
  static constexpr Rows all() { return {0, INT_MAX}; }
  bool empty() const { return top >= bottom; }
  friend bool operator==(const Rows&, const Rows&) = default;
};
// Bands of rows, in any order; they may overlap.
using Bands = std::vector<Rows>;

class Game {
 public:
  virtual ~Game() = default;
  // The window's outside size in, the drawing surface's size in device pixels out.
  virtual std::pair<int, int> Layout(int ow, int oh) = 0;
  virtual std::optional<Termination> Update() = 0;
  // Asked after each Update: the rows in which a Draw now would paint differently from the last
  // one; none when the frame shown is still the frame. Presses and the window's own events need
  // no asking: after them the loop repaints everything. A move of the pointer, and a key press,
  // do need it.
  virtual Bands Stale() { return {Rows::all()}; }
  // Paints the frame into dst, whose pixels outside the stale rows hold the last frame and are
  // clipped away.
  virtual void Draw(Image& dst) = 0;
};

struct Window {
  std::string title;
  int width = 0, height = 0;  // logical pixels; multiplied by the scale factor where it applies
  bool closeHandled = true;   // a close request only sets IsWindowBeingClosed
  int updatesPerSecond = 30;
  std::string_view icon;    // the window's icon as PNG bytes; empty or unreadable: the system's own
  std::string windowClass;  // X11's WM_CLASS; empty: SDL's own (the program's file name)
};

// Why no window could be seen, when no display can be opened: none is named (on Linux), or SDL
// finds only its offscreen or dummy driver. A driver named in SDL_VIDEODRIVER is taken as asked,
// whatever it is. Nothing when a display is there.
Failure NoDisplay();

// Runs the loop until Update returns Termination; an error when the window cannot be made.
// Draws at most one frame per update, and only after a press or the window's own events or when
// the game's Stale asks for it, and presents only the rows in which it differs from the frame
// shown.
Failure RunGame(Game& game, const Window& window);

// What the loop has done so far, for tests and measurements.
struct Shown {
  std::int64_t draws = 0;     // calls of Draw
  std::int64_t presents = 0;  // frames sent to the window, whole or in part
  std::int64_t rows = 0;      // rows sent to the window
};
const Shown& shown();

enum class Cursor { arrow, hand };

// The keys the screens answer. Enter is either Enter key; copy is Ctrl+C and paste Ctrl+V (Cmd+C
// and Cmd+V on macOS).
enum class Key { tab, enter, space, escape, left, right, up, down, copy, paste };
struct Keystroke {
  Key key;
  bool shift = false;   // Shift held: Shift+Tab goes back
  bool repeat = false;  // sent again by the key held down
  friend bool operator==(const Keystroke&, const Keystroke&) = default;
};

// What the queries below report, as the loop last polled it. Tests may set it directly.
struct Input {
  double scale = 1;
  bool closing = false;         // the window's close asked for (its close button, Alt+F4)
  bool ending = false;          // the system's: a signal, logging out
  int leftHeld = 0;             // updates the left button has been held; 1 on the update it went down
  double x = 0, y = 0;          // cursor, device pixels
  bool focused = false;         // whether the window has the keyboard focus
  std::vector<Keystroke> keys;  // pressed since the last update, in order
  int wheel = 0;                // the wheel's notches since the last update; away from the user positive
  Cursor cursor = Cursor::arrow;
  // What the window should show and ask for; the loop applies changes after each update.
  std::string title;
  int attention = 0;                 // requests for attention so far
  std::vector<std::string> dropped;  // paths dropped on the window, until taken
};
Input& input();

// The monitor's scale factor as the loop last read it (input().scale).
double DeviceScaleFactor();
// The desktop's scale setting: on X11 Xft.dpi / 96 from the resource database, then GDK_SCALE,
// then 1, held to 1 to 4; on Windows the primary monitor's DPI / 96. RunGame reads it into
// input().scale for the new window, lowered so that the window fits the usable area of the
// display the pointer is on; on Windows followScale then tracks the window's own monitor.
double DesktopScale();
// Whether the window or the system asks the program to end.
bool IsWindowBeingClosed();
// Whether the system does (a signal, logging out): that one is not to be questioned.
bool IsEndRequested();
// The window's close is answered by a question instead: the request is taken back.
void KeepWindowOpen();
int MouseButtonPressDuration();
std::pair<double, double> CursorPosition();
void SetCursorShape(Cursor c);
bool IsWindowFocused();
// The keys pressed since the last update, in order (input().keys).
const std::vector<Keystroke>& KeysPressed();
// The wheel's notches since the last update (input().wheel): away from the user positive.
int WheelTurned();
// The system clipboard, as UTF-8 text; an error when the desktop refuses it. Needs the window.
Failure SetClipboardText(const std::string& text);
// Empty when the clipboard holds no text.
std::string ClipboardText();
// The paths dropped on the window since the last call, in order.
std::vector<std::string> TakeDropped();
// The window's title, in UTF-8.
void SetWindowTitle(const std::string& title);
// Asks the desktop to draw the user to the window until it is focused: the taskbar flash on
// Windows, the urgency hint on X11. Nothing happens while the window is focused.
void RequestAttention();

}  // namespace gfx
