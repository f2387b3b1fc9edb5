// kept.h: archives of a commit, kept whole and checked in the user's cache folder
// ("quorvane/archives"), so that building again unpacks them without a download. A kept
// archive's name holds its SHA-256, which is checked again when it is used, unless its stamp
// shows it unchanged since it was last found right. The archives of the last two commits of each
// repository are kept.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "sources/file_stamp.h"

// Whether `ref` names a commit: 40 hex digits. Branches and tags move, and are always fetched.
bool isCommit(std::string_view ref);

struct Kept {
  std::filesystem::path file;
  std::string sha256;
  std::optional<FileStamp> stamp;  // when its bytes were known to have `sha256`
};

// The kept archive of `repo` at `commit`, when its bytes still have the SHA-256 it was kept with
// and that is `pin` (when not empty). One cut short or changed is removed. Its bytes are read
// only when it changed, or was not confirmed, since they were last known to be right.
std::optional<Kept> keptArchive(const std::string& repo, const std::string& commit, const std::string& pin);

// Notes beside the kept archive, once it has been used, that its bytes were right as it stood at
// `k.stamp`, when it stands so still. The note's time says when the archive was last used.
void confirmKept(const Kept& k);
// Removes a kept archive that is not to be used again.
void dropKept(const Kept& k);

// Moves `file`, the whole archive of `repo` at `commit` with the SHA-256 `sha256`, into the
// cache, and removes the repository's archives of commits used before the last two. Nothing,
// with `file` where it was, when the cache cannot take it.
std::optional<Kept> keepArchive(const std::string& repo, const std::string& commit, const std::filesystem::path& file,
                                const std::string& sha256);

// The SHA-256 of the file at `path`; nothing when it cannot be read.
std::optional<std::string> fileSha256(const std::filesystem::path& path);
