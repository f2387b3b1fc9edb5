// file_stamp.cpp: stamps as text, for the records that keep them.
#include "sources/file_stamp.h"

#include <charconv>

namespace {

// Takes one number off the front of `text`, after exactly one space unless it is the `first`.
// std::from_chars skips no blanks and reports overflow, so a doubled space or a number too big for
// the field fails. After a failure `text` may already be shortened.
template <class T>
bool number(std::string_view& text, T& out, bool first) {
  if (!first) {
    if (!text.starts_with(' ')) return false;
    text.remove_prefix(1);
  }
  auto [next, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  if (ec != std::errc() || next == text.data()) return false;
  text.remove_prefix(size_t(next - text.data()));
  return true;
}

}  // namespace

// The order of the fields here must stay that of takeStamp, since nothing in the text names them.
std::string stampText(const FileStamp& s) {
  return std::to_string(s.device) + " " + std::to_string(s.file) + " " + std::to_string(s.size) + " " +
         std::to_string(s.modified) + " " + std::to_string(s.changed) + " " + std::to_string(s.mode);
}

std::optional<FileStamp> takeStamp(std::string_view& text) {
  FileStamp s;
  if (!number(text, s.device, true) || !number(text, s.file, false) || !number(text, s.size, false) ||
      !number(text, s.modified, false) || !number(text, s.changed, false) || !number(text, s.mode, false))
    return std::nullopt;
  return s;
}

std::optional<FileStamp> stampFromText(std::string_view text) {
  auto s = takeStamp(text);
  // Anything left over, even a newline, makes the text no stamp.
  return s && text.empty() ? s : std::nullopt;
}
