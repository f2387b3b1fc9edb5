// fetch.cpp: a source from the code host: unpacked from the cache when it was kept, else
// downloaded into the build folder (resuming a cut download), checked, unpacked and kept.
#include "sources/fetch.h"

#include "base/ascii.h"
#include "sources/download.h"
#include "sources/host.h"
#include "sources/kept.h"

namespace fs = std::filesystem;

SourceFailure fetch(const SourceFetch& f) {
  std::error_code ec;
  if (fs::is_directory(f.dest / ".git", ec)) return {};
  static const CancelFlag never{false};
  const CancelFlag& cancel = f.cancel != nullptr ? *f.cancel : never;
  auto log = [&](const std::string& line) {
    if (f.log) f.log(line);
  };
  const std::string name = f.repo + " (" + f.ref + ")";
  const std::string pin = asciiLower(f.sha256);
  const bool commit = isCommit(f.ref);
  if (commit)
    if (auto kept = keptArchive(f.repo, f.ref, pin)) {
      log("SHA-256 of " + name + ": " + kept->sha256 + ", kept from an earlier download\n");
      SourceFailure e = unzip(kept->file, f.dest, cancel, f.watch, f.downloads,
                              {unpackRecordName(f.repo), kept->sha256});
      confirmKept(*kept);
      return e;
    }

  const fs::path part = partFile(f.downloads, f.repo, f.ref);
  auto got = download({.what = f.repo,
                       .url = webAddress() + f.repo + "/archive/" + f.ref + ".zip",
                       .part = part,
                       .cancel = &cancel,
                       .t = f.t,
                       .watch = f.watch});
  if (!got) return got.error();
  log("SHA-256 of " + name + ": " + got->sha256 + "\n");
  if (!pin.empty() && pin != got->sha256) {
    dropPart(part);
    return SourceError{{"The archive of " + name +
                        " has a SHA-256 that differs from the pinned one, so none of it was unpacked."},
                       SourceError::check};
  }
  // A commit's whole archive is kept first and unpacked from the cache. Else it stays, after a
  // cancel, as a partial file that the next download confirms with one byte. One that did not
  // unpack is not trusted again.
  auto kept = commit ? keepArchive(f.repo, f.ref, part, got->sha256) : std::nullopt;
  const UnpackRecord record{unpackRecordName(f.repo), got->sha256};
  SourceFailure e = unzip(kept ? kept->file : part, f.dest, cancel, f.watch, f.downloads, record);
  if (kept) {
    if (e && !cancel) dropKept(*kept);
    else
      confirmKept(*kept);
  }
  if (kept || !e || !cancel) dropPart(part);
  return e;
}
