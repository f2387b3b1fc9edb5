// frame.cpp: Layout, Update, Stale and Draw of the frame loop, the one change of the screen, and
// the presses handed to the build and to the effects. Those sit beside App's vtable: the type
// check of a sanitized build names App's type information in each of them.
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "ui/keys.h"
#include "ui/layout.h"
#include "ui/screens.h"
#include "ui/shots.h"
#include "ui/taskbar.h"

std::pair<int, int> App::Layout(int ow, int oh) {
  kit.k = gfx::DeviceScaleFactor();
  return {int(ow * kit.k), int(oh * kit.k)};
}

std::optional<gfx::Termination> App::Update() {
  ++frame;
  lookedAt.reset();
  if (gfx::IsWindowBeingClosed() || quitting) {
    const bool asks = !gfx::IsEndRequested() && !quitting && askBeforeClosing();
    if (!asks) {
      if (builder) builder->stop();
      return gfx::Termination{};
    }
    gfx::KeepWindowOpen();
  }

  std::vector<std::function<void()>> queued;
  queued.swap(shared.lock()->later);
  for (auto& action : queued) action();
  acted += queued.size();
  lookAtGame();
  takeDropped();
  showProgress(*this);

  if (!shots.dir.empty()) stageShot(*this);

  kit.settleHits();
  const auto [cx, cy] = gfx::CursorPosition();
  kit.focus.pointerAt(cx, cy);
  answerKeys(*this);
  turnWheel();
  if (copiedUntil && std::chrono::steady_clock::now() >= *copiedUntil) {
    copiedUntil.reset();
    ++acted;
  }
  const int px = int(int(cx) / kit.k), py = int(int(cy) / kit.k);
  const int held = gfx::MouseButtonPressDuration();
  if (held == 1) kit.pressDown(px, py, std::chrono::steady_clock::now());
  else if (held == 0 && kit.release(px, py))
    ++acted;
  gfx::SetCursorShape(kit.hover ? gfx::Cursor::hand : gfx::Cursor::arrow);
  return std::nullopt;
}

void App::show(screen s) {
  screen was;
  {
    auto sh = shared.lock();
    was = sh->scr;
    sh->scr = s;
    ++sh->changes;
  }
  // A message belongs to the screen that made it.
  if (was != s) msg.clear();
  kit.forgetHits();
  kit.focus.reset();
  copiedUntil.reset();
  stopAsked.reset();
  closeAsked = false;
  screenChanged(*this, was, s);
  if (s == workScreen || s == doneScreen) return;
  std::vector<std::function<void()>> held;
  held.swap(heldFolders);
  for (auto& apply : held) apply();
}

void App::build() {
  if (builder) builder->start();
}

void App::cancel() {
  if (builder) builder->cancel();
}

void App::askStop() {
  stopAsked = std::chrono::steady_clock::now() + stopQuestionFor;
  closeAsked = false;
}

void App::keepBuilding() {
  stopAsked.reset();
  closeAsked = false;
}

bool App::askBeforeClosing() {
  const auto now = std::chrono::steady_clock::now();
  if (shared.lock()->scr != workScreen || (closeAsked && stopAsked && now < *stopAsked)) return false;
  stopAsked = now + stopQuestionFor;
  closeAsked = true;
  ++acted;
  return true;
}

void App::toggleDetails() { details = !details; }

void App::turnWheel() {
  const int steps = gfx::WheelTurned();
  if (steps == 0 || !details) return;
  auto sh = shared.lock();
  if (sh->scr == workScreen && scroll.turn(steps, sh->lines.size(), sh->dropped, detailsRows)) ++scrolled;
}

void App::play(const std::string& launcher) {
  const auto now = std::chrono::steady_clock::now();
  if (starting && starting->first == launcher && now < starting->second) return;
  starting = {launcher, now + startingFor};
  if (effects.play) effects.play(launcher);
}

void App::desktop() {
  if (effects.desktop) effects.desktop();
}

void App::open(const std::string& target) {
  if (effects.open) effects.open(target);
}

