// kept.h: archives of a commit, kept whole and checked in the user's cache folder
// ("quorvane/archives"), so that building again unpacks them without a download. A kept
// archive's name holds its SHA-256, which is checked again each time it is used. The archives of
// the last two commits of each repository are kept.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Whether `ref` names a commit: 40 hex digits. Branches and tags move, and are always fetched.
bool isCommit(std::string_view ref);

struct Kept {
  std::filesystem::path file;
  std::string sha256;
};

// The kept archive of `repo` at `commit`, when its bytes still have the SHA-256 it was kept with
// and that is `pin` (when not empty). One cut short or changed is removed.
std::optional<Kept> keptArchive(const std::string& repo, const std::string& commit, const std::string& pin);

// Moves `file`, the whole archive of `repo` at `commit` with the SHA-256 `sha256`, into the
// cache, and removes the repository's archives of commits used before the last two. Where the
// cache cannot take it, `file` is removed.
void keepArchive(const std::string& repo, const std::string& commit, const std::filesystem::path& file,
                 const std::string& sha256);

// The SHA-256 of the file at `path`; nothing when it cannot be read.
std::optional<std::string> fileSha256(const std::filesystem::path& path);
