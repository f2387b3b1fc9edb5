// part_writer.h: what a download receives, into its partial file and through SHA-256. The bytes
// are copied once, into a ring of a few large blocks: a full block is written with one call and
// hashed on a thread beside the transfer while the next one fills, and is filled again only once
// hashed, so that memory stays flat when the hash falls behind. Without a thread to spare, each
// block is hashed where it is written.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "base/open_file.h"
#include "sources/sha256.h"

class PartWriter {
 public:
  // `beside`: the hash on a thread of its own, when one can start; false: each block hashed where
  // it is written, as when none can.
  explicit PartWriter(bool beside = true);
  // Writes what it holds and closes the file, failures ignored: a cut download keeps what arrived.
  ~PartWriter();
  PartWriter(const PartWriter&) = delete;
  PartWriter& operator=(const PartWriter&) = delete;

  // Until then, what is added is only hashed: the bytes the partial file holds already.
  void open(FilePtr file);
  bool isOpen() const { return out != nullptr; }
  // Hashes `b` and, once a file is open, appends it there. 0, else the errno value of a write
  // that failed.
  int add(std::string_view b);
  // Writes what it holds and closes the file: 0, else an errno value.
  int close();
  // The digest of all that was added; the writer is spent afterwards.
  std::string hex();

 private:
  struct Block {
    std::unique_ptr<char[]> bytes;
    size_t used = 0;
  };
  Block idleBlock();
  int handOn();
  void hashing();
  // Hashes `b` and puts it back among the idle blocks.
  void hashed(Block b);
  void finish();

  FilePtr out;
  Block filling;  // the transfer's
  Sha256 hash;    // the worker's until it is joined
  std::mutex mu;
  std::condition_variable ready, room;
  std::deque<Block> full;  // mu: to be hashed
  std::deque<Block> idle;  // mu: hashed, to be filled again
  size_t made = 0;         // mu: blocks allocated
  bool ending = false;     // mu
  std::thread worker;      // last: it starts once the rest stands
};
