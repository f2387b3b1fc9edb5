// fetch.cpp: a source archive from the code host into a temporary file, then unpacked.
#include "sources/fetch.h"

#include "sources/host.h"
#include "sources/http.h"
#include "sources/temp_file.h"

namespace fs = std::filesystem;

namespace {

SourceError downloadError(const Error& e) { return {e, SourceError::download}; }
SourceError localError(const Error& e) { return {e, SourceError::unpack}; }

}  // namespace

SourceFailure fetch(const std::string& repo, const std::string& ref, const fs::path& dest, const CancelFlag& cancel,
                    const Transfer& t) {
  std::error_code ec;
  if (fs::is_directory(dest / ".git", ec)) return {};
  http::Request r{.url = webAddress() + repo + "/archive/" + ref + ".zip",
                  .stall = t.stall,
                  .cancel = &cancel,
                  .trust = t.trust};
  std::unique_ptr<TempFile> tmp;
  Failure made, written;
  auto head = [&](const http::Head& h) {
    if (h.status != 200) return false;
    auto f = TempFile::create();
    if (!f) {
      made = f.error();
      return false;
    }
    tmp = std::move(*f);
    return true;
  };
  auto body = [&](std::string_view b) { return written = tmp->write(b); };
  http::Outcome o = http::get(r, head, body);
  if (made) return localError(*made);
  const std::string prefix = "downloading " + repo + ": ";
  if (o.failure && !o.head && !o.interrupted) return downloadError(*o.failure);
  if (o.head && o.head->status != 200) return downloadError({prefix + o.head->text});
  // The disk refusing the download is this computer's failure, not the network's.
  if (written) return localError(wrap(prefix, *written));
  if (o.failure) return downloadError(wrap(prefix, *o.failure));
  if (!tmp) return downloadError({prefix + "no response"});
  if (auto e = tmp->close()) return localError(wrap(prefix, *e));
  return unzip(tmp->path(), dest, cancel);
}

SourceFailure fetch(const std::string& repo, const std::string& ref, const fs::path& dest, const CancelFlag& cancel) {
  return fetch(repo, ref, dest, cancel, Transfer{});
}
