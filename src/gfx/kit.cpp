// kit.cpp: the drawing kit: faces, text, wrapping and shortening, shapes, buttons and cards.
#include "gfx/kit.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "gfx/contrast.h"
#include "base/search.h"
#include "gfx/text.h"
#include "base/utf8.h"

namespace {

void paint(cairo_t* cr, gfx::Color c) {
  cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
}

void circle(cairo_t* cr, double cx, double cy, double r, gfx::Color c) {
  paint(cr, c);
  cairo_arc(cr, cx, cy, r, 0, 2 * std::numbers::pi);
  cairo_fill(cr);
}

// A line of width `lw` along the inside of the rounded rectangle (x, y, w, h), in device pixels.
void outline(cairo_t* cr, double x, double y, double w, double h, double r, double lw, gfx::Color c) {
  const double in = lw / 2;
  x += in, y += in, w -= lw, h -= lw, r = std::max(0.0, std::min({r - in, w / 2, h / 2}));
  constexpr double quarter = std::numbers::pi / 2;
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -quarter, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, quarter);
  cairo_arc(cr, x + r, y + h - r, r, quarter, 2 * quarter);
  cairo_arc(cr, x + r, y + r, r, 2 * quarter, 3 * quarter);
  cairo_close_path(cr);
  paint(cr, c);
  cairo_set_line_width(cr, lw);
  cairo_stroke(cr);
}

// The words of `s` between runs of white space.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0, start = std::string_view::npos;
  while (i < s.size()) {
    std::size_t at = i;
    if (isSpace(nextChar(s, i))) {
      if (start != std::string_view::npos) out.push_back(s.substr(start, at - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = at;
    }
  }
  if (start != std::string_view::npos) out.push_back(s.substr(start));
  return out;
}

// sums[i]: the first i entries added up.
std::vector<std::int64_t> runningTotals(const std::vector<std::int32_t>& v) {
  std::vector<std::int64_t> sums(v.size() + 1, 0);
  for (std::size_t i = 0; i < v.size(); ++i) sums[i + 1] = sums[i] + v[i];
  return sums;
}

}  // namespace

void Kit::beginFrame(std::chrono::steady_clock::time_point now) {
  nextHits.clear();
  hover = false;
  probes.clear();
  drawnAt_ = now;
  focus.beginFrame();
}

void Kit::addHit(const Rect& r, std::string label, std::function<void()> fn) {
  auto was = std::find_if(hits.begin(), hits.end(), [&](const hit& h) { return h.r == r && h.label == label; });
  nextHits.push_back({r, std::move(fn), std::move(label), was == hits.end() ? drawnAt_ : was->since});
}

const hit* Kit::hitAt(int x, int y) const {
  for (const hit& h : hits)
    if (h.r.contains(x, y)) return &h;
  return nullptr;
}

void Kit::pressDown(int x, int y, std::chrono::steady_clock::time_point t) {
  armed_.reset();
  if (const hit* h = hitAt(x, y); h && t - h->since >= armDelay) armed_ = *h;
}

bool Kit::release(int x, int y) {
  if (!armed_) return false;
  const hit pressed = std::move(*armed_);
  armed_.reset();
  const hit* h = hitAt(x, y);
  if (!h || h->r != pressed.r || h->label != pressed.label) return false;
  const std::function<void()> fn = h->fn;  // a change of screen lets go of the hits
  fn();
  return true;
}

void Kit::forgetHits() {
  hits.clear();
  nextHits.clear();
  armed_.reset();
}

std::shared_ptr<Face> Kit::face(double size, int kind) {
  std::shared_ptr<Face>& f = faces[{int(k * size * 4), kind}];
  if (!f) f = makeFace(srcs[kind], k * size);
  return f;
}

void Kit::text(gfx::Image& dst, std::string_view s, double x, double y, double size, int kind, gfx::Color c) {
  drawText(dst.cr(), *face(size, kind), s, x * k, y * k, c);
}

double Kit::width(std::string_view s, double size, int kind) {
  Face& f = *face(size, kind);
  return double(advance(f, s)) * f.unit() / k;
}

