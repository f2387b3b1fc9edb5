// focus.cpp: the focus among a frame's controls, moved by keys.
#include "gfx/focus.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Rows first: a control joins the row of the one before it while it starts above that one's end;
// within a row, left to right. The choose screen's Build, a little taller than Back beside it,
// stays in their row.
void readingOrder(std::vector<Focus::Control>& cs) {
  std::stable_sort(cs.begin(), cs.end(), [](const auto& a, const auto& b) { return a.r.minY < b.r.minY; });
  for (std::size_t row = 0; row < cs.size();) {
    std::size_t end = row + 1;
    while (end < cs.size() && cs[end].r.minY < cs[row].r.maxY) ++end;
    std::stable_sort(cs.begin() + long(row), cs.begin() + long(end),
                     [](const auto& a, const auto& b) { return a.r.minX < b.r.minX; });
    row = end;
  }
}

}  // namespace

void Focus::add(const Rect& r, std::function<void()> fn, Kind kind) {
  if (preferring_) nextPreferred_ = r;
  preferring_ = false;
  next_.push_back({r, std::move(fn), kind});
}

void Focus::beginFrame() {
  next_.clear();
  nextPreferred_.reset();
  preferring_ = false;
  changed_.clear();  // this frame paints every ring as it is
}

void Focus::settle() {
  controls_ = next_;
  readingOrder(controls_);
  preferred_ = nextPreferred_;
  if (keyed_ && focused()) return;  // where the keyboard put it, while that control is there
  std::optional<Rect> now;
  if (preferred_) now = preferred_;
  else if (!controls_.empty())
    now = controls_.front().r;
  if (ring_ && now != at_) {
    if (at_) changed_.push_back(*at_);
    if (now) changed_.push_back(*now);
  }
  at_ = now;
}

void Focus::reset() {
  at_.reset();
  keyed_ = ring_ = false;
}

const Focus::Control* Focus::focused() const {
  if (!at_) return nullptr;
  for (const Control& c : controls_)
    if (c.r == *at_) return &c;
  return nullptr;
}

void Focus::showRing() {
  keyed_ = true;
  if (!ring_ && at_) changed_.push_back(*at_);
  ring_ = true;
}

void Focus::moveTo(std::size_t i) {
  showRing();
  if (at_ == controls_[i].r) return;
  if (at_) changed_.push_back(*at_);
  at_ = controls_[i].r;
  changed_.push_back(*at_);
}

void Focus::step(bool back) {
  if (controls_.empty()) return;
  const Control* f = focused();
  const std::size_t n = controls_.size();
  if (!f) return moveTo(back ? n - 1 : 0);
  const std::size_t i = std::size_t(f - controls_.data());
  moveTo(back ? (i + n - 1) % n : (i + 1) % n);
}

// Candidates lie that way by their centres; the one nearest the line of the move wins, then the
// nearest along it.
void Focus::arrow(int dx, int dy) {
  const Control* f = focused();
  std::optional<std::size_t> best;
  long bestAcross = 0, bestAlong = 0;
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    const Control& c = controls_[i];
    if (c.kind != tile) continue;
    if (!f || f->kind != tile) {
      if (!best) best = i;
      continue;
    }
    const long x = (c.r.minX + c.r.maxX - f->r.minX - f->r.maxX) / 2,
               y = (c.r.minY + c.r.maxY - f->r.minY - f->r.maxY) / 2;
    const long along = dx != 0 ? x * dx : y * dy, across = std::labs(dx != 0 ? y : x);
    if (along <= 0) continue;
    if (!best || across < bestAcross || (across == bestAcross && along < bestAlong)) {
      best = i;
      bestAcross = across;
      bestAlong = along;
    }
  }
  if (best) moveTo(*best);
  else if (f && f->kind == tile)
    showRing();
}

void Focus::toPreferred() {
  for (std::size_t i = 0; i < controls_.size(); ++i)
    if (preferred_ && controls_[i].r == *preferred_) return moveTo(i);
  showRing();
}

bool Focus::press() {
  const Control* f = focused();
  if (!f) return false;
  showRing();
  const std::function<void()> fn = f->fn;  // the press may redraw the controls
  fn();
  return true;
}

void Focus::pointerAt(double x, double y) {
  const std::pair<double, double> now{x, y};
  if (pointer_ && *pointer_ != now && ring_) {
    ring_ = false;
    if (at_) changed_.push_back(*at_);
  }
  pointer_ = now;
}

std::vector<Rect> Focus::takeChanged() {
  std::vector<Rect> out;
  out.swap(changed_);
  return out;
}
