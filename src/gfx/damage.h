// damage.h: the parts of a new frame that differ from the frame the window shows.
#pragma once
#include <cstdint>
#include <vector>

namespace gfx {

// 32-bit pixels, `pitch` bytes from one row to the next.
struct Pixels {
  std::uint8_t* data;
  int pitch;
  std::uint32_t* row(int y) const { return reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(y) * pitch); }
};

struct Rect {
  int x, y, w, h;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Where rows [top, bottom) of `next`, `width` pixels wide, differ from `shown`: one rectangle
// per run of changed rows, spanning the columns that changed in it, top to bottom.
std::vector<Rect> changedRects(const Pixels& shown, const Pixels& next, int width, int top, int bottom);

// Copies the rectangles' pixels from `from` to `to`.
void copyRects(const Pixels& from, const Pixels& to, const std::vector<Rect>& rects);

}  // namespace gfx
