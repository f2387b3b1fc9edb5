// details_scroll.cpp: the details box's scroll position.
#include "app/details_scroll.h"

#include <algorithm>

namespace {

// The first line when the last one sits at the box's foot: 100 kept in 20 rows give 80. With 5
// kept, min makes it 0 instead of wrapping below zero.
std::size_t lastFirst(std::size_t kept, std::size_t rows) { return kept - std::min(kept, rows); }

}  // namespace

std::size_t DetailsScroll::first(std::size_t kept, std::uint64_t dropped, std::size_t rows) const {
  const std::size_t bottom = lastFirst(kept, rows);
  if (!top_) return bottom;
  if (*top_ < dropped) return 0;  // its lines are gone: the oldest kept stand in for them
  return std::size_t(std::min<std::uint64_t>(*top_ - dropped, bottom));
}

bool DetailsScroll::turn(int steps, std::size_t kept, std::uint64_t dropped, std::size_t rows) {
  const std::int64_t was = std::int64_t(first(kept, dropped, rows));
  const std::int64_t bottom = std::int64_t(lastFirst(kept, rows));
  // Signed, since a turn may pass either end: from 80, two notches back give 74.
  const std::int64_t now = std::clamp<std::int64_t>(was - std::int64_t(steps) * linesPerStep, 0, bottom);
  // Back at the bottom the held line is forgotten, so new output is followed again.
  if (now == bottom) top_.reset();
  else
    top_ = dropped + std::uint64_t(now);
  return now != was;
}
