// damage.h: the parts of a new frame that differ from the frame the window shows.
#pragma once
#include <cstddef>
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

// Makes rows [top, bottom) of `shown`, `width` pixels wide, the same as those of `next`, and says
// where they differed: one rectangle per run of changed rows, spanning the columns that changed
// in it, top to bottom. Each row is read once, and copied while it is at hand.
std::vector<Rect> copyChanges(const Pixels& next, const Pixels& shown, int width, int top, int bottom);

}  // namespace gfx
