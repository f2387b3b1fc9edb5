// screens_start.cpp: the start screen (the game folder, the build folder, the note, the main
// button) and the choose screen (the build targets as tiles to tick).
#include <cairo.h>

#include <algorithm>

#include "app/app.h"
#include "ui/layout.h"

namespace {

// Draws the two screens before a build: one settles the folders, the other which targets to build.
// drawStart checks the game folder on each draw and enables the main button by the result; that
// button builds at once when the manifest offers no choices, else it opens the choose screen.
// drawChoose lays the choices out as tiles, whose presses go through toggle, and builds from
// there. Its tiles and buttons can overlap, so the order of entries in `nextHits` matters.
constexpr double contentWidth = layout::right - layout::left;

// The choose screen's tiles: three to a row, 266 by 56, the rows 64 apart.
constexpr double tileW = 266, tileH = 56;
// Index 4 falls in column 1 of row 1, at x 313 and y 244. The third column ends at 856, within the
// right margin of 864.
constexpr double tileX(std::size_t i) { return layout::left + 277.0 * double(i % 3); }
constexpr double tileY(std::size_t i) { return 180 + 64.0 * double(i / 3); }

}  // namespace

void App::drawStart(gfx::Image& dst) {
  // Checked anew on each draw, so a folder that stops matching turns the main button off at the
  // next one.
  const bool ready = m.isGame(st.Game);
  drawn->gameShown = ready;
  card(dst, 120, 120, "YOUR GAME");
  if (ready) {
    dot(dst, 62, 167, good);
    text(dst, found, 76, 156, 17, bold, ink);
    text(dst, fit(st.Game, 13, mono, 600), 56, 190, 13, mono, dim);
  } else {
    dot(dst, 62, 167, warn);
    text(dst, m.Game.Name + " was not found yet", 76, 156, 17, bold, ink);
    text(dst, "Choose the folder it is installed in: the one with " + m.filesText() + ".", 56, 190, 14, regular, dim);
  }
  button(dst, 674, 162, 170, 40, "Choose folder…", false, true, [this] { chooseGame(); });

  card(dst, 256, 100, "WHERE TO BUILD IT");
  text(dst, fit(repoDir(), 13, mono, 600), 56, 296, 13, mono, ink);
  text(dst, "The build stays here; your game folder is not changed.", 56, 320, 14, regular, dim);
  button(dst, 674, 288, 170, 40, "Change…", false, true, [this] { chooseRoot(); });

  // The note grows downwards by 22 a line towards things that do not move: its fourth line starts
  // at 442, the main button at 478.
  double y = 376;
  for (const std::string& line : wrap(perOS(m.Note), 15, regular, contentWidth)) {
    text(dst, line, layout::left, y, 15, regular, dim);
    y += 22;
  }
  text(dst, "Nothing from the game is downloaded or shared.", layout::left, 506, 13, regular, dim);

  if (m.Choices.empty()) {
    button(dst, 634, 478, 230, 54, "Build my recomp", true, ready, [this] { build(); });
  } else {
    button(dst, 634, 478, 230, 54, "Choose what to build", true, ready, [this] {
      std::scoped_lock lock(mu);
      scr = chooseScreen;
    });
  }
}

void App::drawChoose(gfx::Image& dst) {
  text(dst, "What to build", layout::left, 116, 24, bold, ink);
  text(dst, "Tick what you want. Each downloads its own toolchain the first time, so fewer is faster.",
       layout::left, 150, 14, regular, dim);

  const std::size_t ticked = m.picked(st.Picked).size();
  // Compares what m.picked returns, not the length of `st.Picked`, with the number of choices.
  const bool all = ticked == m.Choices.size();
  // The buttons' rectangles, as button() makes them. From the sixteenth choice on the tiles run
  // under the buttons; where they meet, the pointer and the press belong to the button.
  const rectangle back{36, 518, 196, 558}, select{208, 518, 368, 558}, go{664, 510, 864, 564};
  // Build's rectangle counts only while something is ticked, the same condition that enables the
  // button below.
  const bool onButton = pointerIn(back) || pointerIn(select) || (ticked > 0 && pointerIn(go));

  // An index rather than an iterator, because the push_back calls below may reallocate the vector.
  // Entries already before it keep their place.
  const std::size_t tilesFrom = nextHits.size();
  cairo_t* cr = dst.cr();
  for (std::size_t i = 0; i < m.Choices.size(); ++i) {
    const choice& c = m.Choices[i];
    const double x = tileX(i), y = tileY(i);
    const rectangle r{int(x), int(y), int(x + tileW), int(y + tileH)};
    gfx::Color face = panel;
    if (!onButton && pointerIn(r)) {
      face = lighten(panel, 12);
      hover = true;
    }
    round(dst, x, y, tileW, tileH, 8, face);

    const double bx = x + 14, by = y + 17;
    const bool on = std::find(st.Picked.begin(), st.Picked.end(), c.ID) != st.Picked.end();
    round(dst, bx, by, 22, 22, 5, on ? accent : edge);
    if (on) {
      // The tick is drawn with cairo directly, so its coordinates and line width are multiplied by
      // `k` here, which the calls to round and text do not need.
      cairo_set_source_rgba(cr, 1, 1, 1, 1);
      cairo_set_line_width(cr, 2.5 * k);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      cairo_move_to(cr, (bx + 5) * k, (by + 11) * k);
      cairo_line_to(cr, (bx + 10) * k, (by + 16) * k);
      cairo_line_to(cr, (bx + 17) * k, (by + 6) * k);
      cairo_stroke(cr);
    }

    // 206 is the tile's 266 less the 48 before the text and 12 after it. Without a note the label
    // moves down 8 to sit near the middle.
    text(dst, fit(c.Label, 16, bold, 206), x + 48, c.Note.empty() ? y + 18 : y + 10, 16, bold, ink);
    if (!c.Note.empty()) text(dst, fit(c.Note, 12, regular, 206), x + 48, y + 32, 12, regular, dim);
    nextHits.push_back({r, [this, id = c.ID] { toggle(id); }});
  }
  // Marks where the buttons' entries start. The rotate at the end moves them ahead of the tiles
  // and keeps the order within both groups, however many entries the buttons added.
  const std::size_t buttonsFrom = nextHits.size();

  // The corner comes from the rectangle but the size is written out again, so both must change
  // together: 36 + 160 is `back`'s right edge, 196.
  button(dst, back.minX, back.minY, 160, 40, "Back", false, true, [this] {
    std::scoped_lock lock(mu);
    scr = startScreen;
  });
  // `all` is the state when the button was drawn, so the press does what its label said. Clearing
  // first keeps targets already ticked from being listed twice.
  button(dst, select.minX, select.minY, 160, 40, all ? "Select none" : "Select all", false, true, [this, all] {
    st.Picked.clear();
    if (!all)
      for (const choice& c : m.Choices) st.Picked.push_back(c.ID);
  });
  button(dst, go.minX, go.minY, 200, 54, ticked > 0 ? "Build " + std::to_string(ticked) : "Build", true, ticked > 0,
         [this] { build(); });
  // Tested first, so a press where a button covers a tile is the button's.
  std::rotate(nextHits.begin() + tilesFrom, nextHits.begin() + buttonsFrom, nextHits.end());
}
