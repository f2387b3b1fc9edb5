// out_file.h: what an unpacking writes, through the system's own calls: folders reached one
// element at a time from the destination without following a link, and the files in them.
//
// Each platform file supplies Folder::root, Folder::child, Folder::~Folder, OutFile::create,
// OutFile::~OutFile, OutFile::write, OutFile::finish and longestPath. On POSIX a folder is an
// open descriptor, and every element is opened relative to the one before it. On Windows it is a
// handle that keeps the folder from being renamed or deleted while entries go into it; what stands
// at a path is tested before it is written to, and a reparse point counts as a link.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/error.h"

// Why something could not be opened for the archive. `link`: a symbolic link (a reparse point on
// Windows) stands there, and following it could lead out of the folder.
struct Refusal {
  Error error;
  bool link = false;
};

class Folder {
 public:
  // The destination, made with its missing parents (0755). Links on the way to it are followed:
  // where the build root lies is the user's choice.
  static Result<Folder, Refusal> root(const std::filesystem::path& dest);
  // The folder `name` (one element) inside this one, made (0755) when missing. A link there, or
  // anything but a folder, is refused.
  Result<Folder, Refusal> child(const std::string& name) const;

  Folder(Folder&& o) noexcept : h(o.h), p(std::move(o.p)) { o.h = -1; }
  Folder& operator=(Folder&&) = delete;
  ~Folder();
  const std::filesystem::path& path() const { return p; }

 private:
  friend class OutFile;
  Folder(std::intptr_t handle, std::filesystem::path path) : h(handle), p(std::move(path)) {}
  std::intptr_t h;  // a descriptor, or a HANDLE; -1 when none
  std::filesystem::path p;
};

class OutFile {
 public:
  // Opens `name` (one element) in `in` for writing only: created with `mode` when missing, emptied
  // when present. A link there, or anything but a plain file, is refused before anything is
  // written.
  static Result<OutFile, Refusal> create(const Folder& in, const std::string& name, unsigned mode);
  OutFile(OutFile&& o) noexcept : h(o.h), p(std::move(o.p)) { o.h = -1; }
  OutFile& operator=(OutFile&&) = delete;
  ~OutFile();  // closes a file left unfinished

  Failure write(const char* data, size_t n);
  // Closes the file and sets its permission bits to `mode`, also when it existed before.
  Failure finish(unsigned mode);
  const std::filesystem::path& path() const { return p; }

 private:
  OutFile(std::intptr_t handle, std::filesystem::path path) : h(handle), p(std::move(path)) {}
  std::intptr_t h;
  std::filesystem::path p;
};

// The system's limit on a path, in bytes of UTF-8 with the terminating NUL: longer ones cannot be
// opened by their path.
extern const size_t longestPath;
