// unpack_record.h: what an unpacking left in its folder, so that unpacking the same archive there
// again writes only the files that changed since (a Try again after a failed setup finds the
// source as it left it). The record, a file in the staging folder, names the archive by its
// SHA-256 and the folder; then, as the unpacking went, each file written with its entry's index,
// its stamp taken just after and its path, each folder on the way and each link followed; and at
// its end the number of files the archive holds. A stamp counts only when the record was written
// a tick after it; a file whose stamp is the same now is the one written then.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/open_file.h"
#include "sources/fetch.h"
#include "sources/file_stamp.h"
#include "sources/out_file.h"

// Reads a file's lines a block at a time.
class LineReader {
 public:
  explicit LineReader(FilePtr f) : in(std::move(f)) {}
  // The next line without its end; nothing at the end of the file, or after a line longer
  // than `limit`.
  std::optional<std::string_view> next(size_t limit = 1 << 17);
  explicit operator bool() const { return in != nullptr; }

 private:
  FilePtr in;
  std::string buf;
  size_t at = 0;
};

// The stamps of an earlier record of the same archive and folder, read as the entries come.
class RecordedStamps {
 public:
  RecordedStamps() = default;
  // Reads nothing when there is no such record, or it is of another archive or folder.
  RecordedStamps(const Folder& staging, const UnpackRecord& r, std::string_view dest);
  // The stamp recorded for entry `index`, when it counts; asked in rising order.
  std::optional<FileStamp> at(std::uint64_t index);
  // Done with the record, so that its new one can take its name.
  void close() { lines.reset(); }

 private:
  bool readNext();
  std::optional<LineReader> lines;
  std::int64_t written = 0;
  std::uint64_t index = 0;
  FileStamp stamp;
  bool have = false;
};

// The number of files of the archive, when the record of the same archive and folder is whole
// and everything it names stands as it was written: every file with its stamp, every folder
// the same folder and no link, every link with its target. Unpacking again would write nothing.
std::optional<std::uint64_t> standsAsRecorded(const Folder& staging, const UnpackRecord& r, std::string_view dest);

// A new record, written under a name of its own as the files are; it replaces the old one when
// committed, and goes when not.
class StampRecorder {
 public:
  StampRecorder() = default;
  StampRecorder(const Folder& staging, const UnpackRecord& r, std::string_view dest);
  StampRecorder(const StampRecorder&) = delete;
  StampRecorder& operator=(const StampRecorder&) = delete;
  ~StampRecorder();
  // A file written (or found as it was), at `path` below the folder.
  void file(std::uint64_t index, const FileStamp& s, std::string_view path);
  // A folder on the way, at `path` below the folder.
  void folder(std::string_view path, const Folder& f);
  // A link followed at `path` below the folder.
  void link(std::string_view path, std::string_view target);
  // The record is the folder's now, when it could be written whole; `files`: the archive's.
  void commit(std::uint64_t files);

 private:
  void line(std::string text);
  void flush();
  std::optional<OutFile> out;
  std::filesystem::path folderPath;
  std::string temp, name, pending;
  std::uint64_t files = 0;  // lines of files
  bool whole = true;        // every line could be written
};
