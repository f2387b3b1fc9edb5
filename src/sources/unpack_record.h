// unpack_record.h: what an unpacking left in its folder, so that unpacking the same archive there
// again writes only the files that changed since (a Try again after a failed setup finds the
// source as it left it). The record, a file in the staging folder, names the archive by its
// SHA-256 and the folder, then holds for each file written its entry's index and its stamp taken
// just after, in the archive's order. A stamp counts only when the record was written a tick
// after it; a file whose stamp is the same now is the one written then.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/open_file.h"
#include "sources/fetch.h"
#include "sources/file_stamp.h"
#include "sources/out_file.h"

// The stamps of an earlier record of the same archive and folder, read as the entries come.
class RecordedStamps {
 public:
  RecordedStamps() = default;
  // Reads nothing when there is no such record, or it is of another archive or folder.
  RecordedStamps(const Folder& staging, const UnpackRecord& r, std::string_view dest);
  // The stamp recorded for entry `index`, when it counts; asked in rising order.
  std::optional<FileStamp> at(std::uint64_t index);
  // Done with the record, so that its new one can take its name.
  void close() { in.reset(); }

 private:
  bool readNext();
  FilePtr in;
  std::int64_t written = 0;
  std::uint64_t index = 0;
  FileStamp stamp;
  bool have = false;
};

// A new record, written under a name of its own as the files are; it replaces the old one when
// committed, and goes when not.
class StampRecorder {
 public:
  StampRecorder() = default;
  StampRecorder(const Folder& staging, const UnpackRecord& r, std::string_view dest);
  StampRecorder(const StampRecorder&) = delete;
  StampRecorder& operator=(const StampRecorder&) = delete;
  ~StampRecorder();
  void add(std::uint64_t index, const FileStamp& s);
  // The record is the folder's now, when it could be written whole.
  void commit();

 private:
  void flush();
  std::optional<OutFile> out;
  std::filesystem::path folder;
  std::string temp, name, pending;
};
