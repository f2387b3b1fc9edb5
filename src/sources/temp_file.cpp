// temp_file.cpp: the temporary file, created exclusively so that it is never someone else's.
#include "sources/temp_file.h"

#include <cerrno>
#include <cstring>
#include <random>

#include "base/folders.h"
#include "base/open_file.h"
#include "base/paths.h"

namespace fs = std::filesystem;

namespace {
Error fileError(const fs::path& p, int err) { return {pathText(p) + ": " + std::strerror(err)}; }
}  // namespace

// The failure for a name that is not this file's, which must then not delete it.
Error TempFile::notOurs(TempFile& t, int err) {
  Error e = fileError(t.p, err);
  t.p.clear();
  return e;
}

Result<std::unique_ptr<TempFile>> TempFile::create() {
  std::random_device seed;
  std::mt19937_64 gen((uint64_t(seed()) << 32) ^ seed());
  std::unique_ptr<TempFile> t(new TempFile);
  for (int tries = 0; tries < 100; ++tries) {
    t->p = pathOf(tempDir()) / ("recomp-" + std::to_string(gen() % 10000000000ULL) + ".zip");
    // Made here first, so that the file is this one's alone; then opened for writing.
    int err = createNew(pathText(t->p));
    if (err == EEXIST) continue;
    if (err == 0) {
      errno = 0;
      t->out.open(t->p, std::ios::binary | std::ios::trunc);
      if (t->out) return t;
      return std::unexpected(fileError(t->p, errno ? errno : EIO));  // ours: deleted with t
    }
    return std::unexpected(notOurs(*t, err));
  }
  return std::unexpected(notOurs(*t, EEXIST));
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
