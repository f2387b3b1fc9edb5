// kit.h: the drawing kit: the fonts and their faces, text measured, wrapped and shortened, shapes,
// buttons and cards, and what the frame being drawn registers (hits) and asks of the pointer. It
// knows nothing of what it draws: the screens draw through it.
#pragma once
#include <array>
#include <functional>
#include <map>
#include <memory>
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
  // The keyboard's focus among the enabled buttons and the tiles.
  Focus focus;
  // How far the focus ring reaches outside its control.
  static constexpr int ringMargin = 4;

  // A frame begins: no hits, no hover, no questions asked yet.
  void beginFrame();
  // The last frame's hits become the clickable set.
  void settleHits() {
    hits = nextHits;
    focus.settle();
  }
  // Runs the first clickable hit at logical (x, y); whether there was one.
  bool press(int x, int y) const;

  std::shared_ptr<Face> face(double size, int kind);
  void text(gfx::Image& dst, std::string_view s, double x, double y, double size, int kind, gfx::Color c);
  double width(std::string_view s, double size, int kind);
  std::vector<std::string> wrap(std::string_view s, double size, int kind, double w);
  std::string fit(std::string_view s, double size, int kind, double w);
  void rect(gfx::Image& dst, double x, double y, double w, double h, gfx::Color c);
  void round(gfx::Image& dst, double x, double y, double w, double h, double r, gfx::Color c);
  void dot(gfx::Image& dst, double x, double y, gfx::Color c);
  void button(gfx::Image& dst, double x, double y, double w, double h, std::string_view label, bool primary,
              bool on, std::function<void()> fn);
  // The focus ring around `r` (corner radius r), in whole device pixels so that its edges stay
  // sharp at any scale.
  void ring(gfx::Image& dst, const Rect& r, double radius);
  void card(gfx::Image& dst, double y, double h, std::string_view label);
  // The pointer in whole logical units.
  std::pair<int, int> pointer() const;
  // Whether the pointer is in `r`: how a frame reads the pointer (buttons and tiles under it), and
  // the one way, so that the frame loop can tell whether a move of the pointer changes the frame.
  bool pointerIn(const Rect& r);
};
