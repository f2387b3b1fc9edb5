// details_scroll.h: which of the kept output lines the work screen's details box shows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

// At the bottom the box follows new output; scrolled back it holds its lines while more come
// and while the oldest are dropped, until those it shows are gone themselves.
class DetailsScroll {
 public:
  static constexpr int linesPerStep = 3;

  // The wheel turned `steps` notches, back through the output for positive ones, over `kept`
  // lines of which `dropped` went before them, in a box of `rows` lines. Whether the view moved.
  bool turn(int steps, std::size_t kept, std::uint64_t dropped, std::size_t rows);
  // The index in the kept lines of the first line shown.
  std::size_t first(std::size_t kept, std::uint64_t dropped, std::size_t rows) const;
  bool atBottom() const { return !top_; }
  void toBottom() { top_.reset(); }

 private:
  std::optional<std::uint64_t> top_;  // the first line shown, counted over every line ever kept
};
