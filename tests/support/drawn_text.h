// drawn_text.h: whether a frame shows a text where a screen should have drawn it: the frame's
// pixels over the text's line box are those of the same text drawn alone on a plain background.
#pragma once
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "app/app.h"

// `s` drawn by the kit at (x, y) in `size`, `kind` and `c` over `under`, and nothing else within
// its line box (1.25 sizes high, its width wide) and `pad` units all round, in whole device
// pixels. Lines set 16.5 apart in 12 meet at their descenders: those take a `pad` of 0.
inline testing::AssertionResult drawnText(App& a, const gfx::Image& frame, std::string_view s, double x, double y,
                                          double size, int kind, gfx::Color c, gfx::Color under, double pad = 1) {
  gfx::Image alone(frame.width(), frame.height());
  cairo_set_source_rgba(alone.cr(), under.r / 255.0, under.g / 255.0, under.b / 255.0, 1);
  cairo_paint(alone.cr());
  a.kit.text(alone, s, x, y, size, kind, c);
  const double w = a.kit.width(s, size, kind);
  const int x0 = std::max(0, int(std::ceil((x - pad) * a.kit.k))),
            y0 = std::max(0, int(std::ceil((y - pad) * a.kit.k)));
  const int x1 = std::min(frame.width(), int(std::floor((x + w + pad) * a.kit.k)));
  const int y1 = std::min(frame.height(), int(std::floor((y + 1.25 * size + pad) * a.kit.k)));
  int inked = 0;
  for (int py = y0; py < y1; ++py)
    for (int px = x0; px < x1; ++px) {
      if (alone.at(px, py) != under) ++inked;
      if (frame.at(px, py) != alone.at(px, py))
        return testing::AssertionFailure() << "\"" << s << "\" differs at device pixel " << px << "," << py;
    }
  if (inked == 0 && !s.empty()) return testing::AssertionFailure() << "\"" << s << "\" leaves no mark";
  return testing::AssertionSuccess();
}
