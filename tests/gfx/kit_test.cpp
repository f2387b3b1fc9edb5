// The drawing kit: palette, faces, measuring, wrapping, shortening, shapes and buttons, checked
// on the CPU image at known pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>

#include "base/search.h"
#include "gfx/text.h"
#include "start.h"

namespace {

// Sets the scale before loading the fonts. A failed load is recorded with EXPECT, so the caller
// still gets a kit and the reason stands in the test's output.
std::unique_ptr<Kit> makeKit(double k) {
  auto app = std::make_unique<Kit>();
  app->k = k;
  auto err = loadFonts(*app);
  EXPECT_FALSE(err) << err->text;
  return app;
}

// A frame at the app's scale, filled with the window background.
std::unique_ptr<gfx::Image> frameFor(Kit& app) {
  // The image is sized in device pixels while `rect` takes logical ones: at scale 1.5 the frame is
  // 1350 by 870 and the same 900 by 580 rectangle fills it.
  auto img = std::make_unique<gfx::Image>(int(900 * app.k), int(580 * app.k));
  app.rect(*img, 0, 0, 900, 580, bg);
  return img;
}

// Expects well-formed UTF-8: the length of a character comes from its lead byte alone and
// continuation bytes are not checked.
std::vector<std::uint32_t> utf8Decode(std::string_view s) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    // Unsigned on purpose: where char is signed, bytes from 0x80 up would be negative and pass for
    // ASCII in the next comparison.
    unsigned char c = s[i];
    int n = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
    // The mask strips the length bits of the lead byte: 0x1f for two bytes, 0x0f for three, 0x07
    // for four. For "é", 0xc3 gives 3, and 3 << 6 | 0x29 is 0xe9.
    std::uint32_t cp = n == 1 ? c : c & (0x7f >> n);
    for (int j = 1; j < n; ++j) cp = cp << 6 | (s[i + j] & 0x3f);
    out.push_back(cp);
    i += n;
  }
  return out;
}

// The inverse of `utf8Decode` for well-formed text, which lets a test prove by a round trip that
// no character was split. U+2026 takes the three-byte branch and becomes e2 80 a6.
std::string utf8Encode(const std::vector<std::uint32_t>& cps) {
  std::string s;
  for (std::uint32_t cp : cps) {
    if (cp < 0x80) {
      s += char(cp);
    } else if (cp < 0x800) {
      s += char(0xc0 | cp >> 6);
      s += char(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
      s += char(0xe0 | cp >> 12);
      s += char(0x80 | (cp >> 6 & 0x3f));
      s += char(0x80 | (cp & 0x3f));
    } else {
      s += char(0xf0 | cp >> 18);
      s += char(0x80 | (cp >> 12 & 0x3f));
      s += char(0x80 | (cp >> 6 & 0x3f));
      s += char(0x80 | (cp & 0x3f));
    }
  }
  return s;
}

// Shortening exactly as written: one measurement per step, from the whole text down.
std::string referenceFit(Kit& app, std::string_view s, double size, int kind, double w) {
  std::vector<std::uint32_t> r = utf8Decode(s);
  // Half the count, halved again per side below: 34 code points start at n = 17 and the first cut
  // keeps 8 at each end. As n falls by one a step, most values of m come up twice in a row.
  std::size_t n = r.size() / 2;
  std::string cur(s);
  for (;;) {
    // Tested before the width, so the loop ends even when nothing fits. Nine code points give n =
    // 4 and come back whole; longer texts shrink no further than two code points on each side.
    if (n <= 4) break;
    if (app.width(cur, size, kind) <= w) break;
    std::size_t m = n / 2;
    // Each cut is taken from the original code points, not from the previous cut, so the ellipsis
    // is never cut or doubled.
    std::vector<std::uint32_t> t(r.begin(), r.begin() + std::ptrdiff_t(m));
    for (std::uint32_t c : {0x20u, 0x2026u, 0x20u}) t.push_back(c);
    t.insert(t.end(), r.end() - std::ptrdiff_t(m), r.end());
    cur = utf8Encode(t);
    --n;
  }
  return cur;
}

// Wrapping exactly as written: the line with the next word measured for every word.
std::vector<std::string> referenceWrap(Kit& app, std::string_view s, double size, int kind, double w) {
  std::vector<std::string> out;
  std::string line, word;
  // Moves the pending word onto the current line, or closes that line first when the two joined
  // are too wide.
  auto flushWord = [&] {
    // Runs of white space flush several times in a row; skipping the empty word collapses them to
    // a single space.
    if (word.empty()) return;
    // The check for an empty line lets a word wider than the room stand alone on its line, without
    // an empty line before it.
    if (!line.empty() && app.width(line + " " + word, size, kind) > w) {
      out.push_back(line);
      line = word;
    } else {
      line = line.empty() ? word : line + " " + word;
    }
    word.clear();
  };
  for (char c : s) {
    if (c == '\n') {
      flushWord();
      // Pushed even when empty, which is how a blank line between paragraphs survives.
      out.push_back(line);
      line.clear();
    } else if (c == ' ' || c == '\t' || c == '\r') {
      flushWord();
    } else {
      word += c;
    }
  }
  flushWord();
  // Also unconditional: the result has at least one line, so empty text gives one empty string.
  out.push_back(line);
  return out;
}

// The box holding every pixel of the image region that differs from `back`; empty when none does.
struct Box {
  // The minima start above any pixel coordinate and the maxima at -1, so the first differing pixel
  // sets all four. The right and bottom ends are exclusive, so a single pixel gives a box of width
  // 1 and x1 is at least 1 once anything is found.
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  bool empty() const { return x1 < 0; }
};
Box inkBox(const gfx::Image& img, int x0, int y0, int x1, int y1, gfx::Color back) {
  Box b;
  // The region is clamped to the image, so callers may pass one that reaches past its edges.
  for (int y = std::max(0, y0); y < std::min(img.height(), y1); ++y)
    for (int x = std::max(0, x0); x < std::min(img.width(), x1); ++x)
      if (img.at(x, y) != back) {
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x + 1);
        b.y1 = std::max(b.y1, y + 1);
      }
  return b;
}

