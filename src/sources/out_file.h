// out_file.h: a file being unpacked, written through the system's own calls (one per chunk).
// out_file_posix.cpp and out_file_windows.cpp each supply OutFile's create, write, finish and
// destructor.
#pragma once
#include <filesystem>

#include "base/error.h"

class OutFile {
 public:
  // Opens `p` for writing only: created with `mode` when missing, emptied when present.
  static Result<OutFile> create(const std::filesystem::path& p, unsigned mode);
  OutFile(OutFile&& o) noexcept : fd(o.fd), p(std::move(o.p)) { o.fd = -1; }
  OutFile& operator=(OutFile&&) = delete;
  ~OutFile();  // closes a file left unfinished

  Failure write(const char* data, size_t n);
  // Closes the file and sets its permission bits to `mode`, also when it existed before.
  Failure finish(unsigned mode);

 private:
  OutFile(int f, std::filesystem::path path) : fd(f), p(std::move(path)) {}
  int fd;
  std::filesystem::path p;
};
