// files.cpp: reading a whole file through stdio, failures as absence.
#include "base/files.h"

#include "base/open_file.h"

std::optional<std::string> readFile(const std::string& path) {
  FilePtr f = openFile(path, "rb");
  if (!f) return std::nullopt;
  std::string out;
  char buf[65536];
  for (;;) {
    std::size_t n = std::fread(buf, 1, sizeof buf, f.get());
    out.append(buf, n);
    if (n < sizeof buf) break;
  }
  if (std::ferror(f.get())) return std::nullopt;
  return out;
}