// A plain channel sum, alpha left out; enough to rank light text against a dark background.
int brightness(gfx::Color c) { return c.r + c.g + c.b; }
// Finds the true colour of text: smoothed glyph edges are blends with the darker background, so
// the brightest pixel is one the glyph covers fully. The region is not clamped here and must lie
// inside the image.
gfx::Color brightest(const gfx::Image& img, int x0, int y0, int x1, int y1) {
  gfx::Color best{0, 0, 0, 255};
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (brightness(img.at(x, y)) > brightness(best)) best = img.at(x, y);
  return best;
}

std::ostream& operator<<(std::ostream& o, gfx::Color c) {
  // The channels are cast to int because 8-bit values would be streamed as characters.
  return o << "rgba(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}

}  // namespace

namespace gfx {
// GoogleTest finds PrintTo through the namespace of the argument's type, so it has to live in
// `gfx`; failed colour comparisons then print channels instead of raw bytes.
void PrintTo(const Color& c, std::ostream* o) { *o << c; }
}  // namespace gfx

TEST(Palette, ColoursAsListed) {
  const struct {
    gfx::Color c;
    std::uint8_t r, g, b;
  } cases[] = {
      {bg, 0x10, 0x13, 0x1a},    {panel, 0x1a, 0x1f, 0x2b},     {edge, 0x2a, 0x31, 0x42}, {ink, 0xe8, 0xea, 0xf0},
      {dim, 0x9a, 0xa3, 0xb5},   {good, 0x4c, 0xc3, 0x8a},      {warn, 0xe5, 0xb4, 0x50}, {bad, 0xff, 0x6b, 0x6b},
      {white, 0xff, 0xff, 0xff}, {outputBox, 0x0a, 0x0c, 0x11},
  };
  for (const auto& c : cases) EXPECT_EQ(c.c, (gfx::Color{c.r, c.g, c.b, 255}));
  EXPECT_EQ(rgb(0xd0342c), (gfx::Color{0xd0, 0x34, 0x2c, 255}));
}

TEST(Palette, LightenClampsEachChannelAndMakesOpaque) {
  // The first row is `edge` raised by 24, the same step a hovered button takes. In the second, 250
  // + 24 stops at 255 while 231 + 24 reaches it exactly. The third turns alpha 7 into 255, and the
  // last goes below zero: 10 - 50 stays at 0.
  const struct {
    gfx::Color in;
    int d;
    gfx::Color out;
  } cases[] = {
      {{0x2a, 0x31, 0x42, 255}, 24, {0x42, 0x49, 0x5a, 255}},
      {{250, 100, 231, 255}, 24, {255, 124, 255, 255}},
      {{10, 200, 0, 7}, 12, {22, 212, 12, 255}},
      {{10, 60, 255, 255}, -50, {0, 10, 205, 255}},
  };
  for (const auto& c : cases) EXPECT_EQ(lighten(c.in, c.d), c.out);
}

TEST(Fonts, BytesThatAreNoFontAreRefused) {
  EXPECT_FALSE(loadFontSource(""));
  EXPECT_FALSE(loadFontSource(std::string(4096, 'x')));
}

