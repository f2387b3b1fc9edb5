// hand_zip.h: ZIP archives written record by record, so that they can say what a test needs and
// no archiver writes: sizes their data does not have, or many entries over one stream of data.
// Small archives stand for huge ones: nothing the records declare is ever held in memory.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace handzip {

struct Record {
  std::string name;
  std::string data;  // as stored: raw bytes (method 0) or raw deflate data (method 8)
  uint16_t method = 0;
  uint64_t size = 0;        // the declared uncompressed size
  uint32_t crc = 0;         // the declared CRC-32 of the uncompressed data
  uint32_t mode = 0100644;  // made on Unix: type and permission bits
  int sharesWith = -1;      // points at the local record and data of this earlier record instead
};

// `content` kept as it is, with its true size and CRC.
Record stored(const std::string& name, const std::string& content);
// `content` deflated, with its true size and CRC.
Record deflated(const std::string& name, const std::string& content);
// `n` zero bytes deflated, made without holding them: a few kilobytes per gigabyte.
Record zeros(const std::string& name, uint64_t n);

// The archive's bytes: local records and data in order, then the central directory. Sizes and
// offsets past 32 bits get ZIP64 fields.
std::string archive(const std::vector<Record>& records);

}  // namespace handzip
