// unpack_download.cpp: the installer's own unpacking and download paths as a program, for
// bench/unpack_download.sh to time beside unzip and curl.
//   unpack_download unzip ZIP DEST
//   unpack_download download URL [CERTIFICATE]   (into a temporary file, deleted at the end)
#include <iostream>
#include <string>

#include "sources/fetch.h"
#include "sources/http.h"
#include "sources/temp_file.h"

namespace {

Failure download(const std::string& url, const char* trust) {
  http::Request r{.url = url};
  if (trust != nullptr) r.trust = trust;
  std::unique_ptr<TempFile> tmp;
  Failure made;
  http::Outcome o = http::get(
      r,
      [&](const http::Head& h) {
        if (h.status != 200) return false;
        auto f = TempFile::create();
        if (!f) made = f.error();
        else tmp = std::move(*f);
        return bool(tmp);
      },
      [&](std::string_view b) { return tmp->write(b); });
  if (made) return made;
  if (o.failure) return o.failure;
  if (!tmp) return Error{o.head ? o.head->text : "no response"};
  return tmp->close();
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  Failure e;
  if (mode == "unzip" && argc == 4) {
    CancelFlag never{false};
    e = unzip(argv[2], argv[3], never);
  } else if (mode == "download" && (argc == 3 || argc == 4)) {
    e = download(argv[2], argc == 4 ? argv[3] : nullptr);
  } else {
    std::cerr << "usage: unpack_download unzip ZIP DEST | download URL [CERTIFICATE]\n";
    return 2;
  }
  if (e) {
    std::cerr << e->text << "\n";
    return 1;
  }
  return 0;
}
