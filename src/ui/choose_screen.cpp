// choose_screen.cpp: the choose screen: the build targets as tiles to tick, and the build.
#include <cairo.h>

#include <algorithm>

#include "gfx/contrast.h"
#include "ui/layout.h"
#include "ui/screens.h"

namespace {

// The tiles: three to a row, 266 by 56, the rows 64 apart.
constexpr double tileW = 266, tileH = 56;
constexpr double tileX(std::size_t i) { return layout::left + 277.0 * double(i % 3); }
constexpr double tileY(std::size_t i) { return 180 + 64.0 * double(i / 3); }

void tick(cairo_t* cr, double bx, double by, double k, gfx::Color c) {
  cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, 1);
  cairo_set_line_width(cr, 2.5 * k);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_move_to(cr, (bx + 5) * k, (by + 11) * k);
  cairo_line_to(cr, (bx + 10) * k, (by + 16) * k);
  cairo_line_to(cr, (bx + 17) * k, (by + 6) * k);
  cairo_stroke(cr);
}

// One tile, lit when the pointer is on it and no button covers it.
void tile(Kit& kit, gfx::Image& dst, std::size_t i, const choice& c, bool on, bool onButton, Actions& act) {
  const double x = tileX(i), y = tileY(i);
  const Rect r{int(x), int(y), int(x + tileW), int(y + tileH)};
  gfx::Color face = panel;
  if (!onButton && kit.pointerIn(r)) {
    face = lighten(panel, 12);
    kit.hover = true;
  }
  kit.round(dst, x, y, tileW, tileH, 8, face);

  const double bx = x + 14, by = y + 17;
  // A ring that stands out from the tile whatever the accent; the face inside it.
  kit.round(dst, bx, by, 22, 22, 5, dim);
  kit.round(dst, bx + 2, by + 2, 18, 18, 3, on ? kit.accent : edge);
  if (on) tick(dst.cr(), bx, by, kit.k, gfx::textOn(kit.accent));

  kit.text(dst, kit.fit(c.Label, 16, bold, 206), x + 48, c.Note.empty() ? y + 18 : y + 10, 16, bold, ink);
  if (!c.Note.empty()) kit.text(dst, kit.fit(c.Note, 12, regular, 206), x + 48, y + 32, 12, regular, dim);
  if (kit.focus.ringOn(r)) kit.ring(dst, r, 8);
  auto toggle = [&act, id = c.ID] { act.toggle(id); };
  kit.focus.add(r, toggle, Focus::tile);
  kit.addHit(r, c.ID, toggle);
}

}  // namespace

void drawChoose(Kit& kit, gfx::Image& dst, const View& v, Actions& act) {
  const manifest& m = v.m;
  kit.text(dst, "What to build", layout::left, 116, 24, bold, ink);
  kit.text(dst, "Tick what you want. Each downloads its own toolchain the first time, so fewer is faster.",
           layout::left, 150, 14, regular, dim);

  const std::size_t ticked = m.picked(v.st.Picked).size();
  const bool all = ticked == m.Choices.size();
  // The buttons' rectangles, as button() makes them. From the sixteenth choice on the tiles run
  // under the buttons; where they meet, the pointer and the press belong to the button.
  const Rect back{36, 518, 196, 558}, select{208, 518, 368, 558}, go{664, 510, 864, 564};
  const bool onButton = kit.pointerIn(back) || kit.pointerIn(select) || (ticked > 0 && kit.pointerIn(go));

  const std::size_t tilesFrom = kit.nextHits.size();
  for (std::size_t i = 0; i < m.Choices.size(); ++i) {
    const choice& c = m.Choices[i];
    const bool on = std::find(v.st.Picked.begin(), v.st.Picked.end(), c.ID) != v.st.Picked.end();
    tile(kit, dst, i, c, on, onButton, act);
  }
  const std::size_t buttonsFrom = kit.nextHits.size();

  kit.button(dst, back.minX, back.minY, 160, 40, "Back", false, true, [&act] { act.show(startScreen); });
  kit.button(dst, select.minX, select.minY, 160, 40, all ? "Select none" : "Select all", false, true,
             [&act, all] { act.pickAll(!all); });
  kit.focus.preferNext();
  kit.button(dst, go.minX, go.minY, 200, 54, ticked > 0 ? "Build " + std::to_string(ticked) : "Build", true,
             ticked > 0 && m.noSetup().empty(), [&act] { act.build(); });
  // Tested first, so a press where a button covers a tile is the button's.
  std::rotate(kit.nextHits.begin() + tilesFrom, kit.nextHits.begin() + buttonsFrom, kit.nextHits.end());
}
