// Fuzzes Clean against its four passes done the plain way: whatever the bytes, the fast passes
// give what searching each pattern over the whole text gives.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "plain_clean.h"
#include "term/term.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::string fast = term::Clean(in);
  if (fast != plainClean(std::string(in))) {
    std::fprintf(stderr, "Clean differs from the plain passes\n");
    std::abort();
  }
  return 0;
}
