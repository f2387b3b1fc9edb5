// text.h: font sources and sized faces; shaping, measuring and drawing one line of text.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <cairo.h>
#include <hb.h>

#include "base/error.h"
#include "gfx/gfx.h"

template <auto F>
struct FreeWith {
  template <class T>
  void operator()(T* p) const {
    F(p);
  }
};

// cairo draws through its own FreeType face of the bytes and HarfBuzz shapes from its own face
// of the same bytes: cairo resizes the FT_Face it draws with, so the two never share one.
struct FontSource {
  std::shared_ptr<const std::string> bytes;
  std::unique_ptr<hb_face_t, FreeWith<&hb_face_destroy>> hb;
  std::unique_ptr<cairo_font_face_t, FreeWith<&cairo_font_face_destroy>> cairo;
  unsigned upem = 0;
};

// One shaped text: its glyphs, each with the byte offset of the cluster it starts, and its advance.
struct Glyph {
  std::uint32_t id, cluster;
  std::int32_t advance, dx, dy;  // font units
};
struct Run {
  std::vector<Glyph> glyphs;
  std::int64_t advance = 0;
};

// The texts a face shaped lately. Every frame measures and draws the same texts again, and
// shaping is most of a frame's cost. Two generations keep what the last frames used: a hit in
// the older one moves up, and a full newer one becomes the older, so memory stays bounded while
// a build streams new lines past.
class Shapings {
 public:
  const Run* find(std::string_view s);
  const Run& add(std::string_view s, Run run);
  std::size_t glyphsHeld() const;

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Map = std::unordered_map<std::string, Run, Hash, std::equal_to<>>;
  static constexpr std::size_t generation = 1 << 15;  // glyphs
  Map newer, older;
  std::size_t glyphs = 0;  // in newer
};

struct Face {
  std::shared_ptr<FontSource> src;
  double px = 0;      // device pixels per em
  double ascent = 0;  // device pixels from the top of the line box to the baseline
  std::unique_ptr<hb_font_t, FreeWith<&hb_font_destroy>> hb;  // scale = units per em
  std::unique_ptr<cairo_scaled_font_t, FreeWith<&cairo_scaled_font_destroy>> cairo;
  std::unique_ptr<hb_buffer_t, FreeWith<&hb_buffer_destroy>> buf;  // reused by every shaping
  Shapings shapings;
  std::vector<cairo_glyph_t> glyphs;  // reused by every drawing

  // Device pixels per font unit.
  double unit() const { return px / src->upem; }
};

// The font in `bytes` (kept alive by the source), ready to make faces of any size from.
Result<std::shared_ptr<FontSource>> loadFontSource(std::string_view bytes);

// A face of `src` at `px` device pixels per em.
std::shared_ptr<Face> makeFace(std::shared_ptr<FontSource> src, double px);

// The advance width of the shaped text in font units; times unit() it is device pixels.
std::int64_t advance(Face& f, std::string_view s);

// The same advance given to the code point that starts each cluster: one entry per code point of
// `s` as codePoints() splits it, adding up to advance().
std::vector<std::int32_t> codePointAdvances(Face& f, std::string_view s);

// Byte offsets of the code points of `s`, and its size at the end; a byte that starts no valid
// UTF-8 sequence counts as one code point.
std::vector<std::size_t> codePoints(std::string_view s);

// Draws the text with the top of its line box at device point (x, y).
void drawText(cairo_t* cr, Face& f, std::string_view s, double x, double y, gfx::Color c);
