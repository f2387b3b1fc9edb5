// part_writer.cpp: the ring of blocks between the transfer, which fills and writes them, and the
// worker, which hashes them.
#include "sources/part_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace {

// A block is written with one call and handed on with one wake of the worker: large enough that
// neither counts beside the bytes; the ring, 2 MB, lets the hash fall a block or two behind.
constexpr size_t blockSize = 512 * 1024;
constexpr size_t ringSize = 4;

}  // namespace

PartWriter::PartWriter(bool beside) {
  if (!beside) return;
  try {
    worker = std::thread([this] { hashing(); });
  } catch (const std::system_error&) {}
}

PartWriter::~PartWriter() {
  (void)close();
  finish();
}

void PartWriter::open(FilePtr file) {
  (void)handOn();
  out = std::move(file);
}

int PartWriter::add(std::string_view b) {
  while (!b.empty()) {
    if (!filling.bytes) filling = idleBlock();
    size_t n = std::min(b.size(), blockSize - filling.used);
    std::memcpy(filling.bytes.get() + filling.used, b.data(), n);
    filling.used += n;
    b.remove_prefix(n);
    if (filling.used == blockSize)
      if (int err = handOn()) return err;
  }
  return 0;
}

int PartWriter::close() {
  int err = handOn();
  if (out && std::fclose(out.release()) != 0 && err == 0) err = errno;
  return err;
}

std::string PartWriter::hex() {
  (void)handOn();
  finish();
  return hash.hex();
}

PartWriter::Block PartWriter::idleBlock() {
  std::unique_lock lock(mu);
  if (idle.empty() && made < ringSize) {
    ++made;
    return {std::make_unique_for_overwrite<char[]>(blockSize)};
  }
  room.wait(lock, [&] { return !idle.empty(); });
  Block b = std::move(idle.front());
  idle.pop_front();
  return b;
}

// The block being filled goes to the hash, and to the file while the worker hashes it: both only
// read it, and it is filled again only once it is back among the idle ones.
int PartWriter::handOn() {
  if (filling.used == 0) return 0;
  Block b = std::move(filling);
  filling = {};
  const char* bytes = b.bytes.get();
  const size_t n = b.used;
  if (worker.joinable()) {
    {
      std::scoped_lock lock(mu);
      full.push_back(std::move(b));
    }
    ready.notify_one();
  } else {
    hashed(std::move(b));
  }
  if (!out) return 0;
  errno = 0;
  return std::fwrite(bytes, 1, n, out.get()) == n ? 0 : errno != 0 ? errno : EIO;
}

void PartWriter::hashing() {
  for (;;) {
    Block b;
    {
      std::unique_lock lock(mu);
      ready.wait(lock, [&] { return !full.empty() || ending; });
      if (full.empty()) return;
      b = std::move(full.front());
      full.pop_front();
    }
    hashed(std::move(b));
  }
}

void PartWriter::hashed(Block b) {
  hash.add({b.bytes.get(), b.used});
  b.used = 0;
  std::scoped_lock lock(mu);
  idle.push_back(std::move(b));
  room.notify_one();
}

void PartWriter::finish() {
  {
    std::scoped_lock lock(mu);
    ending = true;
  }
  ready.notify_one();
  if (worker.joinable()) worker.join();
}
