// fetch.cpp: a source archive from the code host into a temporary file, then unpacked.
#include "fetch.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>

#include "folders.h"
#include "host.h"
#include "http.h"

namespace fs = std::filesystem;

namespace {

// The downloaded archive: a new file of its own in the temporary folder, deleted when done with.
class TempFile {
 public:
  // Tries random names until one can be created exclusively. noreplace makes opening an existing
  // file fail, so a name already taken is never overwritten.
  static Result<std::unique_ptr<TempFile>> create() {
    std::random_device seed;
    std::mt19937_64 gen((uint64_t(seed()) << 32) ^ seed());
    auto t = std::unique_ptr<TempFile>(new TempFile);
    for (int tries = 0; tries < 100; ++tries) {
      t->p = fs::path(tempDir()) / ("recomp-" + std::to_string(gen() % 10000000000ULL) + ".zip");
      // Cleared so that a value left by an earlier call can't pass for EEXIST below.
      errno = 0;
      t->out.open(t->p, std::ios::binary | std::ios::noreplace);
      if (t->out) return t;
      // Only a taken name is worth another try; a missing or read-only folder would fail the same
      // way each time.
      if (errno != EEXIST) break;
    }
    int err = errno;
    return std::unexpected(Error{t->p.string() + ": " + std::strerror(err)});
  }
  ~TempFile() {
    // Closed before the removal, because Windows doesn't normally delete a file that is still
    // open.
    out.close();
    std::error_code ec;
    fs::remove(p, ec);
  }
  Failure write(std::string_view b) {
    if (!out.write(b.data(), std::streamsize(b.size()))) return Error{p.string() + ": " + std::strerror(errno)};
    return {};
  }
  // Closing flushes what the stream still buffers, so a full disk may show up only here and not in
  // write.
  Failure close() {
    out.close();
    if (!out) return Error{p.string() + ": " + std::strerror(errno)};
    return {};
  }
  const fs::path& path() const { return p; }

 private:
  TempFile() = default;
  fs::path p;
  std::ofstream out;
};

}  // namespace

Failure fetch(const std::string& repo, const std::string& ref, const fs::path& dest, const CancelFlag& cancel,
              const Transfer& t) {
  std::error_code ec;
  if (fs::is_directory(dest / ".git", ec)) return {};
  http::Request r{.url = webAddress() + repo + "/archive/" + ref + ".zip",
                  .stall = t.stall,
                  .cancel = &cancel,
                  .trust = t.trust};
  std::unique_ptr<TempFile> tmp;
  // The head callback can only answer yes or no, so a failure to create the file is carried out
  // through this variable.
  Failure made;
  auto head = [&](const http::Head& h) {
    // Any other status creates no temporary file; its text becomes the error further down.
    if (h.status != 200) return false;
    auto f = TempFile::create();
    if (!f) {
      made = f.error();
      return false;
    }
    tmp = std::move(*f);
    return true;
  };
  // Dereferences tmp, so it relies on head having returned true first.
  auto body = [&](std::string_view b) { return tmp->write(b); };
  http::Outcome o = http::get(r, head, body);
  // Checked first, so that the local cause is reported and not the transfer that head turned down
  // because of it.
  if (made) return made;
  const std::string prefix = "downloading " + repo + ": ";
  if (o.failure && !o.head && !o.interrupted) return o.failure;
  // Tested before the general failure, so a refused request reports the server's answer even if
  // the transfer also failed.
  if (o.head && o.head->status != 200) return Error{prefix + o.head->text};
  if (o.failure) return wrap(prefix, *o.failure);
  if (!tmp) return Error{prefix + "no response"};
  // The archive must be flushed and closed before unzip reads it by path. tmp stays alive until
  // the return, so the file is deleted only after unpacking.
  if (auto e = tmp->close()) return wrap(prefix, *e);
  return unzip(tmp->path(), dest);
}

Failure fetch(const std::string& repo, const std::string& ref, const fs::path& dest, const CancelFlag& cancel) {
  return fetch(repo, ref, dest, cancel, Transfer{});
}