TEST(FaceCache, KeyedByQuarterDevicePixelsAndKind) {
  auto app = makeKit(1);
  auto a = app->face(14, regular);
  EXPECT_EQ(app->face(14, regular), a);
  EXPECT_EQ(app->face(14.2, regular), a);  // 56.8 truncates to 56
  EXPECT_NE(app->face(14.25, regular), a);
  EXPECT_NE(app->face(14, bold), a);
  EXPECT_NE(app->face(14, mono), a);
  std::vector<std::pair<int, int>> keys;
  for (const auto& [key, f] : app->faces) keys.push_back(key);
  // Six requests leave four entries: 14 twice and 14.2 share {56, 0}, while 14.25 * 4 is exactly
  // 57.
  EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{{56, 0}, {56, 1}, {56, 2}, {57, 0}}));
  EXPECT_EQ(a->px, 14);

  // The first request fixes the size of the face that later ones in its quarter pixel share.
  auto scaled = makeKit(1.5);
  auto first = scaled->face(13.4, mono);  // 1.5 * 13.4 * 4 = 80.4
  EXPECT_EQ(scaled->faces.begin()->first, (std::pair<int, int>{80, 2}));
  EXPECT_DOUBLE_EQ(first->px, 1.5 * 13.4);
  EXPECT_EQ(scaled->face(13.35, mono), first);  // 80.1
  EXPECT_DOUBLE_EQ(first->px, 1.5 * 13.4);
}

TEST(Shapings, SameAsShapingAfreshAndBounded) {
  auto app = makeKit(1);
  Face& f = *app->face(12, mono);
  // A new face from the same source and size has no earlier shapings, so its answer cannot come
  // from the cache under test. The `::` is needed because a string_view argument also brings
  // std::advance into the lookup.
  auto fresh = [&](std::string_view s) { return ::advance(*makeFace(f.src, f.px), s); };
  const std::vector<std::string> kept = {"", "Building your recomp", "caf\xc3\xa9 \xe2\x80\xa6 ffi",
                                         "[4/11] Undertow"};
  std::vector<std::int64_t> want;
  for (const auto& s : kept) want.push_back(fresh(s));
  // A long build streams lines past the face while a frame's own texts come back every time.
  for (int i = 0; i < 20000; ++i) {
    ::advance(f, "line " + std::to_string(i) + std::string(100, char('a' + i % 26)));
    // Asking again at intervals catches a cache that returns a wrong advance for a text it has
    // dropped, or one it kept while others were dropped.
    if (i % 50 == 0) {
      for (std::size_t j = 0; j < kept.size(); ++j)
        ASSERT_EQ(::advance(f, kept[j]), want[j]) << kept[j] << " at " << i;
    }
    // The bound is 65536 glyphs with a slack of 200, more than one line of about 110 characters.
    // The loop streams some 2.2 million characters, so a cache that never let go would soon exceed
    // it.
    ASSERT_LE(f.shapings.glyphsHeld(), std::size_t(2 << 15) + 200) << i;
  }
  const std::string last = "line 19999" + std::string(100, char('a' + 19999 % 26));
  EXPECT_EQ(::advance(f, last), fresh(last));
  // The per-code-point advances must match a fresh face as well, here on a text with two- and
  // three-byte characters and an "ffi" run.
  const std::vector<std::int32_t> parts = codePointAdvances(f, kept[2]);
  EXPECT_EQ(parts, codePointAdvances(*makeFace(f.src, f.px), kept[2]));
}

TEST(Width, LogicalAtEveryScale) {
  // Sizes go in and widths come out in logical pixels, whatever the scale. Advances rounded to
  // whole device pixels would differ between the two kits and break the tight tolerance below.
  auto one = makeKit(1), two = makeKit(2);
  EXPECT_EQ(one->width("", 15, regular), 0);
  const double a = one->width("a", 13, mono);
  EXPECT_GT(a, 6);
  EXPECT_DOUBLE_EQ(one->width("abcdefghij", 13, mono), 10 * a);
  EXPECT_GT(one->width("Recompiled", 15, bold), one->width("Recompiled", 15, regular));
  for (const char* s : {"Build my recomp", "Ça va, ñandú?", "/home/user/games"})
    EXPECT_NEAR(two->width(s, 15, regular), one->width(s, 15, regular), 1e-9) << s;
}

