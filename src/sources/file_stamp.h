// file_stamp.h: how a plain file stands on disk, in the terms the system keeps for it: which file
// it is, its size, its times and its mode. The time of the last change to anything of a file (its
// bytes, its mode, its links, its name) is set by the system alone, so a file whose stamp is the
// same as one taken before is the file it was then, unless it changed within the same tick of the
// file system's clock as that stamp was taken: a stamp counts only against a record written in a
// later tick. Each platform file supplies stampOf, stampIn, folderIdOf and folderIdIn.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

struct FileStamp {
  std::uint64_t device = 0, file = 0, size = 0;
  std::int64_t modified = 0, changed = 0;  // in the system's own units and epoch
  std::uint32_t mode = 0;
  bool operator==(const FileStamp&) const = default;
};

// Which folder a folder is.
struct FolderId {
  std::uint64_t device = 0, file = 0;
  bool operator==(const FolderId&) const = default;
};

// The stamp of the plain file at `path`; nothing for a link at its last element, a folder, or
// anything that cannot be looked at.
std::optional<FileStamp> stampOf(const std::filesystem::path& path);
// The same for `name` (one element) in the open folder `folder` at `folderPath`.
std::optional<FileStamp> stampIn(std::intptr_t folder, const std::filesystem::path& folderPath,
                                 const std::string& name);

// The folder at `path`, not through a link at its last element; nothing for anything else.
std::optional<FolderId> folderIdOf(const std::filesystem::path& path);
// The open folder `folder`.
std::optional<FolderId> folderIdIn(std::intptr_t folder);

// The stamp as decimal numbers separated by spaces, and back: a stamp read from the start of
// `text`, which then holds what follows it; nothing for text that does not begin with one.
std::string stampText(const FileStamp& s);
std::optional<FileStamp> takeStamp(std::string_view& text);
// The stamp that is all of `text`.
std::optional<FileStamp> stampFromText(std::string_view text);

// Whether `s`, taken before a record whose own last change was at `written` (its stamp's
// `modified`), is older than the record by at least a tick.
inline bool stampedBefore(const FileStamp& s, std::int64_t written) { return s.changed < written; }
