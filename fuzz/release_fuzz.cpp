// Fuzzes the release list decoder and the choice of the release: the first line is the running
// version, the rest the answer. Whatever the bytes, an offer is a tag other than the version that
// the header can show, with an https page.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/utf8.h"
#include "sources/release.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  size_t nl = in.find('\n');
  std::string_view version = nl == std::string_view::npos ? "v0.1.0" : in.substr(0, nl);
  std::string_view list = nl == std::string_view::npos ? in : in.substr(nl + 1);
  Offer o = newer(list, version);
  if (o.tag.empty() != o.url.empty()) std::abort();
  if (o.tag.empty()) return 0;
  if (o.tag == version || !o.url.starts_with("https://")) std::abort();
  size_t chars = 0;
  for (size_t i = 0; i < o.tag.size(); ++chars) {
    char32_t c = nextChar(o.tag, i, false);
    if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) std::abort();
  }
  if (chars > 64) std::abort();
  // The same answer gives the same offer.
  Offer again = newer(list, version);
  if (again.tag != o.tag || again.url != o.url) std::abort();
  return 0;
}
