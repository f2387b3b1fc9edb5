// The palette's text and box colours read against what they sit on, and labels on any accent.
#include <gtest/gtest.h>

#include "gfx/contrast.h"
#include "gfx/palette.h"

namespace {

constexpr gfx::Color header = rgb(0x0b0e14);  // the header band

struct Pair {
  const char* what;
  gfx::Color fg, bg;
};

TEST(ContrastTest, MeasuresAsWcagDoes) {
  EXPECT_DOUBLE_EQ(gfx::contrast(rgb(0x000000), rgb(0xffffff)), 21);
  EXPECT_DOUBLE_EQ(gfx::contrast(rgb(0x777777), rgb(0x777777)), 1);
  EXPECT_DOUBLE_EQ(gfx::contrast(rgb(0xffffff), rgb(0xd4a72c)), gfx::contrast(rgb(0xd4a72c), rgb(0xffffff)));
  // Figures from the issue: white on the shipped gold, the old unticked box on its tile.
  EXPECT_NEAR(gfx::contrast(rgb(0xffffff), rgb(0xd4a72c)), 2.24, 0.01);
  EXPECT_NEAR(gfx::contrast(edge, panel), 1.27, 0.01);
  // The grey commonly quoted as the lightest to pass 4.5:1 on white.
  EXPECT_NEAR(gfx::contrast(rgb(0x767676), rgb(0xffffff)), 4.54, 0.01);
}

TEST(ContrastTest, TextReadsOnWhatItSitsOn) {
  const Pair text[] = {
      {"title on the header", ink, header},
      {"subtitle and version on the header", dim, header},
      {"headings on the window", ink, bg},
      {"notes on the window", dim, bg},
      {"the message line", warn, bg},
      {"the fail title", bad, bg},
      {"card text", ink, panel},
      {"card titles and hints", dim, panel},
      {"tile labels under the pointer", ink, lighten(panel, 12)},
      {"tile notes under the pointer", dim, lighten(panel, 12)},
      {"secondary labels", ink, edge},
      {"secondary labels under the pointer", ink, lighten(edge, 24)},
      {"output lines", dim, outputBox},
      {"disabled labels", dim, bg},
  };
  for (const Pair& p : text) EXPECT_GE(gfx::contrast(p.fg, p.bg), 4.5) << p.what;
}

TEST(ContrastTest, BoxesAndMarksStandOut) {
  const Pair boxes[] = {
      {"tick box ring on its tile", dim, panel},
      {"tick box ring on its tile under the pointer", dim, lighten(panel, 12)},
      {"found dot on its card", good, panel},
      {"not-found dot on its card", warn, panel},
  };
  for (const Pair& p : boxes) EXPECT_GE(gfx::contrast(p.fg, p.bg), 3) << p.what;
}

TEST(ContrastTest, LabelsOnAnAccentTakeBlackOrWhiteWhicheverReadsBetter) {
  const struct {
    std::uint32_t accent, label;
  } cases[] = {
      {0xd4a72c, 0x000000},  // the shipped gold
      {0xd0342c, 0xffffff},  // the default red
      {0x3080ff, 0x000000}, {0xffffff, 0x000000}, {0xffff00, 0x000000}, {0x4cc38a, 0x000000},
      {0x000000, 0xffffff}, {0x1a1f2b, 0xffffff}, {0x0000ff, 0xffffff}, {0x6a1b9a, 0xffffff},
      {0x757575, 0xffffff}, {0x767676, 0x000000},  // either side of the middle grey
  };
  for (auto [accent, label] : cases) {
    EXPECT_EQ(gfx::textOn(rgb(accent)), rgb(label)) << std::hex << accent;
    // Under the pointer the face is lighter; its label is chosen against that face.
    for (gfx::Color face : {rgb(accent), lighten(rgb(accent), 24)})
      EXPECT_GE(gfx::contrast(gfx::textOn(face), face), 4.5) << std::hex << accent;
  }
  // Every grey, the hardest case: the better of black and white never falls below 4.5:1.
  for (int v = 0; v < 256; ++v) {
    const gfx::Color grey{std::uint8_t(v), std::uint8_t(v), std::uint8_t(v), 255};
    EXPECT_GE(gfx::contrast(gfx::textOn(grey), grey), 4.5) << v;
  }
}

}  // namespace
