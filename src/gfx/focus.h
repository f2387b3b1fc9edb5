// focus.h: the keyboard's focus among the controls a frame registers, in reading order, and
// whether its ring shows. The kit fills it as it registers buttons and tiles; the frame loop
// moves it by keys.
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "gfx/rect.h"

class Focus {
 public:
  enum Kind { button, tile };
  struct Control {
    Rect r;
    std::function<void()> fn;
    Kind kind = button;
  };

  // Drawing. The next control drawn, enabled or not, is the one a user most likely presses next.
  void preferNext() { preferring_ = true; }
  void add(const Rect& r, std::function<void()> fn, Kind kind);
  // A control drawn disabled: it takes no focus, and uses up a preference.
  void skip() { preferring_ = false; }
  void beginFrame();
  // The frame's controls become the ones the keys move among. Until the keyboard has moved the
  // focus on this screen, it rests on the preferred control (else the first).
  void settle();
  // A new screen: the focus and its ring start again.
  void reset();

  // Keys. Each shows the ring.
  void step(bool back);        // Tab, Shift+Tab: the next or previous control, wrapping
  void arrow(int dx, int dy);  // the nearest tile that way; the first tile from elsewhere
  void toPreferred();          // back to the preferred control
  // Presses the focused control; whether there was one.
  bool press();
  // Where the pointer is, in any units: a move hides the ring.
  void pointerAt(double x, double y);

  const Control* focused() const;
  bool ringOn(const Rect& r) const { return ring_ && focused() && focused()->r == r; }
  // The rectangles whose ring changed since the last frame was drawn, and forgets them.
  std::vector<Rect> takeChanged();
  // The controls in reading order: top to bottom, then left to right within a row.
  const std::vector<Control>& controls() const { return controls_; }

 private:
  void moveTo(std::size_t i);
  void showRing();

  std::vector<Control> next_, controls_;
  std::optional<Rect> preferred_, nextPreferred_;
  std::optional<Rect> at_;  // the focused control, kept by its place
  bool preferring_ = false, keyed_ = false, ring_ = false;
  std::vector<Rect> changed_;
  std::optional<std::pair<double, double>> pointer_;
};
