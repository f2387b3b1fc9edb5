// screens_build.h: what the work and fail screens make of the build's fields before drawing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// The progress bar's share of its track: the finished steps (step - 1 of steps), at least 2 %
// and without an upper bound, so that a step past the count runs past the track.
double barFraction(std::int64_t step, std::int64_t steps);

// What the fail screen shows of the output: the last 12 lines that hold more than white space,
// oldest first, each without its trailing spaces.
std::vector<std::string> tail(const std::deque<std::string>& lines);

// The done screen's line under its Play buttons when `more` launchers have no button there.
std::string moreLaunchersText(std::size_t more);
