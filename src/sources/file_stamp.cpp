// file_stamp.cpp: stamps as text, for the records that keep them.
#include "sources/file_stamp.h"

#include <charconv>

namespace {

template <class T>
bool number(const char*& p, const char* end, T& out) {
  if (p < end && *p == ' ') ++p;
  auto [next, ec] = std::from_chars(p, end, out);
  if (ec != std::errc() || next == p) return false;
  p = next;
  return true;
}

}  // namespace

std::string stampText(const FileStamp& s) {
  return std::to_string(s.device) + " " + std::to_string(s.file) + " " + std::to_string(s.size) + " " +
         std::to_string(s.modified) + " " + std::to_string(s.changed) + " " + std::to_string(s.mode);
}

std::optional<FileStamp> stampFromText(std::string_view text) {
  const char *p = text.data(), *end = p + text.size();
  FileStamp s;
  if (!number(p, end, s.device) || !number(p, end, s.file) || !number(p, end, s.size) ||
      !number(p, end, s.modified) || !number(p, end, s.changed) || !number(p, end, s.mode) || p != end)
    return std::nullopt;
  return s;
}