// Breaking a paragraph word by word measures the line again for every word it adds: a five-line
// note shapes its text a hundred times a frame. Widths only grow as words are added, so the words
// of each line are estimated from one shaping of the whole paragraph and settled by a few exact
// measurements around the estimate, which give the same lines.
std::vector<std::string> Kit::wrap(std::string_view s, double size, int kind, double w) {
  std::vector<std::string> out;
  Face& f = *face(size, kind);
  for (std::size_t from = 0;;) {
    std::size_t nl = s.find('\n', from);
    // The paragraph's words joined by single spaces, and where each starts and ends in that.
    std::string joined;
    std::vector<std::size_t> starts, ends;
    for (std::string_view word : words(s.substr(from, nl == std::string_view::npos ? nl : nl - from))) {
      if (!joined.empty()) joined += ' ';
      starts.push_back(joined.size());
      joined += word;
      ends.push_back(joined.size());
    }
    if (joined.empty()) out.emplace_back();

    // upTo[i]: the advance of the joined text's first i bytes, at each code point's start.
    std::vector<std::int64_t> upTo(joined.size() + 1, 0);
    if (!joined.empty()) {
      const std::vector<std::size_t> cps = codePoints(joined);
      const std::vector<std::int32_t> adv = codePointAdvances(f, joined);
      for (std::size_t i = 0; i < adv.size(); ++i) upTo[cps[i + 1]] = upTo[cps[i]] + adv[i];
    }
    auto line = [&](std::size_t a, std::size_t b) {
      return std::string_view(joined).substr(starts[a], ends[b - 1] - starts[a]);
    };
    auto fits = [&](std::size_t a, std::size_t b) { return width(line(a, b), size, kind) <= w; };
    const std::size_t n = starts.size();
    for (std::size_t a = 0; a < n;) {
      std::size_t b = a + 1;  // one past the line's last word; the first word always stands
      while (b < n && double(upTo[ends[b]] - upTo[starts[a]]) * f.unit() / k <= w) ++b;
      while (b < n && fits(a, b + 1)) ++b;
      while (b > a + 1 && !fits(a, b)) --b;
      out.emplace_back(line(a, b));
      a = b;
    }
    if (nl == std::string_view::npos) return out;
    from = nl + 1;
  }
}

// Shortening in the middle keeps m code points at each end: the longest form that fits, down to
// m = 2, which is returned even when too wide. Measuring every candidate from the longest down
// shapes the text thousands of times for a long line; as widths grow with the kept count, the
// same answer comes from an estimate off one shaping of each end and a few exact measurements
// around it.
std::string Kit::fit(std::string_view s, double size, int kind, double w) {
  const std::vector<std::size_t> cps = codePoints(s);
  const std::size_t count = cps.size() - 1;
  if (count < 10) return std::string(s);
  Face& f = *face(size, kind);
  const double u = f.unit();
  auto tooWide = [&](std::int64_t units) { return double(units) * u / k > w; };

  // Widths grow as text is added, so a prefix wider than w shows that s is too wide as well.
  // Text averages about half an em a code point: start with a prefix that likely overflows.
  const double guess = 2 * w * k / f.px;
  std::size_t p = count;
  if (guess < double(count)) p = std::max<std::size_t>(16, guess > 0 ? std::size_t(guess) + 1 : 0);
  std::vector<std::int64_t> head;  // head[i]: the advance of the first i code points
  for (;;) {
    p = std::min(p, count);
    head = runningTotals(codePointAdvances(f, s.substr(0, cps[p])));
    if (tooWide(head[p])) break;
    if (p == count) return std::string(s);
    p *= 2;
  }

  const std::size_t most = count / 2 / 2;  // the longest form keeps a quarter at each end
  auto form = [&](std::size_t n) {
    return std::string(s.substr(0, cps[n])) + " … " + std::string(s.substr(cps[count - n]));
  };
  auto fits = [&](std::size_t n) { return width(form(n), size, kind) <= w; };
  if (most < 3) return form(2);

  const std::int64_t ellipsis = advance(f, " … ");
  std::size_t reach = std::min(most, p);
  while (reach > 2 && tooWide(head[reach] + ellipsis)) --reach;
  std::size_t g = 2;
  if (reach >= 3) {
    // tail[reach - i]: the advance of the last i code points
    const std::vector<std::int64_t> tail = runningTotals(codePointAdvances(f, s.substr(cps[count - reach])));
    for (std::size_t n = 3; n <= reach; ++n)
      if (!tooWide(head[n] + ellipsis + tail[reach] - tail[reach - n])) g = n;
  }

  return form(largestFitting(g, 2, most, fits));
}

