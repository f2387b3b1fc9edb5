// frame.cpp: Layout, Update and Draw of the frame loop, and the header above every screen.
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "ui/layout.h"
#include "base/build_info.h"
#include "play/play.h"

std::pair<int, int> App::Layout(int ow, int oh) {
  k = gfx::DeviceScaleFactor();
  return {int(ow * k), int(oh * k)};
}

std::optional<gfx::Termination> App::Update() {
  ++frame;
  lookedAt.reset();
  if (gfx::IsWindowBeingClosed() || quitting) {
    stopBuild();
    return gfx::Termination{};
  }

  std::vector<std::function<void()>> queued;
  {
    std::scoped_lock lock(mu);
    queued.swap(later);
  }
  for (auto& action : queued) action();
  acted += queued.size();
  lookAtGame();
  taskbar();

  if (!shots.empty()) shotScene();

  hits = nextHits;

  if (gfx::MouseButtonPressDuration() == 1) {
    auto [cx, cy] = gfx::CursorPosition();
    int x = int(int(cx) / k), y = int(int(cy) / k);
    for (const hit& h : hits) {
      if (h.r.contains(x, y)) {
        h.fn();
        ++acted;
        break;
      }
    }
  }
  gfx::SetCursorShape(hover ? gfx::Cursor::hand : gfx::Cursor::arrow);
  return std::nullopt;
}

namespace {

App::band joined(const std::optional<App::band>& a, App::band b) {
  if (!a || a->bottom <= a->top) return b;
  if (b.bottom <= b.top) return *a;
  return {std::min(a->top, b.top), std::max(a->bottom, b.bottom)};
}

}  // namespace

// A frame shows the fields under mu (counted by `changes`, `output` and `stepLine`), the frame loop's own
// fields (which only actions change), the scale, what it asked of the pointer, and what it said
// changes by itself: the rows drawn from `frame`, and the rows that change at a time.
gfx::Bands App::Stale() {
  std::uint64_t now, out, stat;
  {
    std::scoped_lock lock(mu);
    now = changes;
    out = output;
    stat = stepLine;
  }
  if (!drawn || drawn->changes != now || drawn->acted != acted || drawn->k != k || captureDue())
    return {gfx::Rows::all()};
  // The frame would go another way with the pointer where it is now.
  auto [px, py] = pointer();
  for (const auto& [r, in] : drawn->probes)
    if (r.contains(px, py) != in) return {gfx::Rows::all()};
  gfx::Bands rows;
  // In device rows, with one more on each side for the smoothing of edges.
  auto add = [&](band b) {
    if (b.bottom > b.top) rows.push_back({int(std::floor(b.top * k)) - 1, int(std::ceil(b.bottom * k)) + 1});
  };
  if (drawn->output != out) {
    if (!drawn->outputRows) return {gfx::Rows::all()};
    add(*drawn->outputRows);
  }
  if (drawn->stepLine != stat) {
    if (!drawn->statusRows) return {gfx::Rows::all()};
    add(*drawn->statusRows);
  }
  if (drawn->moving && drawn->frame != frame) add(*drawn->moving);
  lookedAt = std::chrono::steady_clock::now();
  if (drawn->until && *lookedAt >= *drawn->until) add(drawn->untilRows);
  return rows;
}

bool App::captureDue() const { return !shots.empty() && frame % 8 == 7 && shotFrame != frame; }

void App::redrawEachUpdate(double y, double h) { drawn->moving = joined(drawn->moving, {y, y + h}); }

void App::redrawAt(std::chrono::steady_clock::time_point t, double y, double h) {
  drawn->until = drawn->until ? std::min(*drawn->until, t) : t;
  drawn->untilRows = joined(drawn->untilRows, {y, y + h});
}

void App::showOutputIn(double y, double h) { drawn->outputRows = joined(drawn->outputRows, {y, y + h}); }

void App::showStatusIn(double y, double h) { drawn->statusRows = joined(drawn->statusRows, {y, y + h}); }

void App::drawHeader(gfx::Image& dst) {
  rect(dst, 0, 0, layout::width, layout::headerHeight, rgb(0x0b0e14));
  rect(dst, 0, layout::headerHeight - 4, layout::width, 4, accent);
  text(dst, m.Title, layout::left, 20, 28, bold, ink);
  text(dst, "Recompiled for your computer, from your own copy of the game", layout::left, 58, 15, regular, dim);
  text(dst, version, layout::right - width(version, 13, mono), 26, 13, mono, dim);
}

void App::Draw(gfx::Image& dst) {
  nextHits.clear();
  hover = false;
  drawn = drawnFrom{.acted = acted, .k = k, .frame = frame};
  frameTime = lookedAt.value_or(std::chrono::steady_clock::now());
  cairo_t* cr = dst.cr();
  cairo_set_source_rgba(cr, bg.r / 255.0, bg.g / 255.0, bg.b / 255.0, 1);
  cairo_paint(cr);
  drawHeader(dst);
  {
    std::scoped_lock lock(mu);
    drawn->changes = changes;
    drawn->output = output;
    drawn->stepLine = stepLine;
    if (!newTag.empty()) {
      if (offerTag != newTag) {  // measured once per tag, not on every frame
        offerTag = newTag;
        offerLabel = newTag + " is out: download";
        offerWidth = width(offerLabel, 15, regular);
      }
      double w = offerWidth;
      button(dst, layout::right - (w + 32), 50, w + 32, 30, offerLabel, false, true, [url = newURL] { open(url); });
    }
    switch (scr) {
      case startScreen: drawStart(dst); break;
      case workScreen: drawWork(dst); break;
      case doneScreen: drawDone(dst); break;
      case failScreen: drawFail(dst); break;
      case chooseScreen: drawChoose(dst); break;
    }
  }
  if (!msg.empty())
    text(dst, fit(msg, 14, regular, layout::right - layout::left), layout::left, layout::messageY, 14, regular, warn);
  if (captureDue()) {
    shotFrame = frame;
    saveShot(dst);
  }
}
