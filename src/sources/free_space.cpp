// free_space.cpp: the free-space test of downloads and unpacking.
#include "sources/free_space.h"

#include "base/paths.h"

namespace fs = std::filesystem;

namespace {

// Tenths of a gigabyte of 2^30 bytes, as Windows counts them; rounded up or down.
std::string gigabytes(std::uint64_t bytes, bool up) {
  constexpr std::uint64_t gib = std::uint64_t(1) << 30;
  std::uint64_t whole = bytes / gib, rest = (bytes % gib) * 10, tenths = rest / gib;
  if (up && rest % gib != 0 && ++tenths == 10) tenths = 0, ++whole;
  return std::to_string(whole) + "." + std::to_string(tenths);
}

}  // namespace

std::optional<SourceError> needSpace(const fs::path& where, std::uint64_t bytes, std::string_view what) {
  std::error_code ec;
  fs::path at = where;
  while (!fs::exists(at, ec) && at.has_relative_path()) at = at.parent_path();
  fs::space_info free = fs::space(at, ec);
  if (ec || bytes <= free.available) return std::nullopt;
  return SourceError{{"Not enough free space in " + pathText(where) + ": " + std::string(what) + " needs " +
                      gigabytes(bytes, true) + " GB, " + gigabytes(free.available, false) + " GB are free."},
                     SourceError::space};
}
