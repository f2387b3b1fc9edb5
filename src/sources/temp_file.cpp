// temp_file.cpp: the temporary file, created exclusively so that it is never someone else's.
#include "sources/temp_file.h"

#include <cerrno>
#include <cstring>
#include <random>

#include "base/folders.h"
#include "base/paths.h"

namespace fs = std::filesystem;

namespace {
Error fileError(const fs::path& p, int err) { return {pathText(p) + ": " + std::strerror(err)}; }
}  // namespace

Result<std::unique_ptr<TempFile>> TempFile::create() {
  std::random_device seed;
  std::mt19937_64 gen((uint64_t(seed()) << 32) ^ seed());
  std::unique_ptr<TempFile> t(new TempFile);
  for (int tries = 0; tries < 100; ++tries) {
    t->p = pathOf(tempDir()) / ("recomp-" + std::to_string(gen() % 10000000000ULL) + ".zip");
    errno = 0;
    t->out.open(t->p, std::ios::binary | std::ios::noreplace);
    if (t->out) return t;
    if (errno != EEXIST) break;
  }
  return std::unexpected(fileError(t->p, errno));
}

TempFile::~TempFile() {
  out.close();
  std::error_code ec;
  fs::remove(p, ec);
}

Failure TempFile::write(std::string_view b) {
  if (!out.write(b.data(), std::streamsize(b.size()))) return fileError(p, errno);
  return {};
}

Failure TempFile::close() {
  out.close();
  if (!out) return fileError(p, errno);
  return {};
}
