// search.h: the largest count that passes a test which holds up to some count and fails above it.
#pragma once
#include <cstddef>

// The largest n in [least, most] for which fits(n) holds, where fits holds for every n up to
// some bound and for none beyond it; `least` counts as fitting without being asked. Starting
// from `guess`, it asks about two counts when the guess is right and about 2 log2 of the
// distance when it is not.
template <class Fits>
std::size_t largestFitting(std::size_t guess, std::size_t least, std::size_t most, Fits fits) {
  if (guess < least) guess = least;
  if (guess > most) guess = most;
  // lo fits and hi does not (or is past most); gallop away from the guess until that holds, then
  // halve the gap.
  std::size_t lo, hi;
  if (guess > least && !fits(guess)) {
    hi = guess;
    for (std::size_t d = 1;; d *= 2) {
      if (guess < least + d + 1) {
        lo = least;
        break;
      }
      lo = guess - d;
      if (fits(lo)) break;
      hi = lo;
    }
  } else {
    lo = guess;
    for (std::size_t d = 1;; d *= 2) {
      if (guess + d > most) {
        hi = most + 1;
        break;
      }
      hi = guess + d;
      if (!fits(hi)) break;
      lo = hi;
    }
  }
  while (hi - lo > 1) {
    std::size_t mid = lo + (hi - lo) / 2;
    (fits(mid) ? lo : hi) = mid;
  }
  return lo;
}
