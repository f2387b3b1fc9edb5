// entry_path.h: where an archive entry lands under the folder being filled, by the path rules of
// Windows or of other systems (a parameter, so that both can be checked anywhere).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Cleans `p` lexically: repeated separators collapse, "." elements go, ".." removes the element
// before it, a trailing separator goes. On Windows "\" and "/" both separate, the result uses
// "\", and a drive ("C:") or share ("\\host\share") at the start is kept.
std::string cleanPath(std::string_view p, bool windowsRules);

struct Landing {
  enum Kind { skipped, outside, inside } kind;
  std::string path;  // inside: the cleaned path the entry is written to
};

// The entry `name` without its top folder, joined to `dest` (cleaned) and cleaned. Skipped when
// nothing follows the first "/"; outside unless the result begins with `dest` and a separator,
// and by Windows rules also when it holds a ":" or an element ending in "." or " " (which Windows
// would drop, reading ".. " as "..").
Landing landing(std::string_view dest, std::string_view name, bool windowsRules);

// A hash of a path as the system tells paths apart: byte for byte, or on Windows without regard
// to letter case (upper-cased as NTFS compares names). Two paths of one file always hash alike;
// two files rarely do. Pieces added one after the other hash as their concatenation, as long as
// no character is split between them.
class PathHash {
 public:
  explicit PathHash(bool windowsRules) : win(windowsRules) {}
  PathHash& add(std::string_view piece);
  std::uint64_t value() const { return h; }

 private:
  bool win;
  std::uint64_t h = 14695981039346656037ull;  // FNV-1a
};
