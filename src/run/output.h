// output.h: the build's running time as the build log and the work screen write it, the test
// for progress lines, and the search for a setup's own reason.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// "45s", "1m0s", "2h0m9s": whole hours and minutes where present, seconds always.
std::string elapsedText(std::chrono::seconds d);

// Whether the trimmed line `t` is a progress line by the pattern "^\[(\d+)/(\d+)\]\s*(.+)$" (RE2
// syntax), for lines that hold no line end and only valid UTF-8, as screen lines do; if so, its
// step, step count (the largest when too large) and text. Checked against RE2 in the tests; by
// hand here because a build prints a progress line for almost every line.
bool stepLine(std::string_view t, std::int64_t& step, std::int64_t& steps, std::string_view& text);

// Follows one build's screen lines as out makes them, for the last line that holds "Setup
// stopped:" and what follows the mark's first occurrence in it. It sees every line whole, though
// a screen line keeps only its first 16 KiB; what follows the mark is kept to 16 KiB. The line
// is kept however many lines follow it, long after the screen has dropped it.
class StopSearch {
 public:
  void add(std::string_view text);  // more of the current line
  void clearLine();                 // a carriage return: the current line starts afresh
  void endLine();                   // a line end: the next line becomes the current one
  // What follows the mark in the last line holding it, the current one included; nothing when
  // no line held it.
  std::optional<std::string> last() const;

 private:
  bool marked_ = false;               // whether the current line holds the mark
  std::string text_;                  // unmarked: the line's last bytes, which may begin a mark; marked: what
                                      // follows it
  std::optional<std::string> found_;  // what follows the mark in the last completed line holding it
};
