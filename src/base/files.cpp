// files.cpp: reading a whole file through stdio, failures as absence.
#include "base/files.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>

#include "base/open_file.h"
#include "base/paths.h"

std::optional<std::string> readFile(const std::string& path, std::size_t limit) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(pathOf(path), ec)) return std::nullopt;
  FilePtr f = openFile(path, "rb");
  if (!f) return std::nullopt;
  std::string out;
  char buf[65536];
  // One byte past the limit tells a file that is too long (or grew meanwhile).
  for (std::size_t left = limit == std::numeric_limits<std::size_t>::max() ? limit : limit + 1; left > 0;) {
    std::size_t n = std::fread(buf, 1, std::min(sizeof buf, left), f.get());
    out.append(buf, n);
    left -= n;
    if (n == 0) break;
  }
  if (std::ferror(f.get()) || out.size() > limit) return std::nullopt;
  return out;
}
