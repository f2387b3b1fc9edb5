// unpack_record.cpp: the record as text. After two lines naming the archive and the folder, a
// line for each thing, paths below the folder last on theirs:
//   f <entry> <stamp> <path>       a file
//   d <device> <file> <path>       a folder on the way
//   l <length> <path><target>      a link followed, its path `length` bytes long
//   end <files>                    the archive's files, once the record is whole
#include "sources/unpack_record.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <thread>
#include <vector>

#include "base/os.h"
#include "base/paths.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view magic = "recomp-installer unpacked 2 ";
constexpr char sep = windows ? '\\' : '/';

// The unsigned number at the start of `text` and the space after it, taken off `text`.
bool takeNumber(std::string_view& text, std::uint64_t& out) {
  auto [next, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  if (ec != std::errc() || next == text.data() || next == text.data() + text.size() || *next != ' ') return false;
  text.remove_prefix(size_t(next - text.data()) + 1);
  return true;
}

// What a file's line says after its "f ": nothing for a line that says something else.
struct FileLine {
  std::uint64_t index;
  FileStamp stamp;
  std::string_view path;
};

std::optional<FileLine> fileLine(std::string_view text) {
  std::uint64_t index = 0;
  if (!takeNumber(text, index)) return std::nullopt;
  auto s = takeStamp(text);
  if (!s || !text.starts_with(' ')) return std::nullopt;
  return FileLine{index, *s, text.substr(1)};
}

// An earlier record of the same archive and folder, its header read, and its own last change.
struct OpenRecord {
  LineReader lines;
  std::int64_t written;
};

std::optional<OpenRecord> openRecord(const Folder& staging, const UnpackRecord& r, std::string_view dest) {
  const fs::path file = staging.path() / pathOf(r.name);
  auto own = stampOf(file);
  if (!own) return std::nullopt;
  LineReader lines(openFile(pathText(file), "rb"));
  if (!lines) return std::nullopt;
  auto first = lines.next();
  if (!first || *first != std::string(magic) + r.sha256) return std::nullopt;
  auto folder = lines.next();
  if (!folder || *folder != dest) return std::nullopt;
  return OpenRecord{std::move(lines), own->modified};
}

// Whether the thing a line names stands as it did, `dest` and a separator before its path.
bool standsAsItWas(std::string_view line, const std::string& dest, std::int64_t written) {
  std::uint64_t a = 0, b = 0;
  if (line.starts_with("f ")) {
    auto f = fileLine(line.substr(2));
    return f && stampedBefore(f->stamp, written) && stampOf(pathOf(dest + sep + std::string(f->path))) == f->stamp;
  }
  if (line.starts_with("d ")) {
    line.remove_prefix(2);
    if (!takeNumber(line, a) || !takeNumber(line, b)) return false;
    return folderIdOf(pathOf(dest + sep + std::string(line))) == FolderId{a, b};
  }
  if (line.starts_with("l ")) {
    line.remove_prefix(2);
    if (!takeNumber(line, a) || a > line.size()) return false;
    std::error_code ec;
    fs::path target = fs::read_symlink(pathOf(dest + sep + std::string(line.substr(0, a))), ec);
    return !ec && pathText(target) == line.substr(a);
  }
  return false;
}

// Whether every line of `lines` stands as it did, looked at on a few threads.
bool allStand(const std::vector<std::string>& lines, const std::string& dest, std::int64_t written) {
  std::atomic<bool> stands{true};
  auto look = [&](size_t from, size_t step) {
    for (size_t i = from; i < lines.size() && stands.load(std::memory_order_relaxed); i += step)
      if (!standsAsItWas(lines[i], dest, written)) stands = false;
  };
  const size_t threads = lines.size() < 64 ? 1 : std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  std::vector<std::thread> pool;
  for (size_t t = 1; t < threads; ++t) {
    try {
      pool.emplace_back(look, t, threads);
    } catch (const std::system_error&) {
      break;
    }
  }
  look(0, pool.size() + 1);
  for (std::thread& t : pool) t.join();
  return stands;
}

}  // namespace

