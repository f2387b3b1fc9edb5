// kit.h: the drawing kit: the fonts and their faces, text measured, wrapped and shortened, shapes,
// buttons and cards, and what the frame being drawn registers (hits) and asks of the pointer. It
// knows nothing of what it draws: the screens draw through it.
#pragma once
#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gfx/focus.h"
#include "gfx/gfx.h"
#include "gfx/palette.h"

struct FontSource;
struct Face;

struct hit {
  Rect r;
  std::function<void()> fn;
  std::string label;                              // with `r`, what tells one button from another across frames
  std::chrono::steady_clock::time_point since{};  // when it was first drawn
};

// Coordinates and sizes are logical pixels of the 900 by 580 frame, multiplied by `k` for the
// image. Runs on the frame loop only.
class Kit {
 public:
  // Set at start-up.
  std::array<std::shared_ptr<FontSource>, 3> srcs;  // one per text kind
  gfx::Color accent = rgb(0xd0342c);                // primary buttons
  // The device scale, set by the frame loop's Layout.
  double k = 0;
  // The face cache: it only grows.
  std::map<std::pair<int, int>, std::shared_ptr<Face>> faces;
  // What the frame being drawn registers: its hits, whether an enabled button or a tile is under
  // the pointer, and each rectangle it asked the pointer about with the answer.
  std::vector<hit> nextHits;
  bool hover = false;
  std::vector<std::pair<Rect, bool>> probes;
  // The screenshot mode's: each screen as it is, wherever the pointer happens to be.
  bool pointerless = false;
  // The clickable set: the hits of the last frame drawn.
  std::vector<hit> hits;
  // A hit that has just appeared takes no press for this long: the second click of a
  // double-click lands on what the first one brought up.
  std::chrono::milliseconds armDelay{400};
  // The keyboard's focus among the enabled buttons and the tiles.
  Focus focus;
  // How far the focus ring reaches outside its control.
  static constexpr int ringMargin = 4;

  // A frame drawn at `now` begins: no hits, no hover, no questions asked yet.
  void beginFrame(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
  // The last frame's hits become the clickable set.
  void settleHits() {
    hits = nextHits;
    focus.settle();
  }
  // Registers a hit of the frame being drawn, as old as the same one (`r`, `label`) of the last.
  void addHit(const Rect& r, std::string label, std::function<void()> fn);
  // A button acts on its release, and only when the press went down on it: the left button went
  // down at logical (x, y) at `t`, which arms the first clickable hit there, if it is old enough.
  void pressDown(int x, int y, std::chrono::steady_clock::time_point t);
  // It came up at (x, y): runs the armed hit if it is the first one there still; whether it ran.
  bool release(int x, int y);
  // The screen changed: nothing drawn before is clickable, and a press made there acts on nothing.
  void forgetHits();

  std::shared_ptr<Face> face(double size, int kind);
  void text(gfx::Image& dst, std::string_view s, double x, double y, double size, int kind, gfx::Color c);
  double width(std::string_view s, double size, int kind);
  std::vector<std::string> wrap(std::string_view s, double size, int kind, double w);
  std::string fit(std::string_view s, double size, int kind, double w);
  void rect(gfx::Image& dst, double x, double y, double w, double h, gfx::Color c);
  void round(gfx::Image& dst, double x, double y, double w, double h, double r, gfx::Color c);
  void dot(gfx::Image& dst, double x, double y, gfx::Color c);
  void button(gfx::Image& dst, double x, double y, double w, double h, std::string_view label, bool primary, bool on,
              std::function<void()> fn);
  // The focus ring around `r` (corner radius r), in whole device pixels so that its edges stay
  // sharp at any scale.
  void ring(gfx::Image& dst, const Rect& r, double radius);
  void card(gfx::Image& dst, double y, double h, std::string_view label);
  // The pointer in whole logical units.
  std::pair<int, int> pointer() const;
  // Whether the pointer is in `r`: how a frame reads the pointer (buttons and tiles under it), and
  // the one way, so that the frame loop can tell whether a move of the pointer changes the frame.
  bool pointerIn(const Rect& r);

 private:
  std::chrono::steady_clock::time_point drawnAt_;
  std::optional<hit> armed_;
  const hit* hitAt(int x, int y) const;
};
