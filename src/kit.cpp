// kit.cpp: the drawing kit.
#include "kit.h"

#include <algorithm>

#include "app.h"

// Draws nothing and reads no font: widths come from byte counts, text comes back whole, and images
// stay untouched.
struct FontSource {};
struct Face {};

// Clamped as int before narrowing: 250 + 10 gives 255, where a bare cast would wrap to 4.
gfx::Color lighten(gfx::Color c, int d) {
  auto f = [d](int v) { return std::uint8_t(std::clamp(v + d, 0, 255)); };
  return {f(c.r), f(c.g), f(c.b), 255};
}
Result<std::shared_ptr<FontSource>> loadFontSource(std::string_view) { return std::make_shared<FontSource>(); }
std::shared_ptr<Face> App::face(double, int) { return {}; }
void App::text(gfx::Image&, std::string_view, double, double, double, int, gfx::Color) {}
// Half of `size` per byte, so "abcd" at 10 is 20 and a two-byte UTF-8 character counts twice.
double App::width(std::string_view s, double size, int) { return s.size() * size * 0.5; }
// One line even when `s` is empty or wider than the limit.
std::vector<std::string> App::wrap(std::string_view s, double, int, double) { return {std::string(s)}; }
std::string App::fit(std::string_view s, double, int, double) { return std::string(s); }
void App::rect(gfx::Image&, double, double, double, double, gfx::Color) {}
void App::round(gfx::Image&, double, double, double, double, double, gfx::Color) {}
void App::dot(gfx::Image&, double, double, gfx::Color) {}
// The callback is dropped, neither run nor registered.
void App::button(gfx::Image&, double, double, double, double, std::string_view, bool, bool, std::function<void()>) {}
void App::card(gfx::Image&, double, double, std::string_view) {}
