// expand_glob.cpp: walks the pattern one path element at a time, listing only where it must.
#include "expand_glob.h"

#include <system_error>

#include "manifest.h"

namespace {

bool hasMeta(const std::string& s) { return s.find_first_of("*?[") != std::string::npos; }

std::vector<std::string> elements(const std::string& pattern) {
  std::vector<std::string> out;
  size_t from = 0;
  // Empty elements are dropped, so "/a//b/" gives "a" and "b".
  while (from <= pattern.size()) {
    size_t to = pattern.find('/', from);
    if (to == std::string::npos) to = pattern.size();
    if (to > from) out.push_back(pattern.substr(from, to - from));
    from = to + 1;
  }
  return out;
}

// Extends dir by element i and recurses, so a path is added only once every element has matched.
// Results come in the order the folders are listed, which is not sorted.
void walk(const std::filesystem::path& dir, const std::vector<std::string>& parts, size_t i,
          std::vector<std::string>& out) {
  std::error_code ec;
  if (i == parts.size()) {
    out.push_back(dir.string());
    return;
  }
  const std::string& part = parts[i];
  // A plain element is looked up directly, so its parent folder need not be listable.
  if (!hasMeta(part)) {
    std::filesystem::path next = dir / part;
    // Asks about the entry itself and not a link's target, so a dangling link still counts as
    // present.
    if (std::filesystem::symlink_status(next, ec).type() != std::filesystem::file_type::not_found && !ec)
      walk(next, parts, i + 1, out);
    return;
  }
  // A folder that can't be opened, or a file where a folder is needed, sets ec and adds nothing.
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (globMatch(part, name)) walk(it->path(), parts, i + 1, out);
  }
}

}  // namespace

std::vector<std::string> expandGlob(const std::filesystem::path& base, const std::string& pattern) {
  std::vector<std::string> parts = elements(pattern);
  std::vector<std::string> out;
  // Without this check an empty pattern would return the base folder itself.
  if (!parts.empty()) walk(base, parts, 0, out);
  return out;
}
