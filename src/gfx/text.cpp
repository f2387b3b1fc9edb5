// text.cpp: fonts made from bytes, shaped by HarfBuzz and drawn as cairo glyphs.
#include "gfx/text.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ot.h>

#include <mutex>

#include "base/utf8.h"

namespace {

// One FreeType library for every face, kept to the end of the program: cairo may release its
// faces late from its own caches. Making and releasing faces on it must not overlap.
struct FreeType {
  FT_Library lib = nullptr;
  std::mutex mu;
};
FreeType& freeType() {
  static FreeType* ft = [] {
    auto* f = new FreeType;
    if (FT_Init_FreeType(&f->lib) != 0) f->lib = nullptr;
    // cairo readies its locks on its first surface, not on its first FreeType face; linked
    // statically on Windows (no DllMain to do it), a face made first waits on an unready lock.
    cairo_surface_destroy(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
    return f;
  }();
  return *ft;
}

// What cairo's font face keeps alive: the FT_Face and the bytes under it.
struct FtHold {
  FT_Face face;
  std::shared_ptr<const std::string> bytes;
};
const cairo_user_data_key_t ftKey{};

void releaseFt(void* p) {
  auto* hold = static_cast<FtHold*>(p);
  {
    std::scoped_lock lock(freeType().mu);
    FT_Done_Face(hold->face);
  }
  delete hold;
}

Error fontError(std::string what) { return {"font: " + what}; }

// Left to right, with no language, script or features set. Shaping is at the font's own units,
// whatever the face's size.
const Run& shape(Face& f, std::string_view s) {
  if (const Run* known = f.shapings.find(s)) return *known;
  hb_buffer_t* b = f.buf.get();
  hb_buffer_clear_contents(b);
  hb_buffer_add_utf8(b, s.data(), int(s.size()), 0, int(s.size()));
  hb_buffer_set_direction(b, HB_DIRECTION_LTR);
  hb_shape(f.hb.get(), b, nullptr, 0);
  unsigned n = hb_buffer_get_length(b);
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(b, nullptr);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(b, nullptr);
  Run run;
  run.glyphs.reserve(n);
  for (unsigned i = 0; i < n; ++i) {
    run.glyphs.push_back({info[i].codepoint, info[i].cluster, pos[i].x_advance, pos[i].x_offset, pos[i].y_offset});
    run.advance += pos[i].x_advance;
  }
  return f.shapings.add(s, std::move(run));
}

}  // namespace

Result<std::shared_ptr<FontSource>> loadFontSource(std::string_view bytes) {
  auto src = std::make_shared<FontSource>();
  src->bytes = std::make_shared<const std::string>(bytes);
  const std::string& data = *src->bytes;

  FreeType& ft = freeType();
  FT_Face face = nullptr;
  {
    std::scoped_lock lock(ft.mu);
    if (!ft.lib) return std::unexpected(fontError("FreeType did not start"));
    if (FT_Error e = FT_New_Memory_Face(ft.lib, reinterpret_cast<const FT_Byte*>(data.data()), FT_Long(data.size()),
                                        0, &face))
      return std::unexpected(fontError("not a font (FreeType error " + std::to_string(e) + ")"));
  }
  auto* hold = new FtHold{face, src->bytes};
  cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, 0);
  if (cairo_font_face_set_user_data(cf, &ftKey, hold, releaseFt) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(cf);
    releaseFt(hold);
    return std::unexpected(fontError("cairo cannot use it"));
  }
  src->cairo.reset(cf);

  auto* keep = new std::shared_ptr<const std::string>(src->bytes);
  hb_blob_t* blob = hb_blob_create(data.data(), unsigned(data.size()), HB_MEMORY_MODE_READONLY, keep,
                                   [](void* p) { delete static_cast<std::shared_ptr<const std::string>*>(p); });
  src->hb.reset(hb_face_create(blob, 0));
  hb_blob_destroy(blob);
  src->upem = hb_face_get_upem(src->hb.get());
  if (hb_face_get_glyph_count(src->hb.get()) == 0 || src->upem == 0)
    return std::unexpected(fontError("HarfBuzz finds no glyphs in it"));
  return src;
}

