// sha256_posix.cpp: SHA-256 through libcrypto's EVP interface, which picks the CPU's own
// instructions where it has them.
#include <openssl/evp.h>

#include "sources/sha256.h"

struct Sha256::State {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
};

Sha256::Sha256() : s(std::make_unique<State>()) { EVP_DigestInit_ex(s->ctx.get(), EVP_sha256(), nullptr); }

Sha256::~Sha256() = default;

void Sha256::add(std::string_view b) { EVP_DigestUpdate(s->ctx.get(), b.data(), b.size()); }

std::string Sha256::hex() {
  unsigned char digest[32];
  unsigned int n = 0;
  EVP_DigestFinal_ex(s->ctx.get(), digest, &n);
  return hexOf(digest, n);
}
