// fetch.h: source archives from the code host.
#pragma once
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "base/cancel.h"
#include "base/error.h"

// Why a source did not arrive. The text says what failed; the cause says where: the download
// (the network or the code host), or this computer while unpacking it, or too little free space
// for it, whose text the user can act on as it stands.
struct SourceError : Error {
  enum Cause { download, unpack, space } cause = unpack;
};
// Empty on success; a Failure where only the text counts. [[nodiscard]] as Failure is.
class [[nodiscard]] SourceFailure : public std::optional<SourceError> {
 public:
  using std::optional<SourceError>::optional;
  SourceFailure() = default;
  SourceFailure(std::optional<SourceError> e) : std::optional<SourceError>(std::move(e)) {}
};

// Brings `repo` at `ref` into `dest`, the archive's top folder dropped. A `dest` holding a
// ".git" folder is a working copy and stays as it is. Raising `cancel` aborts the transfer or
// the unpacking.
SourceFailure fetch(const std::string& repo, const std::string& ref, const std::filesystem::path& dest,
                    const CancelFlag& cancel);

// Unpacks the ZIP file at `zipPath` into `dest`. Refused before anything is written: an archive
// whose entries overlap, or whose files need more than the free space at `dest`. Refused when
// reached, after the entries before it: an entry that would land outside `dest`, through a ".."
// or through a link already there (a link that leads inside is followed), and one whose data is
// longer or shorter than it declares. A file already there is replaced, never written into.
// Raising `cancel` ends it between entries and inside long ones, with the error "cancelled".
SourceFailure unzip(const std::filesystem::path& zipPath, const std::filesystem::path& dest,
                    const CancelFlag& cancel);

// What a transfer may be told beyond what `fetch` uses: how long without any data counts as a
// stall, and a certificate to trust instead of the system's roots (a test's own server).
struct Transfer {
  std::chrono::seconds stall{120};
  std::filesystem::path trust;
};
SourceFailure fetch(const std::string& repo, const std::string& ref, const std::filesystem::path& dest,
                    const CancelFlag& cancel, const Transfer& t);
