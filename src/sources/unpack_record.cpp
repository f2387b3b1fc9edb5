// unpack_record.cpp: the record as text: a line naming the archive, a line with the folder, then
// a line of numbers for each file.
#include "sources/unpack_record.h"

#include <charconv>
#include <cstdio>

#include "base/paths.h"

namespace {

constexpr std::string_view magic = "recomp-installer unpacked 1 ";

// One header line, without its end; nothing at the end of the file or past `limit` bytes.
std::optional<std::string> headerLine(std::FILE* f, size_t limit) {
  std::string line;
  for (int c; (c = std::getc(f)) != EOF;) {
    if (c == '\n') return line;
    if (line.size() == limit) return std::nullopt;
    line += char(c);
  }
  return std::nullopt;
}

}  // namespace

RecordedStamps::RecordedStamps(const Folder& staging, const UnpackRecord& r, std::string_view dest) {
  const std::filesystem::path file = staging.path() / pathOf(r.name);
  auto own = stampOf(file);
  if (!own) return;
  in = openFile(pathText(file), "rb");
  if (!in) return;
  auto first = headerLine(in.get(), magic.size() + 64), folder = headerLine(in.get(), 1 << 17);
  if (!first || *first != std::string(magic) + r.sha256 || !folder || *folder != dest) {
    in.reset();
    return;
  }
  written = own->modified;
  have = readNext();
}

bool RecordedStamps::readNext() {
  char line[256];
  while (std::fgets(line, sizeof line, in.get()) != nullptr) {
    std::string_view text = line;
    if (!text.ends_with('\n')) continue;
    text.remove_suffix(1);
    const size_t space = text.find(' ');
    if (space == std::string_view::npos) continue;
    std::uint64_t i = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + space, i);
    auto s = stampFromText(text.substr(space + 1));
    if (ec == std::errc() && end == text.data() + space && s && i >= index) {
      index = i;
      stamp = *s;
      return true;
    }
  }
  in.reset();
  return false;
}

std::optional<FileStamp> RecordedStamps::at(std::uint64_t i) {
  while (have && index < i) have = readNext();
  if (!have || index != i || !stampedBefore(stamp, written)) return std::nullopt;
  return stamp;
}

StampRecorder::StampRecorder(const Folder& staging, const UnpackRecord& r, std::string_view dest)
    : folder(staging.path()), temp(tempLeaf()), name(r.name) {
  if (dest.find_first_of("\r\n") != std::string_view::npos) return;
  // A name no file has: the old record stays whole until this one is.
  auto made = OutFile::create(staging, temp, 0644, nullptr);
  if (!made) return;
  out.emplace(std::move(*made));
  pending = std::string(magic) + r.sha256 + "\n" + std::string(dest) + "\n";
}

StampRecorder::~StampRecorder() {
  if (temp.empty()) return;
  out.reset();
  std::error_code ec;
  std::filesystem::remove(folder / pathOf(temp), ec);
}

void StampRecorder::add(std::uint64_t index, const FileStamp& s) {
  if (!out) return;
  pending += std::to_string(index) + " " + stampText(s) + "\n";
  if (pending.size() >= 64 * 1024) flush();
}

void StampRecorder::flush() {
  if (out && out->write(pending.data(), pending.size())) out.reset();
  pending.clear();
}

void StampRecorder::commit() {
  flush();
  if (!out || out->finish(0644)) return;
  out.reset();
  std::error_code ec;
  const std::filesystem::path to = folder / pathOf(name);
  // Where a rename cannot take a name that is taken, the old record goes first: between the two
  // there is no record, and the next unpacking writes every file.
  std::filesystem::remove(to, ec);
  std::filesystem::rename(folder / pathOf(temp), to, ec);
  if (!ec) temp.clear();
}
