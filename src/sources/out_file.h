// out_file.h: what an unpacking writes, through the system's own calls: folders reached one
// element at a time from the destination without following a link, and the files in them.
// A file that is already there is never written into: the new content goes to a file of its own,
// staged in a folder the start-up clean-up empties, which then takes the old one's name, so that
// neither a hard link nor a symbolic one carries a write or a mode change out of the folder, and a
// kill leaves nothing where the files go. Where the staging folder is on another file system, the
// content is copied into a file beside the old one, and a note in the staging folder names that
// file until it has taken the old one's name.
//
// Each platform file supplies Folder::root, Folder::child, Folder::linkTarget, Folder::~Folder,
// OutFile::create, OutFile::~OutFile, OutFile::write, OutFile::finish, OutFile::copyBeside and
// longestPath. On POSIX a folder is an open descriptor, and every element is opened relative to
// the one before it. On Windows it is a handle that keeps the folder from being renamed or deleted
// while entries go into it; what stands at a path is tested before it is written to, and a reparse
// point counts as a link. Missing on Windows: reading a link's target (a link there is refused, never followed).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "base/error.h"
#include "sources/file_stamp.h"

// Why something could not be opened for the archive. `link`: a symbolic link (a reparse point on
// Windows) stands there.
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
  // The target of the symbolic link `name` in this folder, as the link holds it; nothing when no
  // link stands there (or its target cannot be read).
  std::optional<std::string> linkTarget(const std::string& name) const;

  Folder(Folder&& o) noexcept : h(o.h), p(std::move(o.p)), made(o.made) { o.h = -1; }
  Folder& operator=(Folder&&) = delete;
  ~Folder();
  const std::filesystem::path& path() const { return p; }
  // Made by this unpacking: nothing stood in it before.
  bool fresh() const { return made; }
  // The stamp of the plain file `name` in this folder; nothing for anything else.
  std::optional<FileStamp> stamp(const std::string& name) const { return stampIn(h, p, name); }
  std::optional<FolderId> id() const { return folderIdIn(h); }

 private:
  friend class OutFile;
  Folder(std::intptr_t handle, std::filesystem::path path, bool fresh) : h(handle), p(std::move(path)), made(fresh) {}
  std::intptr_t h;  // a descriptor, or a HANDLE; -1 when none
  std::filesystem::path p;
  bool made;
};

class OutFile {
 public:
  // Opens `name` (one element) in `in` for writing only: created with `mode` when missing; when a
  // plain file is there, a new file in `staging` (in `in` when null) that replaces it at the end.
  // A link there, or anything but a plain file, is refused before anything is written. `in` and
  // `staging` outlive the OutFile.
  static Result<OutFile, Refusal> create(const Folder& in, const std::string& name, unsigned mode,
                                         const Folder* staging);
  OutFile(OutFile&& o) noexcept
      : h(o.h), p(std::move(o.p)), in(o.in), stage(o.stage), name(std::move(o.name)), temp(std::move(o.temp)) {
    o.h = -1;
    o.temp.clear();
  }
  OutFile& operator=(OutFile&&) = delete;
  // Closes a file left unfinished; the new file of a replacement goes, the old one stays.
  ~OutFile();

  Failure write(const char* data, size_t n);
  // Closes the file, sets its permission bits to `mode` and, when it replaces one, gives it the
  // old one's name.
  Failure finish(unsigned mode);
  const std::filesystem::path& path() const { return p; }

 private:
  OutFile(std::intptr_t handle, std::filesystem::path path, const Folder& folder, const Folder& staged,
          std::string leaf, std::string t)
      : h(handle), p(std::move(path)), in(&folder), stage(&staged), name(std::move(leaf)), temp(std::move(t)) {}
  // The staged file, closed, copied beside the old one, which it then replaces: the rename from
  // the staging folder could not cross to another file system.
  Failure copyBeside();
  std::intptr_t h;
  std::filesystem::path p;
  const Folder* in;
  const Folder* stage;  // where `temp` is
  std::string name;     // in `in`
  std::string temp;     // the new file's name in `stage` while it replaces `name`; empty when written in place
};

// A name for a new file beside others, hidden and unlikely to be taken: another on each call.
inline std::string tempLeaf() {
  static std::atomic<std::uint64_t> next{(std::uint64_t(std::random_device{}()) << 32) ^ std::random_device{}()};
  std::uint64_t n = next.fetch_add(0x9e3779b97f4a7c15ull, std::memory_order_relaxed);
  static constexpr char hex[] = "0123456789abcdef";
  std::string leaf = ".recomp-0000000000000000.part";
  for (int i = 0; i < 16; ++i) leaf[8 + i] = hex[(n >> (60 - 4 * i)) & 15];
  return leaf;
}

// Whether `leaf` is a name that tempLeaf gives.
inline bool isTempLeaf(std::string_view leaf) {
  return leaf.size() == 29 && leaf.starts_with(".recomp-") && leaf.ends_with(".part") &&
         leaf.substr(8, 16).find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// The note in the staging folder, beside the staged file `temp`, that holds the path (UTF-8) of
// the file a copy across file systems is writing, so that the clean-up finds it after a kill.
inline constexpr std::string_view noteSuffix = ".where";
inline std::string noteOf(const std::string& temp) { return temp + std::string(noteSuffix); }

// The system's limit on a path, in bytes of UTF-8 with the terminating NUL: longer ones cannot be
// opened by their path.
extern const size_t longestPath;