std::shared_ptr<Face> makeFace(std::shared_ptr<FontSource> src, double px) {
  auto f = std::make_shared<Face>();
  f->px = px;
  f->hb.reset(hb_font_create(src->hb.get()));
  hb_ot_font_set_funcs(f->hb.get());
  hb_font_set_scale(f->hb.get(), int(src->upem), int(src->upem));
  hb_font_extents_t ext{};
  hb_font_get_h_extents(f->hb.get(), &ext);
  f->ascent = ext.ascender * px / src->upem;

  cairo_matrix_t size, ctm;
  cairo_matrix_init_scale(&size, px, px);
  cairo_matrix_init_identity(&ctm);
  std::unique_ptr<cairo_font_options_t, FreeWith<&cairo_font_options_destroy>> opts(cairo_font_options_create());
  // Unhinted metrics keep cairo's glyph advances equal to HarfBuzz's.
  cairo_font_options_set_hint_metrics(opts.get(), CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(opts.get(), CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_antialias(opts.get(), CAIRO_ANTIALIAS_GRAY);
  f->cairo.reset(cairo_scaled_font_create(src->cairo.get(), &size, &ctm, opts.get()));
  f->buf.reset(hb_buffer_create());
  f->src = std::move(src);
  return f;
}

const Run* Shapings::find(std::string_view s) {
  if (auto it = newer.find(s); it != newer.end()) return &it->second;
  auto it = older.find(s);
  if (it == older.end()) return nullptr;
  glyphs += it->second.glyphs.size();
  return &newer.insert(older.extract(it)).position->second;
}

const Run& Shapings::add(std::string_view s, Run run) {
  if (glyphs + run.glyphs.size() > generation) {
    older = std::move(newer);
    newer.clear();
    glyphs = 0;
  }
  glyphs += run.glyphs.size();
  return newer.insert_or_assign(std::string(s), std::move(run)).first->second;
}

std::size_t Shapings::glyphsHeld() const {
  std::size_t n = glyphs;
  for (const auto& [text, run] : older) n += run.glyphs.size();
  return n;
}

std::int64_t advance(Face& f, std::string_view s) { return shape(f, s).advance; }

std::vector<std::size_t> codePoints(std::string_view s) {
  std::vector<std::size_t> offs;
  offs.reserve(s.size() + 1);
  for (std::size_t i = 0; i < s.size(); nextChar(s, i)) offs.push_back(i);
  offs.push_back(s.size());
  return offs;
}

std::vector<std::int32_t> codePointAdvances(Face& f, std::string_view s) {
  std::vector<std::size_t> offs = codePoints(s);
  std::vector<std::int32_t> adv(offs.size() - 1, 0);
  std::size_t j = 0;  // clusters never go backwards left to right
  for (const Glyph& g : shape(f, s).glyphs) {
    while (j + 1 < adv.size() && offs[j + 1] <= g.cluster) ++j;
    if (!adv.empty()) adv[j] += g.advance;
  }
  return adv;
}

void drawText(cairo_t* cr, Face& f, std::string_view s, double x, double y, gfx::Color c) {
  // A face cairo could not make would put the whole frame's context into its error state.
  if (cairo_scaled_font_status(f.cairo.get()) != CAIRO_STATUS_SUCCESS) return;
  const Run& run = shape(f, s);
  if (run.glyphs.empty()) return;
  const double u = f.unit(), base = y + f.ascent;
  f.glyphs.resize(run.glyphs.size());
  std::int64_t pen = 0;
  for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
    const Glyph& g = run.glyphs[i];
    f.glyphs[i] = {g.id, x + double(pen + g.dx) * u, base - g.dy * u};
    pen += g.advance;
  }
  cairo_set_scaled_font(cr, f.cairo.get());
  cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
  cairo_show_glyphs(cr, f.glyphs.data(), int(f.glyphs.size()));
}
