// contrast.cpp: relative luminance and contrast ratios over sRGB.
#include "gfx/contrast.h"

#include <algorithm>
#include <cmath>

namespace gfx {

double luminance(Color c) {
  auto linear = [](std::uint8_t v) {
    const double s = v / 255.0;
    // Channel values up to 10 (10/255 = 0.0392) take the straight segment, 11 and above the curve.
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double contrast(Color a, Color b) {
  const double la = luminance(a), lb = luminance(b);
  // The 0.05 keeps the divisor above zero for black.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Color textOn(Color face) {
  constexpr Color black{0, 0, 0, 255}, white{255, 255, 255, 255};
  // Pure red, luminance 0.2126, gets black: 5.25 against 4.0 for white.
  return contrast(face, black) > contrast(face, white) ? black : white;
}

}  // namespace gfx