TEST(Text, TopLeftOfTheLineBoxWithTheBaselineOneAscentLower) {
  for (double k : {1.0, 2.0}) {
    auto app = makeKit(k);
    auto img = frameFor(*app);
    app->text(*img, "HH", 100, 50, 40, bold, white);
    // The face's ascent is already in device pixels, so only the logical y of 50 is multiplied by
    // `k` below.
    const Face& f = *app->face(40, bold);
    Box b = inkBox(*img, 0, 0, img->width(), img->height(), bg);
    ASSERT_FALSE(b.empty());
    // "H" stands on the baseline and reaches up to the cap height, well inside the line box.
    EXPECT_NEAR(b.y1, 50 * k + f.ascent, 1.0) << k;
    EXPECT_GT(b.y0, 50 * k);
    EXPECT_GE(b.x0, 100 * k);
    EXPECT_LT(b.x0, 100 * k + 5 * k);
    // The ink ends a little short of the advance width because of the space beside the last glyph;
    // the tolerance grows with the scale for that reason.
    EXPECT_NEAR(b.x1, 100 * k + app->width("HH", 40, bold) * k, 6 * k);
    // The stems are solid in the given colour.
    EXPECT_EQ(brightest(*img, b.x0, b.y0, b.x1, b.y1), white);
  }
}

