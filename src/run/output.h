// output.h: the build's running time as the build log and the work screen write it, and the
// test for progress lines.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

// "45s", "1m0s", "2h0m9s": whole hours and minutes where present, seconds always.
std::string elapsedText(std::chrono::seconds d);

// Whether the trimmed line `t` is a progress line by the pattern "^\[(\d+)/(\d+)\]\s*(.+)$" (RE2
// syntax), for lines that hold no line end and only valid UTF-8, as screen lines do; if so, its
// step, step count (the largest when too large) and text. Checked against RE2 in the tests; by
// hand here because a build prints a progress line for almost every line.
bool stepLine(std::string_view t, std::int64_t& step, std::int64_t& steps, std::string_view& text);
