// sha256.h: the SHA-256 of a stream of bytes, as an archive is checked against its pin.
// sha256_posix.cpp supplies Sha256 over OpenSSL's libcrypto, sha256_windows.cpp over the
// system's CNG (bcrypt); both are complete.
#pragma once
#include <memory>
#include <string>
#include <string_view>

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void add(std::string_view bytes);
  // The digest of what was added, as 64 lower-case hex digits; the hash is spent afterwards.
  std::string hex();

 private:
  struct State;
  std::unique_ptr<State> s;
};

// 64 hex digits, of either case: how a pin is written.
bool isSha256(std::string_view text);
// A digest's bytes as lower-case hex digits; the platform halves write theirs with it.
std::string hexOf(const unsigned char* digest, size_t n);
