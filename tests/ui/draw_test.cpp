// The frame as Draw paints it: the header, the update offer, the message line.
#include <gtest/gtest.h>

#include "app_test.h"

namespace {

struct Drawn : AppTest {
  void SetUp() override {
    AppTest::SetUp();
    // These tests look at the header and the message line, around the start screen.
    a->show(startScreen);
  }
};

}  // namespace

TEST_F(Drawn, HeaderBandAccentLineAndBackground) {
  for (double scale : {1.0, 2.0}) {
    auto img = draw(scale);
    auto at = [&](double x, double y) { return img->at(int(x * scale), int(y * scale)); };
    EXPECT_EQ(at(700, 8), (gfx::Color{11, 14, 20, 255})) << scale;
    EXPECT_EQ(at(450, 91.5), (gfx::Color{11, 14, 20, 255})) << scale;
    EXPECT_EQ(at(450, 94), a->kit.accent) << scale;
    EXPECT_EQ(at(5, 95.5), a->kit.accent) << scale;
    EXPECT_EQ(at(5, 300), bg) << scale;  // the margin below it
    EXPECT_EQ(at(899.5, 579.5), bg) << scale;
    // Without an Offer the header holds nothing to press.
    for (const auto& hit : a->kit.nextHits) EXPECT_GE(hit.r.minY, 96) << scale;
  }
}

TEST_F(Drawn, TitleIsInkOnTheBand) {
  auto img = draw(1);
  // Some pixel of the bold 28 title near its left end is (close to) ink.
  bool inked = false;
  for (int y = 20; y < 56 && !inked; ++y)
    for (int x = 36; x < 60 && !inked; ++x) inked = img->at(x, y) == ink;
  EXPECT_TRUE(inked);
}

TEST_F(Drawn, UpdateOfferIsTheFirstHitAndOpensThePage) {
  a->shared.lock()->newTag = "v0.2.0";
  a->shared.lock()->newURL = "https://example.invalid/r";
  draw(1);
  ASSERT_FALSE(a->kit.nextHits.empty());
  double w = a->kit.width("v0.2.0 is out: download", 15, regular);
  const Rect& r = a->kit.nextHits[0].r;
  EXPECT_EQ(r.minX, int(864 - (w + 32)));
  EXPECT_EQ(r.minY, 50);
  EXPECT_EQ(r.maxX, 864);
  EXPECT_EQ(r.maxY, 80);
}

// The offer's label is measured once per tag: a later tag gets its own width.
TEST_F(Drawn, UpdateOfferFollowsTheTag) {
  for (const char* tag : {"v0.2.0", "v0.2.0-beta.12+build.3456", "v0.2.0"}) {
    a->shared.lock()->newTag = tag;
    draw(1);
    ASSERT_FALSE(a->kit.nextHits.empty()) << tag;
    double w = a->kit.width(std::string(tag) + " is out: download", 15, regular);
    EXPECT_EQ(a->kit.nextHits[0].r.minX, int(864 - (w + 32))) << tag;
  }
}

// A tag too long for the header is shortened: the button starts past the subtitle, at any scale.
TEST_F(Drawn, LongReleaseTagLeavesTheSubtitleClear) {
  draw(1);
  const double subtitleEnd = 36 + a->kit.width("Recompiled for your computer, from your own copy of the game", 15,
                                               regular);
  ASSERT_GT(subtitleEnd, 300);
  const std::string tag = "v0.2.0-release-candidate-with-a-very-long-name." + std::string(60, 'x');
  for (double k : {1.0, 1.5, 2.0}) {
    a->offer = {};
    a->shared.lock()->newTag = tag;
    draw(k);
    ASSERT_FALSE(a->kit.nextHits.empty());
    const Rect& r = a->kit.nextHits[0].r;
    EXPECT_GE(r.minX, subtitleEnd + 8) << k;
    EXPECT_EQ(r.maxX, 864) << k;
    EXPECT_NE(a->offer.label.find(" … "), std::string::npos) << a->offer.label;
    EXPECT_TRUE(a->offer.label.ends_with(" is out: download")) << a->offer.label;
  }
}

TEST_F(Drawn, MessageLineIsShortenedToTheWindow) {
  a->msg = std::string(400, 'w');
  auto img = draw(1);
  auto shows = [&](const gfx::Image& shot, gfx::Color c) {
    for (int x = 36; x < 60; ++x)
      for (int y = 548; y < 566; ++y)
        if (shot.at(x, y) == c) return true;
    return false;
  };
  EXPECT_TRUE(shows(*img, warn));
  // Nothing is drawn past the 828 units the message may take.
  for (int x = 866; x < 900; ++x)
    for (int y = 548; y < 570; ++y) ASSERT_EQ(img->at(x, y), bg) << x << "," << y;

  // A success reads in the positive colour; the next message, a warning, in the other again.
  a->msg = a->succeeded = "The shortcuts are on your desktop.";
  img = draw(1);
  EXPECT_TRUE(shows(*img, good));
  EXPECT_FALSE(shows(*img, warn));
  a->msg = "Could not start it: gone";
  img = draw(1);
  EXPECT_TRUE(shows(*img, warn));
  EXPECT_FALSE(shows(*img, good));
}