void Kit::rect(gfx::Image& dst, double x, double y, double w, double h, gfx::Color c) {
  cairo_t* cr = dst.cr();
  paint(cr, c);
  cairo_rectangle(cr, float(x * k), float(y * k), float(w * k), float(h * k));
  cairo_fill(cr);
}

// The union of two rectangles and four circles, filled as one path: separate fills would blend
// each circle's soft edge over the rectangles' colour and leave faint seams inside the panel.
void Kit::round(gfx::Image& dst, double x, double y, double w, double h, double r, gfx::Color c) {
  r = std::min({r, h / 2, w / 2});
  cairo_t* cr = dst.cr();
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_rectangle(cr, float((x + r) * k), float(y * k), float((w - 2 * r) * k), float(h * k));
  cairo_rectangle(cr, float(x * k), float((y + r) * k), float(w * k), float((h - 2 * r) * k));
  for (auto [cx, cy] : {std::pair{x + r, y + r}, {x + w - r, y + r}, {x + r, y + h - r}, {x + w - r, y + h - r}}) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx * k, cy * k, r * k, 0, 2 * std::numbers::pi);
  }
  paint(cr, c);
  cairo_fill(cr);
}

void Kit::dot(gfx::Image& dst, double x, double y, gfx::Color c) { circle(dst.cr(), x * k, y * k, 5 * k, c); }

std::pair<int, int> Kit::pointer() const {
  auto [cx, cy] = gfx::CursorPosition();
  return {int(std::trunc(cx) / k), int(std::trunc(cy) / k)};
}

bool Kit::pointerIn(const Rect& r) {
  auto [px, py] = pointer();
  const bool in = !pointerless && r.contains(px, py);
  probes.push_back({r, in});
  return in;
}

void Kit::button(gfx::Image& dst, double x, double y, double w, double h, std::string_view label, bool primary,
                 bool on, std::function<void()> fn) {
  gfx::Color fill = primary ? accent : edge, fg = ink;
  const int kind = primary ? bold : regular;
  Rect r{int(x), int(y), int(x + w), int(y + h)};
  if (r.minX > r.maxX) std::swap(r.minX, r.maxX);
  if (r.minY > r.maxY) std::swap(r.minY, r.maxY);
  if (on && pointerIn(r)) {
    hover = true;
    fill = lighten(fill, 24);
  }
  if (primary) fg = gfx::textOn(fill);
  if (on) {
    round(dst, x, y, w, h, 8, fill);
  } else {
    // No face at all, only its outline: a filled disabled button read as an enabled one.
    outline(dst.cr(), x * k, y * k, w * k, h * k, 8 * k, 1.5 * k, edge);
    fg = dim;
  }
  const double size = h >= 50 ? 18 : 15;
  text(dst, label, x + (w - width(label, size, kind)) / 2, y + (h - 1.25 * size) / 2, size, kind, fg);
  if (!on) return focus.skip();
  if (focus.ringOn(r)) ring(dst, r, 8);
  focus.add(r, fn, Focus::button);
  addHit(r, std::string(label), std::move(fn));
}

void Kit::ring(gfx::Image& dst, const Rect& r, double radius) {
  const double lw = std::max(1.0, std::round(2 * k));
  const double x0 = std::round((r.minX - ringMargin) * k), y0 = std::round((r.minY - ringMargin) * k);
  const double x1 = std::round((r.maxX + ringMargin) * k), y1 = std::round((r.maxY + ringMargin) * k);
  const double rad = (radius + ringMargin) * k - lw / 2;
  cairo_t* cr = dst.cr();
  cairo_new_path(cr);
  const double a = x0 + lw / 2, b = y0 + lw / 2, c = x1 - lw / 2, d = y1 - lw / 2;
  cairo_arc(cr, c - rad, b + rad, rad, -std::numbers::pi / 2, 0);
  cairo_arc(cr, c - rad, d - rad, rad, 0, std::numbers::pi / 2);
  cairo_arc(cr, a + rad, d - rad, rad, std::numbers::pi / 2, std::numbers::pi);
  cairo_arc(cr, a + rad, b + rad, rad, std::numbers::pi, 3 * std::numbers::pi / 2);
  cairo_close_path(cr);
  paint(cr, accent);
  cairo_set_line_width(cr, lw);
  cairo_stroke(cr);
}

void Kit::card(gfx::Image& dst, double y, double h, std::string_view label) {
  round(dst, 36, y, 828, h, 10, panel);
  text(dst, label, 56, y + 16, 12, bold, dim);
}
