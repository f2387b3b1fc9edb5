// fetch_text.cpp: bytes, rates and times as the step line writes them.
#include "run/fetch_text.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::string_view dot = " \u00b7 ";

// Megabytes of a million bytes, one decimal: "12.4".
std::string megabytes(double bytes) {
  // Rounding to whole tenths before the split lets a carry reach the megabytes: 1,960,000 bytes
  // give 20 tenths, "2.0".
  auto tenths = std::uint64_t(std::llround(bytes / 1e5));
  return grouped(tenths / 10) + "." + std::to_string(tenths % 10);
}

// "about 12 s left", "about 3 min left", "about 1 h 5 min left".
std::string timeLeft(double seconds) {
  // Rounded up and at least 1, so the line never says 0 s; 59.2 becomes 60 and reads as 1 min.
  auto s = std::uint64_t(std::ceil(std::max(seconds, 1.0)));
  if (s < 60) return "about " + std::to_string(s) + " s left";
  // To the nearest minute, before the hour test: 3,570 s gives 60, hence "1 h 0 min".
  std::uint64_t min = (s + 30) / 60;
  if (min < 60) return "about " + std::to_string(min) + " min left";
  return "about " + std::to_string(min / 60) + " h " + std::to_string(min % 60) + " min left";
}

}  // namespace

std::string grouped(std::uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where a multiple of three digits remains; `i > 0` keeps 552 from becoming
    // ",552".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string fetchText(std::string_view label, const Progress& p) {
  if (p.unpacking) {
    std::string text = "Unpacking: " + grouped(p.done);
    if (p.total > 0) text += " of " + grouped(p.total);
    return text + " files";
  }
  std::string text = std::string(label) + ": " + megabytes(double(p.done));
  if (p.total > 0) text += " of " + megabytes(double(p.total));
  text += " MB";
  if (p.rate > 0) {
    text += std::string(dot) + megabytes(p.rate) + " MB/s";
    // The test also keeps the unsigned subtraction from wrapping when `done` has passed `total`.
    if (p.total > p.done) text += std::string(dot) + timeLeft(double(p.total - p.done) / p.rate);
  }
  return text;
}

double downloadedShare(const Progress& p) {
  if (p.unpacking || p.total == 0) return -1;
  // Capped, since `done` may exceed the announced length.
  return std::min(1.0, double(p.done) / double(p.total));
}
