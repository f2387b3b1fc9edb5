// download.h: an archive into a file of the build folder that outlives a cut. What arrived stays
// in the partial file, with what the first answer said of the archive in a record beside it
// (the partial file's name and ".json"); the next download asks only for the rest, with a Range
// guarded by If-Range, so that an archive that changed meanwhile comes whole again.
#pragma once
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/cancel.h"
#include "sources/fetch.h"

struct Download {
  std::string what;  // the repository, for messages
  std::string url;
  std::filesystem::path part;  // the partial file; its folder is made when missing
  const CancelFlag* cancel = nullptr;
  Transfer t;
  Watch watch;
};

struct Downloaded {
  std::string sha256;         // of the whole archive
  std::uint64_t fetched = 0;  // body bytes received over every attempt
};

// Brings the archive at `d.url` whole into `d.part`, resuming what an earlier download left
// there. A cut connection or a stall is retried up to three times, after t.backoff, twice and
// four times that; a Range answered wrongly starts again from zero at once. A cut download keeps
// its partial file; one that cannot be resumed (a partial file without its record, for another
// address, or longer than the archive) is removed first. The failures are those of fetch.
std::expected<Downloaded, SourceError> download(const Download& d);

// `s` with every character but ASCII letters, digits, "." and "_" turned into "-", for file names.
std::string fileSlug(std::string_view s);
// The partial file of `repo` at `ref` in `downloads`.
std::filesystem::path partFile(const std::filesystem::path& downloads, const std::string& repo,
                               const std::string& ref);
// The name in `downloads` of the record of what unpacking `repo` wrote (see unzip).
std::string unpackRecordName(std::string_view repo);
// Removes a partial file and its record; a failure is ignored.
void dropPart(const std::filesystem::path& part);

// What a download left that nothing will use again: in `downloads`, everything but the partial
// files (with their records) of `keep`, each a repository and a ref, and the records of their
// repositories' unpackings; and in the system's
// temporary folder, the "recomp-<digits>.zip" files of earlier installers.
void sweepDownloads(const std::filesystem::path& downloads,
                    const std::vector<std::pair<std::string, std::string>>& keep);