// A frame shows the shared fields (counted by `changes`, `output` and `stepLine`), the frame loop's own
// fields (which only actions change), the scale, what it asked of the pointer, and what it said
// changes by itself: the rows drawn from `frame`, and the rows that change at a time.
gfx::Bands App::Stale() {
  std::uint64_t now, out, stat;
  {
    auto sh = shared.lock();
    now = sh->changes;
    out = sh->output;
    stat = sh->stepLine;
  }
  if (!drawn || drawn->changes != now || drawn->acted != acted || drawn->k != kit.k || captureDue())
    return {gfx::Rows::all()};
  // The frame would go another way with the pointer where it is now.
  auto [px, py] = kit.pointer();
  for (const auto& [r, in] : kit.probes)
    if (r.contains(px, py) != in) return {gfx::Rows::all()};
  gfx::Bands rows;
  // In device rows, with one more on each side for the smoothing of edges.
  auto add = [&](Band b) {
    if (b.bottom > b.top) rows.push_back({int(std::floor(b.top * kit.k)) - 1, int(std::ceil(b.bottom * kit.k)) + 1});
  };
  const RedrawNotes& notes = drawn->notes;
  if (drawn->output != out || drawn->scrolled != scrolled) {
    if (!notes.outputRows) return {gfx::Rows::all()};
    add(*notes.outputRows);
  }
  if (drawn->stepLine != stat) {
    if (!notes.statusRows) return {gfx::Rows::all()};
    add(*notes.statusRows);
  }
  if (notes.moving && drawn->frame != frame) add(*notes.moving);
  for (const Rect& r : kit.focus.takeChanged())
    add({double(r.minY - Kit::ringMargin), double(r.maxY + Kit::ringMargin)});
  lookedAt = std::chrono::steady_clock::now();
  if (notes.until && *lookedAt >= *notes.until) add(notes.untilRows);
  return rows;
}

bool App::captureDue() const { return !shots.dir.empty() && frame % 8 == 7 && shots.frame != frame; }

void App::Draw(gfx::Image& dst) {
  kit.pointerless = !shots.dir.empty();
  drawn = DrawnFrom{.acted = acted, .scrolled = scrolled, .k = kit.k, .frame = frame};
  frameTime = lookedAt.value_or(std::chrono::steady_clock::now());
  kit.beginFrame(frameTime);
  cairo_t* cr = dst.cr();
  cairo_set_source_rgba(cr, bg.r / 255.0, bg.g / 255.0, bg.b / 255.0, 1);
  cairo_paint(cr);
  drawHeader(kit, dst, m.Title);
  const std::string dir = repoDir();
  screen shownNow;
  {
    auto sh = shared.lock();
    shownNow = sh->scr;
    drawn->changes = sh->changes;
    drawn->output = sh->output;
    drawn->stepLine = sh->stepLine;
    drawOffer(kit, dst, *sh, *this, offer);
    const View v{m,       st,     *sh,        found,     dir,      logPath, logLost,   launchers,
                 details, scroll, dialogOpen, stopAsked, starting, frame,   frameTime, drawn->notes};
    switch (sh->scr) {
      case startScreen: drawStart(kit, dst, v, *this); break;
      case workScreen: drawWork(kit, dst, v, *this); break;
      case doneScreen: drawDone(kit, dst, v, *this); break;
      case failScreen: drawFail(kit, dst, v, *this); break;
      case chooseScreen: drawChoose(kit, dst, v, *this); break;
    }
  }
  // The choose screen's bottom row has buttons at both ends: its message sits between them.
  const gfx::Color tone = msg == succeeded ? good : warn;
  if (!msg.empty() && shownNow == chooseScreen)
    kit.text(dst, kit.fit(msg, 14, regular, 284), 374, 529, 14, regular, tone);
  else if (!msg.empty())
    kit.text(dst, kit.fit(msg, 14, regular, layout::right - layout::left), layout::left, layout::messageY, 14,
             regular, tone);
  if (copiedUntil) {
    const double w = kit.width("Copied", 14, bold);
    kit.text(dst, "Copied", layout::right - w, 126, 14, bold, good);
  }
  if (captureDue()) {
    shots.frame = frame;
    saveShot(*this, dst);
  }
}
