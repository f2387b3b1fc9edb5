// fetch.h: source archives from the code host.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/cancel.h"
#include "base/error.h"

// Why a source did not arrive. The text says what failed; the cause says where: the download
// (the network or the code host), or this computer while unpacking it, or too little free space
// for it, or an archive that is not the pinned one, whose texts the user can act on as they stand.
struct SourceError : Error {
  enum Cause { download, unpack, space, check } cause = unpack;
};
// Empty on success; a Failure where only the text counts. [[nodiscard]] as Failure is.
class [[nodiscard]] SourceFailure : public std::optional<SourceError> {
 public:
  using std::optional<SourceError>::optional;
  SourceFailure() = default;
  SourceFailure(std::optional<SourceError> e) : std::optional<SourceError>(std::move(e)) {}
};

// Where a download or an unpacking has got to: bytes, or files once `unpacking`.
struct Progress {
  bool unpacking = false;
  std::uint64_t done = 0, total = 0;  // total 0: not known
  double rate = 0;                    // bytes a second over the last few seconds; 0: not known yet
};
// Told at most a few times a second, and at the end of each stage; an unpacking tells it from
// its writing threads, one at a time.
using Watch = std::function<void(const Progress&)>;

// What a transfer may be told beyond the defaults: how long without any data counts as a stall,
// a certificate to trust instead of the system's roots (a test's own server), and the wait
// before the first retry of a cut download.
struct Transfer {
  std::chrono::seconds stall{120};
  std::filesystem::path trust;
  std::chrono::milliseconds backoff{1000};
};

// One source of a build.
struct SourceFetch {
  std::string repo, ref;
  std::string sha256;               // the pinned SHA-256 of its archive; empty: none
  std::filesystem::path dest;       // the folder to fill
  std::filesystem::path downloads;  // where a cut download waits to be resumed, and replacements are staged
  const CancelFlag* cancel = nullptr;
  Watch watch;                                // may be empty
  std::function<void(std::string_view)> log;  // a line for the build log; may be empty
  Transfer t;
};

// Brings `f.repo` at `f.ref` into `f.dest`, the archive's top folder dropped. A `dest` holding a
// ".git" folder is a working copy and stays as it is. An archive of a commit (40 hex digits)
// that was kept whole is unpacked from the cache without a download; else it is downloaded
// into `f.downloads`, resuming what a cut download left there. Its SHA-256 goes to the log, and
// one that differs from the pin fails before anything of it is unpacked. Raising `cancel`
// aborts the transfer or the unpacking.
SourceFailure fetch(const SourceFetch& f);

// The record an unpacking keeps of the files it wrote: a file in the staging folder, and the
// SHA-256 of the archive it is of. Unpacking the same archive into the same folder again writes
// only what changed since.
struct UnpackRecord {
  std::string name;
  std::string sha256;
};

// Unpacks the ZIP file at `zipPath` into `dest`. Refused before anything is written: an archive
// whose entries overlap, or whose files need more than the free space at `dest`. Refused when
// reached, after the entries before it: an entry that would land outside `dest`, through a ".."
// or through a link already there (a link that leads inside is followed), and one whose data is
// longer or shorter than it declares. A file already there is replaced, never written into.
// Raising `cancel` ends it between entries and inside long ones, with the error "cancelled".
// `watch` is told the files written. The new content of a file being replaced is staged in
// `staging` (made when missing), a folder that the start-up clean-up empties, so that a kill
// leaves nothing partial in `dest`; without one it is staged beside the file. With a staging
// folder and a `record`, the files that stand as the last unpacking of the same archive there
// left them are not written again.
SourceFailure unzip(const std::filesystem::path& zipPath, const std::filesystem::path& dest, const CancelFlag& cancel,
                    const Watch& watch = {}, const std::filesystem::path& staging = {},
                    const UnpackRecord& record = {});