TEST(Text, ColourOfTheGlyphs) {
  auto app = makeKit(1);
  auto img = frameFor(*app);
  app->text(*img, "I", 10, 10, 60, bold, warn);
  Box b = inkBox(*img, 0, 0, 200, 200, bg);
  ASSERT_FALSE(b.empty());
  // The middle of the ink box of an "I" lies in its stem, where the pixel is fully covered and
  // shows the colour unblended.
  EXPECT_EQ(img->at((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2), warn);
}

TEST(Wrap, ParagraphsWordsAndWhiteSpace) {
  auto app = makeKit(1);
  // No-break, em and ideographic spaces and U+2028 separate words just as a plain space does and
  // come out as one, but the zero width space U+200B stays inside its word. Only a newline ends a
  // paragraph, and one at the end leaves an empty last line. Words wider than the room are kept
  // whole.
  const struct {
    const char* s;
    double w;
    std::vector<std::string> lines;
  } cases[] = {
      {"", 100, {""}},
      {"     ", 100, {""}},
      {"\t \u00a0\u3000", 100, {""}},
      {"one\n\ntwo", 800, {"one", "", "two"}},
      {"one\n", 800, {"one", ""}},
      {"  spaced \t out  words ", 800, {"spaced out words"}},
      {"dos\r\nlines", 800, {"dos", "lines"}},
      {"em\u2003space\u00a0nbsp\u2028sep", 800, {"em space nbsp sep"}},
      {"zero\u200bwidth joins", 800, {"zero\u200bwidth joins"}},
      {"Supercalifragilisticexpialidocious", 20, {"Supercalifragilisticexpialidocious"}},
      {"a Supercalifragilisticexpialidocious b", 20, {"a", "Supercalifragilisticexpialidocious", "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(app->wrap(c.s, 15, regular, c.w), c.lines) << c.s;
}

TEST(Wrap, BreaksOnlyWhenStrictlyWider) {
  auto app = makeKit(1);
  const double w = app->width("aa bb", 15, regular);
  EXPECT_EQ(app->wrap("aa bb cc", 15, regular, w), (std::vector<std::string>{"aa bb", "cc"}));
  // The largest double below `w` makes "aa bb" too wide by the least possible amount, so "bb"
  // moves down and is joined by "cc".
  EXPECT_EQ(app->wrap("aa bb cc", 15, regular, std::nextafter(w, 0)), (std::vector<std::string>{"aa", "bb cc"}));
}

TEST(Wrap, EveryLineIsFullAndFits) {
  auto app = makeKit(1.5);
  const std::string note =
      "The recomp needs a copy of the original game: point the installer at the folder that "
      "holds it, choose where to build, and press the button. The first build downloads the "
      "toolchain and takes a while; later ones reuse it. Nothing of the game leaves your computer.";
  for (double w : {120.0, 300.0, 828.0}) {
    auto lines = app->wrap(note, 15, regular, w);
    ASSERT_GE(lines.size(), 2u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string& l = lines[i];
      // Only a line of several words must fit; a single long word may overflow.
      if (l.find(' ') != std::string::npos) {
        EXPECT_LE(app->width(l, 15, regular), w) << l;
      }
      if (i + 1 < lines.size()) {
        // The first word of the next line, or the whole line if it has no space. Had it still
        // fitted on this line, the wrapping would have broken too early.
        std::string next = lines[i + 1].substr(0, lines[i + 1].find(' '));
        EXPECT_GT(app->width(l + " " + next, 15, regular), w) << l << " | " << next;
      }
    }
  }
}

TEST(Wrap, SameAsOneMeasurementPerWord) {
  // Seven of the 41 entries are white space, so words average a handful of entries. Only spaces,
  // tabs and newlines are used, because `referenceWrap` does not know the Unicode spaces that
  // `wrap` also splits at.
  const std::vector<std::string> alphabet = {"a", "b", "e", "i", "l", "m", "o", "r", "s", "t", "w",  "W",  "M",  "I",
                                             "T", "V", "A", "f", "0", "7", " ", " ", " ", " ", "  ", "\t", "\n", "/",
                                             ".", "-", "(", ")", "é", "ñ", "ß", "€", "—", "ж", "λ",  "fi", "ff"};
  // A fixed seed, so a failing case comes back on the next run.
  std::mt19937 rng(20261231);
  for (double k : {1.0, 1.5, 2.0}) {
    auto app = makeKit(k);
    for (int i = 0; i < 120; ++i) {
      const int len = std::uniform_int_distribution<int>(0, i % 10 == 0 ? 1500 : 200)(rng);
      std::string s;
      for (int j = 0; j < len; ++j) s += alphabet[rng() % alphabet.size()];
      const int kind = int(rng() % 3);
      const double size = 11 + rng() % 8;
      // Widths may be zero or negative; each word then stands on a line of its own.
      const double w = std::uniform_real_distribution<double>(-10, 900)(rng);
      EXPECT_EQ(app->wrap(s, size, kind, w), referenceWrap(*app, s, size, kind, w))
          << "k " << k << " kind " << kind << " size " << size << " w " << w << " text " << s;
    }
  }
}

// Tries each combination of range, answer and guess up to 70, with guesses below `least` and past
// `most` included.
TEST(LargestFitting, FindsTheBoundFromAnyGuessWithFewQuestions) {
  const std::size_t least = 2;
  for (std::size_t most = least; most <= 70; ++most)
    for (std::size_t bound = least; bound <= most; ++bound)
      for (std::size_t guess = 0; guess <= most + 3; ++guess) {
        int asked = 0;
        auto fits = [&](std::size_t n) {
          ++asked;
          // `least` itself is never asked about: it is the answer when nothing larger fits,
          // whether or not it does.
          EXPECT_GT(n, least);
          EXPECT_LE(n, most);
          return n <= bound;
        };
        EXPECT_EQ(largestFitting(guess, least, most, fits), bound) << most << " " << bound << " " << guess;
        const std::size_t off = guess > bound ? guess - bound : bound - guess;
        // The cost follows the distance of the guess, not the size of the range. A right guess
        // takes at most two questions, one for it and one for the next value; a guess 5 off has
        // bit width 3 and may take eight.
        EXPECT_LE(asked, off == 0 ? 2 : 2 * int(std::bit_width(off)) + 2) << most << " " << bound << " " << guess;
      }
}

TEST(Fit, RulesOfShorteningInTheMiddle) {
  auto app = makeKit(1);
  const std::string path = "/home/user/games/Cobalt Verge/build/cobalt-verge-recomp";
  EXPECT_EQ(app->fit(path, 13, mono, 900), path);
  EXPECT_EQ(app->fit("", 13, mono, 0), "");
  EXPECT_EQ(app->fit("123456789", 13, mono, 1), "123456789");  // under 10 code points: as it is
  // Every form is wider than 1, so shortening runs to its end and returns the narrowest form, two
  // code points a side, though it does not fit.
  EXPECT_EQ(app->fit("1234567890", 13, mono, 1), "12 … 90");
  EXPECT_EQ(app->fit(path, 13, mono, 1), "/h … mp");
  // Exactly as wide as the room still fits.
  EXPECT_EQ(app->fit(path, 13, mono, app->width(path, 13, mono)), path);

  std::string cut = app->fit(path, 13, mono, 300);
  EXPECT_LE(app->width(cut, 13, mono), 300);
  EXPECT_EQ(cut, referenceFit(*app, path, 13, mono, 300));
  // The " … " in the middle is three code points; what remains is the kept text, split evenly
  // between both ends. The path is ASCII, so the byte offsets below equal code points.
  const auto kept = utf8Decode(cut).size() - 3;
  EXPECT_EQ(kept % 2, 0u);
  EXPECT_EQ(cut.substr(0, kept / 2), path.substr(0, kept / 2));
  EXPECT_EQ(cut.substr(cut.size() - kept / 2), path.substr(path.size() - kept / 2));
}

TEST(Fit, CountsAndCutsCodePointsNotBytes) {
  auto app = makeKit(1);
  // Nine accented letters are 18 bytes but still too short to shorten.
  EXPECT_EQ(app->fit("ééééééééé", 14, regular, 1), "ééééééééé");
  EXPECT_EQ(app->fit("ééééééééééé", 14, regular, 1), "éé … éé");
  const std::string path = "/home/zoë/Spiele/Ça va/ñandú/Ünterwëlt (récomp)/jeux vidéo/sauvegardés";
  for (double w : {60.0, 120.0, 200.0, 260.0}) {
    std::string cut = app->fit(path, 14, regular, w);
    EXPECT_EQ(cut, referenceFit(*app, path, 14, regular, w)) << w;
    // A character cut in two would not survive the round trip: a stray continuation byte is read
    // as a lead byte and encoded differently.
    EXPECT_EQ(utf8Encode(utf8Decode(cut)), cut);  // whole characters only
    // Shows that all four widths really force a cut, so the comparisons above do not pass on
    // untouched text.
    EXPECT_NE(cut.find(" … "), std::string::npos);
  }
}

TEST(Fit, SameAsOneMeasurementPerStep) {
  // Mixes characters of one, two and three bytes and of varied widths, so that a cut made by bytes
  // or by an average width would differ from the reference.
  const std::vector<std::string> alphabet = {"a", "b", "e", "i", "l", "m", "o", "r", "s", "t", "w",  "W", "M",
                                             "I", "T", "V", "A", "f", "0", "7", " ", " ", "/", "\\", ".", "-",
                                             "_", "(", ")", "é", "ñ", "Ç", "ü", "ß", "€", "—", "→",  "ж", "λ"};
  std::mt19937 rng(20261231);
  for (double k : {1.0, 1.5, 2.0}) {
    auto app = makeKit(k);
    for (int i = 0; i < 120; ++i) {
      // Every tenth text may run to 1200 entries; the rest stay short because the reference
      // measures again at each step.
      const int len = std::uniform_int_distribution<int>(0, i % 10 == 0 ? 1200 : 160)(rng);
      std::string s;
      for (int j = 0; j < len; ++j) s += alphabet[rng() % alphabet.size()];
      const int kind = int(rng() % 3);
      const double size = 11 + rng() % 8;
      const double w = std::uniform_real_distribution<double>(-10, 900)(rng);
      EXPECT_EQ(app->fit(s, size, kind, w), referenceFit(*app, s, size, kind, w))
          << "k " << k << " kind " << kind << " size " << size << " w " << w << " text " << s;
    }
  }
}

TEST(Fit, LongLinesOfAnyWidth) {
  auto app = makeKit(1);
  std::string line;
  for (int i = 0; line.size() < 5000; ++i) line += "-I/usr/include/recomp/module" + std::to_string(i) + " ";
  for (double w : {796.0, 400.0, 40.0}) {
    std::string cut = app->fit(line, 12, mono, w);
    EXPECT_EQ(cut, referenceFit(*app, line, 12, mono, w)) << w;
    // At 40 even the shortest form may be too wide, so only the larger widths promise a fit.
    if (w > 100) {
      EXPECT_LE(app->width(cut, 12, mono), w);
    }
  }
}

TEST(Shapes, RectanglesAtEveryScale) {
  for (double k : {1.0, 2.0}) {
    auto app = makeKit(k);
    auto img = frameFor(*app);
    app->rect(*img, 10, 10, 20, 10, bad);
    auto at = [&](double x, double y) { return img->at(int(x * k), int(y * k)); };
    EXPECT_EQ(at(10, 10), bad);
    // The last pixel inside the rectangle: at scale 2 that is (59, 39).
    EXPECT_EQ(img->at(int(30 * k) - 1, int(20 * k) - 1), bad);
    EXPECT_EQ(at(30, 15), bg);  // the right and bottom edges are outside
    EXPECT_EQ(at(15, 20), bg);
    EXPECT_EQ(img->at(int(10 * k) - 1, int(15 * k)), bg);
  }
}

TEST(Shapes, RoundCornersAndSemicircleEnds) {
  auto app = makeKit(1);
  auto img = frameFor(*app);
  // Radius 50 on a 20-high bar is cut to 10: the ends are half circles around (20, 20), (100, 20).
  app->round(*img, 10, 10, 100, 20, 50, good);
  // The top and bottom rows of the bar, at its middle, are in full colour.
  EXPECT_EQ(img->at(60, 10), good);
  EXPECT_EQ(img->at(60, 29), good);
  EXPECT_EQ(img->at(15, 14), good);  // inside the left end's circle
  // The pixel's centre is 8.5 from the circle's centre both ways, about 12 in all and so outside
  // the radius of 10.
  EXPECT_EQ(img->at(11, 11), bg);    // the corner of the box is cut away
  EXPECT_EQ(img->at(108, 28), bg);
  EXPECT_EQ(img->at(10, 14), bg);    // beyond the curve, where a smaller radius would fill
  // Only required to differ from the background, since a pixel on the curve may be blended.
  EXPECT_NE(img->at(10, 19), bg);    // the leftmost point of the end
  EXPECT_EQ(img->at(20, 10), good);  // where the end meets the straight edge

  // A card: a panel across the content width with radius 10 and a dim title.
  auto card = frameFor(*app);
  app->card(*card, 200, 100, "GAME FOLDER");
  EXPECT_EQ(card->at(40, 250), panel);
  EXPECT_EQ(card->at(860, 250), panel);
  // Inside the card's bounding box but cut away by its rounded corner; the next check lies just
  // left of the card.
  EXPECT_EQ(card->at(37, 201), bg);
  EXPECT_EQ(card->at(35, 250), bg);
  // Searched inside the card and against `panel`, so that neither the corners nor the window
  // background count as ink.
  Box title = inkBox(*card, 40, 205, 860, 295, panel);
  ASSERT_FALSE(title.empty());
  EXPECT_GE(title.x0, 56);
  EXPECT_LT(title.x0, 60);
  EXPECT_GT(title.y0, 216);
  // The title's line box starts at 216 and is 1.25 times its size of 12 high, so the ink ends
  // above 231.
  EXPECT_LT(title.y1, 216 + 12 * 1.25);
  EXPECT_EQ(brightest(*card, title.x0, title.y0, title.x1, title.y1), dim);
}

TEST(Shapes, DotOfRadiusFive) {
  auto app = makeKit(2);
  auto img = frameFor(*app);
  app->dot(*img, 50, 60, good);
  EXPECT_EQ(img->at(100, 120), good);
  EXPECT_EQ(img->at(100 + 8, 120), good);
  // At scale 2 the radius is 10 device pixels, so 8 is inside and 11 outside. The offset (7, 8)
  // below is within the dot's square but over 11 from its centre, which tells a circle from a
  // square.
  EXPECT_EQ(img->at(100 + 11, 120), bg);
  EXPECT_EQ(img->at(100 + 7, 120 + 8), bg);
}

namespace {

struct ButtonCase {
  double k;
  double cx, cy;  // the cursor, device pixels
  bool hovered;
};

class ButtonTest : public ::testing::Test {
 protected:
  // The input state is shared by the whole program, so it is reset on both sides of a test; a
  // cursor left over a button would change the next test's result.
  void SetUp() override { gfx::input() = gfx::Input{}; }
  void TearDown() override { gfx::input() = gfx::Input{}; }
};

}  // namespace

// Each corner is truncated after adding the size: 10.7 + 100.6 = 111.3 gives 111, where truncating
// x and width apart would give 110. The left and top edges belong to the button, the right and
// bottom ones do not.
TEST_F(ButtonTest, HitRectangleTruncatedAndPointerHalfOpen) {
  // The hit rectangle is (10, 20) to (111, 60).
  const ButtonCase cases[] = {
      {1, 10, 20, true},   {1, 110.9, 59.9, true}, {1, 111, 30, false}, {1, 50, 60, false},   {1, 9.9, 30, false},
      {2, 221, 119, true}, {2, 222, 100, false},   {1.5, 15, 30, true}, {1.5, 14, 30, false},  // 14 / 1.5 = 9.33
  };
  for (const auto& c : cases) {
    auto app = makeKit(c.k);
    auto img = frameFor(*app);
    gfx::input().x = c.cx;
    gfx::input().y = c.cy;
    int runs = 0;
    app->button(*img, 10.7, 20.2, 100.6, 40.5, "Open", false, true, [&] { ++runs; });
    ASSERT_EQ(app->nextHits.size(), 1u);
    const Rect& r = app->nextHits[0].r;
    EXPECT_EQ((std::array{r.minX, r.minY, r.maxX, r.maxY}), (std::array{10, 20, 111, 60}));
    EXPECT_EQ(app->hover, c.hovered) << c.k << " " << c.cx << "," << c.cy;
    // A point on the face left of the label, so its colour shows the hover state and no glyph.
    EXPECT_EQ(img->at(int(14 * c.k), int(40 * c.k)), c.hovered ? lighten(edge, 24) : edge);
    // Drawing only stores the callback; it runs when the hit is called, hence exactly once here.
    app->nextHits[0].fn();
    EXPECT_EQ(runs, 1);
  }
}

TEST_F(ButtonTest, ScaleOneAndAHalfReadsTheCursorInLogicalPixels) {
  auto app = makeKit(1.5);
  auto img = frameFor(*app);
  // 150 / 1.5 = 100 and 75 / 1.5 = 50: exactly the button's top left corner, which counts as
  // inside.
  gfx::input().x = 150;
  gfx::input().y = 75;
  app->button(*img, 100, 50, 10, 10, "", false, true, [] {});
  EXPECT_TRUE(app->hover);
  // Cleared by hand so that the next check depends on the second call alone.
  app->hover = false;
  // 149 / 1.5 = 99.33, just left of the button.
  gfx::input().x = 149;
  app->button(*img, 100, 50, 10, 10, "", false, true, [] {});
  EXPECT_FALSE(app->hover);
}

TEST_F(ButtonTest, NegativeSizeIsReordered) {
  auto app = makeKit(1);
  auto img = frameFor(*app);
  // The far corner is (50.5, 60.5); both corners are truncated and then ordered, so min stays
  // below max.
  app->button(*img, 100.5, 80.5, -50, -20, "", false, true, [] {});
  ASSERT_EQ(app->nextHits.size(), 1u);
  const Rect& r = app->nextHits[0].r;
  EXPECT_EQ((std::array{r.minX, r.minY, r.maxX, r.maxY}), (std::array{50, 60, 100, 80}));
}

// A disabled button has no face: only its outline in `edge` and a `dim` label over what lies
// beneath, so that it reads neither as an enabled secondary button nor as a primary one.
TEST_F(ButtonTest, DisabledLooksDimAndNeitherHoversNorHits) {
  auto app = makeKit(1);
  // An accent far from the background, so that a primary face drawn by mistake would show in the
  // checks below.
  app->accent = rgb(0x3080ff);
  auto img = frameFor(*app);
  // The cursor is at the button's centre, so only the disabled state can keep `hover` false.
  gfx::input().x = 200;
  gfx::input().y = 120;
  app->button(*img, 100, 100, 200, 40, "Build my recomp", true, false, [] { FAIL(); });
  EXPECT_FALSE(app->hover);
  EXPECT_TRUE(app->nextHits.empty());
  EXPECT_EQ(img->at(104, 120), bg);
  EXPECT_EQ(img->at(200, 100), edge);  // the outline's top
  EXPECT_EQ(img->at(100, 120), edge);  // and its left
  // `edge` is darker than `dim`, so the brightest pixel comes from the label; a white one would be
  // found here.
  EXPECT_EQ(brightest(*img, 100, 100, 300, 140), dim);
}

TEST_F(ButtonTest, PrimaryLooksAndHoverCappedAt255) {
  auto app = makeKit(1);
  app->accent = rgb(0x1464f0);
  auto img = frameFor(*app);
  gfx::input().x = 5;
  gfx::input().y = 5;
  app->button(*img, 100, 100, 200, 40, "Build my recomp", true, true, [] {});
  EXPECT_FALSE(app->hover);
  EXPECT_EQ(img->at(104, 120), app->accent);
  EXPECT_EQ(brightest(*img, 100, 100, 300, 140), white);  // white reads better on this blue

  gfx::input().x = 104;
  gfx::input().y = 120;
  app->button(*img, 100, 100, 200, 40, "Build my recomp", true, true, [] {});
  EXPECT_TRUE(app->hover);
  // Blue would be 0xf0 + 24 = 264 and stops at 255; red and green simply rise by 24.
  EXPECT_EQ(img->at(104, 120), (gfx::Color{0x14 + 24, 0x64 + 24, 255, 255}));
  // Each enabled draw appends its own hit and does not clear earlier ones.
  EXPECT_EQ(app->nextHits.size(), 2u);
}

TEST_F(ButtonTest, LabelSizeFollowsHeightAndIsCentredNotShortened) {
  auto app = makeKit(1);
  const std::string label = "Make desktop shortcuts";
  // The label grows from 15 to 18 at a height of exactly 50; 49.9 checks the near side of that
  // step.
  const struct { double h, size; } cases[] = {{40, 15}, {49.9, 15}, {50, 18}, {58, 18}};
  for (const auto& c : cases) {
    auto img = frameFor(*app);
    app->button(*img, 300, 200, 300, c.h, label, false, true, [] {});
    // Between the rounded corners, whose curves differ from the face too.
    Box b = inkBox(*img, 310, 200, 590, int(200 + c.h), edge);
    ASSERT_FALSE(b.empty());
    EXPECT_NEAR(b.x1 - b.x0, app->width(label, c.size, regular), 3) << c.h;
    // The button spans 300 to 600, so the middle of the ink should be at 450.
    EXPECT_NEAR((b.x0 + b.x1) / 2.0, 450, 2) << c.h;
    // The line box, 1.25 times the size, is centred in the height. For 40 and 15 it starts 10.6
    // below the top, and the ink starts lower still.
    EXPECT_GT(b.y0, 200 + (c.h - 1.25 * c.size) / 2) << c.h;
  }
  // Wider than the button: drawn whole, overflowing both sides.
  auto img = frameFor(*app);
  app->button(*img, 400, 300, 60, 40, label, false, true, [] {});
  // Searched well beyond the button, which spans 400 to 460, so ink found outside that range can
  // only be the label.
  Box b = inkBox(*img, 300, 300, 600, 340, bg);
  EXPECT_LT(b.x0, 395);
  EXPECT_GT(b.x1, 465);
}
