// sha256_windows.cpp: SHA-256 through the system's CNG provider.
#include <windows.h>
#include <bcrypt.h>

#include <algorithm>

#include "sources/sha256.h"

// Runs SHA-256 over a stream through CNG: the constructor opens the provider and a hash on it, add
// feeds that hash, and hex finishes it and formats the 32 bytes. State owns both handles.
struct Sha256::State {
  BCRYPT_ALG_HANDLE alg = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~State() {
    // The hash goes before the provider it was created from.
    if (hash != nullptr) BCryptDestroyHash(hash);
    if (alg != nullptr) BCryptCloseAlgorithmProvider(alg, 0);
  }
};

Sha256::Sha256() : s(std::make_unique<State>()) {
  if (BCryptOpenAlgorithmProvider(&s->alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0) == 0)
    BCryptCreateHash(s->alg, &s->hash, nullptr, 0, nullptr, 0, 0);
}

Sha256::~Sha256() = default;

void Sha256::add(std::string_view b) {
  // BCryptHashData takes a ULONG count.
  constexpr size_t most = 1u << 30;
  // 2.5 GiB goes in as 1, 1 and 0.5 GiB; empty input makes no call.
  for (size_t at = 0; at < b.size(); at += most) {
    size_t n = std::min(most, b.size() - at);
    BCryptHashData(s->hash, reinterpret_cast<PUCHAR>(const_cast<char*>(b.data() + at)), ULONG(n), 0);
  }
}

std::string Sha256::hex() {
  unsigned char digest[32] = {};
  BCryptFinishHash(s->hash, digest, sizeof digest, 0);
  return hexOf(digest, sizeof digest);
}
