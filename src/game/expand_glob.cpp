// expand_glob.cpp: walks the pattern one path element at a time, listing only where it must.
#include "game/expand_glob.h"

#include <algorithm>
#include <system_error>

#include "game/glob.h"
#include "base/os.h"
#include "base/paths.h"
#include "base/split.h"

namespace {

bool hasMeta(std::string_view s) { return s.find_first_of("*?[") != std::string::npos; }

// Handles element i below dir and recurses for the rest; a path is added only when all elements
// are used up.
void walk(const std::filesystem::path& dir, const std::vector<std::string_view>& parts, size_t i,
          std::vector<std::string>& out) {
  std::error_code ec;
  if (i == parts.size()) {
    out.push_back(pathText(dir));
    return;
  }
  std::string_view part = parts[i];
  if (!hasMeta(part)) {
    std::filesystem::path next = dir / pathOf(part);
    // Looks at the entry itself and not a link's target, so a dangling link still matches.
    if (std::filesystem::symlink_status(next, ec).type() != std::filesystem::file_type::not_found && !ec)
      walk(next, parts, i + 1, out);
    return;
  }
  // Compiled once for the whole listing. Case counts here, since foldCase keeps its default of
  // false, and a malformed element matches no name.
  Glob g(part);
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (g.match(pathText(it->path().filename()))) walk(it->path(), parts, i + 1, out);
}

}  // namespace

std::vector<std::string> expandGlob(const std::filesystem::path& base, const std::string& pattern) {
  std::string unified = pattern;
  // Must come before the split: a backslash left inside an element would make Glob reject it.
  if (windows) std::replace(unified.begin(), unified.end(), '\\', '/');
  // Views into unified, which therefore has to outlive the walk.
  std::vector<std::string_view> parts;
  for (std::string_view p : split(unified, '/'))
    if (!p.empty()) parts.push_back(p);  // repeated separators are one
  std::vector<std::string> out;
  // A pattern without elements, such as "/", would otherwise return the base folder itself.
  if (!parts.empty()) walk(base, parts, 0, out);
  return out;
}
