// damage.cpp: comparing a new frame with the one shown, row by row.
#include "gfx/damage.h"

#include <algorithm>
#include <cstring>

namespace gfx {

std::vector<Rect> changedRects(const Pixels& shown, const Pixels& next, int width, int top, int bottom) {
  std::vector<Rect> rects;
  const std::size_t bytes = std::size_t(width) * 4;
  int runTop = -1, first = width, last = -1;
  auto close = [&](int end) {
    if (runTop >= 0) rects.push_back({first, runTop, last - first + 1, end - runTop});
    runTop = -1, first = width, last = -1;
  };
  for (int y = top; y < bottom; ++y) {
    const std::uint32_t *a = shown.row(y), *b = next.row(y);
    if (std::memcmp(a, b, bytes) == 0) {
      close(y);
      continue;
    }
    int l = 0, r = width - 1;
    while (a[l] == b[l]) ++l;
    while (a[r] == b[r]) --r;
    if (runTop < 0) runTop = y;
    first = std::min(first, l);
    last = std::max(last, r);
  }
  close(bottom);
  return rects;
}

void copyRects(const Pixels& from, const Pixels& to, const std::vector<Rect>& rects) {
  for (const Rect& r : rects)
    for (int y = r.y; y < r.y + r.h; ++y) std::memcpy(to.row(y) + r.x, from.row(y) + r.x, std::size_t(r.w) * 4);
}

}  // namespace gfx
