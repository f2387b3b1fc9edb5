// Comparing a new frame with the frame shown: which rectangles changed, and the frame shown
// brought up to date.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/damage.h"

namespace {

// A frame of 32-bit pixels with a row pitch wider than its width, as window surfaces have.
struct Frame {
  static constexpr int w = 12, h = 10, pitch = (w + 3) * 4;
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(std::size_t(pitch) * h, 0);
  gfx::Pixels px() { return {bytes.data(), pitch}; }
  void set(int x, int y, std::uint32_t v) { px().row(y)[x] = v; }
};

}  // namespace

TEST(ChangedRects, RunsOfRowsSpanningTheirChanges) {
  const struct {
    const char* what;
    std::vector<std::pair<int, int>> changed;  // pixels (x, y) that differ
    int top, bottom;
    std::vector<gfx::Rect> want;
  } cases[] = {
      {"nothing", {}, 0, 10, {}},
      {"one pixel", {{4, 3}}, 0, 10, {{4, 3, 1, 1}}},
      {"the corners", {{0, 0}, {11, 9}}, 0, 10, {{0, 0, 1, 1}, {11, 9, 1, 1}}},
      {"a run spans its widest row", {{5, 2}, {2, 3}, {7, 4}}, 0, 10, {{2, 2, 6, 3}}},
      {"an unchanged row splits runs", {{1, 2}, {9, 4}}, 0, 10, {{1, 2, 1, 1}, {9, 4, 1, 1}}},
      {"a whole row", {{0, 6}, {11, 6}}, 0, 10, {{0, 6, 12, 1}}},
      {"only the rows asked", {{3, 1}, {3, 5}, {3, 8}}, 2, 8, {{3, 5, 1, 1}}},
      {"a run cut at the bottom", {{3, 6}, {3, 7}, {3, 8}}, 0, 8, {{3, 6, 1, 2}}},
  };
  for (const auto& c : cases) {
    Frame shown, next;
    for (auto [x, y] : c.changed) next.set(x, y, 0x00ff8040);
    EXPECT_EQ(gfx::copyChanges(next.px(), shown.px(), Frame::w, c.top, c.bottom), c.want) << c.what;
  }
}

TEST(ChangedRects, WideRowsSearchedInBlocks) {
  constexpr int w = 53, pitch = w * 4;
  for (int first : {0, 1, 15, 16, 17, 31, 32, 47, 52})
    for (int last : {0, 15, 16, 30, 36, 37, 51, 52}) {
      if (last < first) continue;
      std::vector<std::uint8_t> shown(pitch * 2, 7), next(shown);
      gfx::Pixels a{shown.data(), pitch}, b{next.data(), pitch};
      b.row(1)[first] = b.row(1)[last] = 9;
      EXPECT_EQ(gfx::copyChanges(b, a, w, 0, 2), (std::vector<gfx::Rect>{{first, 1, last - first + 1, 1}}))
          << first << " to " << last;
    }
}

TEST(ChangedRects, TheRowsAskedForAreCopiedAndNoOthers) {
  Frame shown, next;
  for (int y = 0; y < Frame::h; ++y)
    for (int x = 0; x < Frame::w; ++x) next.set(x, y, std::uint32_t(x * 31 + y * 7) % 5 == 0 ? 0x123456 : 0);
  ASSERT_FALSE(gfx::copyChanges(next.px(), shown.px(), Frame::w, 2, 7).empty());
  EXPECT_TRUE(gfx::copyChanges(next.px(), shown.px(), Frame::w, 2, 7).empty()) << "copied";
  // Rows outside the band and the bytes past the width, which are no pixels, are left alone.
  for (int y = 0; y < Frame::h; ++y)
    for (int b = 0; b < Frame::pitch; ++b) {
      const std::size_t at = std::size_t(y * Frame::pitch + b);
      if (y < 2 || y >= 7 || b >= Frame::w * 4) ASSERT_EQ(shown.bytes[at], 0) << y << "," << b;
      else
        ASSERT_EQ(shown.bytes[at], next.bytes[at]) << y << "," << b;
    }
}
