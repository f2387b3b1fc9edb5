// Comparing a new frame with the frame shown: which rectangles changed, and copying them over.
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
    EXPECT_EQ(gfx::changedRects(shown.px(), next.px(), Frame::w, c.top, c.bottom), c.want) << c.what;
  }
}

TEST(ChangedRects, CopiedRectsLeaveNoDifference) {
  Frame shown, next;
  for (int y = 0; y < Frame::h; ++y)
    for (int x = 0; x < Frame::w; ++x) next.set(x, y, std::uint32_t(x * 31 + y * 7) % 5 == 0 ? 0x123456 : 0);
  auto rects = gfx::changedRects(shown.px(), next.px(), Frame::w, 0, Frame::h);
  ASSERT_FALSE(rects.empty());
  gfx::copyRects(next.px(), shown.px(), rects);
  EXPECT_TRUE(gfx::changedRects(shown.px(), next.px(), Frame::w, 0, Frame::h).empty());
  // The bytes past the width are no pixels: never touched.
  for (int y = 0; y < Frame::h; ++y)
    for (int b = Frame::w * 4; b < Frame::pitch; ++b) ASSERT_EQ(shown.bytes[std::size_t(y * Frame::pitch + b)], 0);
}