std::optional<std::string_view> LineReader::next(size_t limit) {
  for (;;) {
    size_t end = buf.find('\n', at);
    if (end != std::string::npos) {
      std::string_view line(buf.data() + at, end - at);
      at = end + 1;
      return line;
    }
    if (!in || buf.size() - at > limit) return std::nullopt;
    buf.erase(0, at);
    at = 0;
    char block[64 * 1024];
    size_t n = std::fread(block, 1, sizeof block, in.get());
    if (n == 0) return std::nullopt;
    buf.append(block, n);
  }
}

RecordedStamps::RecordedStamps(const Folder& staging, const UnpackRecord& r, std::string_view dest) {
  auto open = openRecord(staging, r, dest);
  if (!open) return;
  lines.emplace(std::move(open->lines));
  written = open->written;
  have = readNext();
}

bool RecordedStamps::readNext() {
  while (auto line = lines->next()) {
    auto f = line->starts_with("f ") ? fileLine(line->substr(2)) : std::nullopt;
    if (f && f->index >= index) {
      index = f->index;
      stamp = f->stamp;
      return true;
    }
  }
  lines.reset();
  return false;
}

std::optional<FileStamp> RecordedStamps::at(std::uint64_t i) {
  while (have && index < i) have = readNext();
  if (!have || index != i || !stampedBefore(stamp, written)) return std::nullopt;
  return stamp;
}

std::optional<std::uint64_t> standsAsRecorded(const Folder& staging, const UnpackRecord& r, std::string_view dest) {
  auto open = openRecord(staging, r, dest);
  if (!open) return std::nullopt;
  const std::string root(dest);
  std::vector<std::string> batch;
  std::uint64_t files = 0;
  std::optional<std::uint64_t> end;
  while (auto line = open->lines.next()) {
    if (end) return std::nullopt;  // nothing comes after the end
    std::uint64_t n = 0;
    std::string_view rest = *line;
    if (rest.starts_with("end ")) {
      rest.remove_prefix(4);
      auto [next, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
      if (ec != std::errc() || next != rest.data() + rest.size()) return std::nullopt;
      end = n;
      continue;
    }
    if (rest.starts_with("f ")) ++files;
    batch.emplace_back(rest);
    if (batch.size() == 8192) {
      if (!allStand(batch, root, open->written)) return std::nullopt;
      batch.clear();
    }
  }
  if (!end || *end != files || !allStand(batch, root, open->written)) return std::nullopt;
  return files;
}

StampRecorder::StampRecorder(const Folder& staging, const UnpackRecord& r, std::string_view dest)
    : folderPath(staging.path()), temp(tempLeaf()), name(r.name) {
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
  fs::remove(folderPath / pathOf(temp), ec);
}

void StampRecorder::line(std::string text) {
  if (!out) return;
  // A line end in a name would end the line early: the record then names less than it should,
  // and is never whole.
  if (text.find_first_of("\r\n") != std::string::npos) {
    whole = false;
    return;
  }
  pending += text;
  pending += '\n';
  if (pending.size() >= 64 * 1024) flush();
}

void StampRecorder::file(std::uint64_t index, const FileStamp& s, std::string_view path) {
  line("f " + std::to_string(index) + " " + stampText(s) + " " + std::string(path));
  ++files;
}

void StampRecorder::folder(std::string_view path, const Folder& f) {
  auto id = f.id();
  if (!id) whole = false;
  else
    line("d " + std::to_string(id->device) + " " + std::to_string(id->file) + " " + std::string(path));
}

void StampRecorder::link(std::string_view path, std::string_view target) {
  line("l " + std::to_string(path.size()) + " " + std::string(path) + std::string(target));
}

void StampRecorder::flush() {
  if (out && out->write(pending.data(), pending.size())) out.reset();
  pending.clear();
}

void StampRecorder::commit(std::uint64_t archiveFiles) {
  if (whole && files == archiveFiles) line("end " + std::to_string(archiveFiles));
  flush();
  if (!out || out->finish(0644)) return;
  out.reset();
  std::error_code ec;
  const fs::path to = folderPath / pathOf(name);
  // Where a rename cannot take a name that is taken, the old record goes first: between the two
  // there is no record, and the next unpacking writes every file.
  fs::remove(to, ec);
  fs::rename(folderPath / pathOf(temp), to, ec);
  if (!ec) temp.clear();
}
