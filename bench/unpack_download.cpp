// unpack_download.cpp: the installer's own unpacking and download paths as a program, for
// bench/unpack_download.sh and bench/resume_download.sh to time beside unzip and curl.
//   unpack_download unzip ZIP DEST [STAGING]
//     files already in DEST replaced through STAGING, as a build stages them in .downloads
//   unpack_download download URL PART [CERTIFICATE]
//     into the partial file PART, resuming what is there; prints the body bytes fetched, and
//     removes PART at the end unless KEEP_PART is set
#include <iostream>
#include <string>

#include "base/env.h"
#include "sources/download.h"
#include "sources/fetch.h"

int main(int argc, char** argv) {
  pinTimeZone();
  std::string mode = argc > 1 ? argv[1] : "";
  CancelFlag never{false};
  if (mode == "unzip" && (argc == 4 || argc == 5)) {
    if (auto e = unzip(argv[2], argv[3], never, {}, argc == 5 ? argv[4] : "")) {
      std::cerr << e->text << "\n";
      return 1;
    }
    return 0;
  }
  if (mode == "download" && (argc == 4 || argc == 5)) {
    Transfer t;
    if (argc == 5) t.trust = argv[4];
    auto got = download({.what = "bench", .url = argv[2], .part = argv[3], .cancel = &never, .t = t});
    if (!got) {
      std::cerr << got.error().text << "\n";
      return 1;
    }
    std::cerr << got->fetched << "\n";
    if (std::getenv("KEEP_PART") == nullptr) dropPart(argv[3]);
    return 0;
  }
  std::cerr << "usage: unpack_download unzip ZIP DEST | download URL PART [CERTIFICATE]\n";
  return 2;
}
