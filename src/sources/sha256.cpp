// sha256.cpp: how digests are written.
#include "sources/sha256.h"

// Checks and writes digests as hex text; either case passes the check, but hexOf writes lower case
// only.
bool isSha256(std::string_view t) {
  if (t.size() != 64) return false;
  for (char c : t)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

std::string hexOf(const unsigned char* digest, size_t n) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    // High half first: byte 0xa3 gives "a3".
    out += digits[digest[i] >> 4];
    out += digits[digest[i] & 15];
  }
  return out;
}
