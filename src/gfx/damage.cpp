// damage.cpp: comparing a new frame with the one shown, row by row, and bringing it up to date.
#include "gfx/damage.h"

#include <algorithm>
#include <cstring>

namespace gfx {

std::vector<Rect> copyChanges(const Pixels& next, const Pixels& shown, int width, int top, int bottom) {
  std::vector<Rect> rects;
  const std::size_t bytes = std::size_t(width) * 4;
  int runTop = -1, first = width, last = -1;
  auto close = [&](int end) {
    if (runTop >= 0) rects.push_back({first, runTop, last - first + 1, end - runTop});
    runTop = -1, first = width, last = -1;
  };
  for (int y = top; y < bottom; ++y) {
    std::uint32_t *a = shown.row(y), *b = next.row(y);
    if (std::memcmp(a, b, bytes) == 0) {
      close(y);
      continue;
    }
    // The row differs somewhere: the first and the last pixel that do, a block at a time first.
    constexpr int block = 16;
    int l = 0, r = width - 1;
    while (l + block <= width && std::memcmp(a + l, b + l, block * 4) == 0) l += block;
    while (a[l] == b[l]) ++l;
    while (r + 1 - block > l && std::memcmp(a + r + 1 - block, b + r + 1 - block, block * 4) == 0) r -= block;
    while (a[r] == b[r]) --r;
    std::memcpy(a + l, b + l, std::size_t(r - l + 1) * 4);
    if (runTop < 0) runTop = y;
    first = std::min(first, l);
    last = std::max(last, r);
  }
  close(bottom);
  return rects;
}

}  // namespace gfx
