// palette.h: the drawing kit's colours and text kinds; its drawing operations are in gfx/kit.h.
#pragma once
#include <cstdint>
#include "gfx/gfx.h"

constexpr gfx::Color rgb(std::uint32_t v) {
  return {std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v), 255};
}
// `c` with `d` added to each channel, within 0 to 255; opaque.
constexpr gfx::Color lighten(gfx::Color c, int d) {
  auto f = [d](int v) { return std::uint8_t(v + d < 0 ? 0 : v + d > 255 ? 255 : v + d); };
  return {f(c.r), f(c.g), f(c.b), 255};
}

inline constexpr gfx::Color bg = rgb(0x10131a);
inline constexpr gfx::Color panel = rgb(0x1a1f2b);
inline constexpr gfx::Color edge = rgb(0x2a3142);
inline constexpr gfx::Color ink = rgb(0xe8eaf0);
inline constexpr gfx::Color dim = rgb(0x9aa3b5);
inline constexpr gfx::Color good = rgb(0x4cc38a);
inline constexpr gfx::Color warn = rgb(0xe5b450);
inline constexpr gfx::Color bad = rgb(0xff6b6b);
inline constexpr gfx::Color white = rgb(0xffffff);
inline constexpr gfx::Color outputBox = rgb(0x0a0c11);

// Text kinds.
inline constexpr int regular = 0, bold = 1, mono = 2;
