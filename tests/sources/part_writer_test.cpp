// The partial file's writer, hashing beside or where it writes: what it writes and hashes however
// the bytes come, across and at its blocks' edges and past its whole ring; what a cut leaves; a
// write that fails.
#include <gtest/gtest.h>

#include <cerrno>
#include <random>

#include "scratch.h"
#include "sources/part_writer.h"

namespace {

constexpr size_t mb = 1 << 20;

std::string noise(size_t n) {
  std::mt19937 gen(7);
  std::string s(n, '\0');
  for (char& c : s) c = char(gen());
  return s;
}

std::string sha256Of(std::string_view bytes) {
  Sha256 h;
  h.add(bytes);
  return h.hex();
}

// `bytes` added in pieces of `piece` bytes (the last one shorter).
void addInPieces(PartWriter& w, std::string_view bytes, size_t piece) {
  for (size_t at = 0; at < bytes.size(); at += piece) ASSERT_EQ(w.add(bytes.substr(at, piece)), 0);
}

}  // namespace

TEST(PartWriter, WritesAndHashesWhatIsAdded) {
  const std::string all = noise(9 * mb + 12345);
  const struct {
    const char* what;
    size_t held;  // already in the file: only hashed
    size_t size;
    size_t piece;
  } cases[] = {
      {"nothing", 0, 0, 1},
      {"a few bytes", 0, 100, 7},
      {"curl's pieces, the ring turned over", 0, all.size(), 16384},
      {"pieces that end at blocks' edges", 0, 6 * mb, mb},
      {"a piece larger than the ring", 0, all.size(), all.size()},
      {"resumed in the middle of a block", mb + 12345, all.size(), 100000},
      {"resumed at a block's edge", 2 * mb, 5 * mb, 65536},
  };
  for (bool beside : {true, false}) {
    for (const auto& c : cases) {
      Scratch s;
      const std::string bytes = all.substr(0, c.size);
      const std::filesystem::path file = s / "archive.zip.part";
      writeFile(file, bytes.substr(0, c.held));
      PartWriter w(beside);
      addInPieces(w, std::string_view(bytes).substr(0, c.held), 1 << 20);
      w.open(openFile(pathText(file), "ab"));
      EXPECT_TRUE(w.isOpen()) << c.what;
      addInPieces(w, std::string_view(bytes).substr(c.held), c.piece);
      EXPECT_EQ(w.close(), 0) << c.what;
      EXPECT_FALSE(w.isOpen()) << c.what;
      EXPECT_EQ(w.hex(), sha256Of(bytes)) << c.what << (beside ? "" : ", hashed where written");
      EXPECT_TRUE(readFile(file) == bytes) << c.what << (beside ? "" : ", hashed where written");
    }
  }
}

// A cut download: what arrived, held in a block or not, is in the file once the writer goes.
TEST(PartWriter, WhatIsHeldIsWrittenWhenTheWriterGoes) {
  Scratch s;
  const std::string bytes = noise(2 * mb + 777);
  const std::filesystem::path file = s / "archive.zip.part";
  for (bool beside : {true, false}) {
    {
      PartWriter w(beside);
      w.open(openFile(pathText(file), "wb"));
      addInPieces(w, bytes, 16384);
    }
    EXPECT_TRUE(readFile(file) == bytes) << beside;
  }
}

// The errno value of the write comes back: at the block that fills, or at the close.
TEST(PartWriter, FailedWrite) {
  Scratch s;
  const std::filesystem::path file = s / "read-only";
  writeFile(file, "x");
  for (size_t n : {size_t(100), 2 * mb}) {
    PartWriter w;
    w.open(openFile(pathText(file), "rb"));
    int err = w.add(noise(n));
    if (n == 100) {
      EXPECT_EQ(err, 0);
      err = w.close();
    }
    EXPECT_EQ(err, EBADF) << n;
  }
}
