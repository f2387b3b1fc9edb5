// hand_zip.cpp: ZIP records written by hand, deflate data through zlib.
#include "hand_zip.h"

#include <zlib.h>

#include <stdexcept>

namespace handzip {

namespace {

// Appends the low `bytes` bytes of `v`, least significant first, and drops the rest: le(out,
// 0x04034b50, 4) adds 50 4b 03 04.
void le(std::string& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xff);
}

// Raw deflate data of `in`; with `flush`, ended by a full flush so that copies of it can follow
// one another, else finished.
std::string deflateRaw(const std::string& in, bool flush) {
  z_stream z{};
  // Negative window bits give raw deflate data without zlib's header and checksum, which is what a
  // ZIP entry holds.
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  // A single deflate call has to fit everything, so there is room beyond the bound for the flush's
  // marker.
  std::string out(deflateBound(&z, uLong(in.size())) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = uInt(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  int rc = deflate(&z, flush ? Z_FULL_FLUSH : Z_FINISH);
  if (rc != (flush ? Z_OK : Z_STREAM_END)) throw std::runtime_error("deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

uint32_t crcOf(const std::string& s) {
  return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(s.data()), uInt(s.size())));
}

}  // namespace

Record stored(const std::string& name, const std::string& content) {
  return {name, content, 0, content.size(), crcOf(content)};
}

Record deflated(const std::string& name, const std::string& content) {
  return {name, deflateRaw(content, false), 8, content.size(), crcOf(content)};
}

// Repeats one compressed MiB instead of compressing `n` bytes: 2.5 MiB becomes two copies of
// `piece`, a part of 524288 bytes and the closing block. For 0 only the closing block is written
// and the CRC stays 0.
Record zeros(const std::string& name, uint64_t n) {
  const uint64_t block = 1 << 20;
  const std::string zero(block, '\0');
  const std::string piece = deflateRaw(zero, true);
  const uLong pieceCrc = crc32(0, reinterpret_cast<const Bytef*>(zero.data()), uInt(block));
  Record r{name, "", 8, n, 0};
  uLong crc = 0;
  for (uint64_t left = n; left > 0;) {
    uint64_t part = left < block ? left : block;
    if (part == block) {
      r.data += piece;
      // Works out the CRC of the joined data from the two CRCs and the second part's length,
      // without reading the zeros again.
      crc = crc32_combine(crc, pieceCrc, z_off_t(block));
    } else {
      r.data += deflateRaw(zero.substr(0, part), true);
      crc = crc32_combine(crc, crc32(0, reinterpret_cast<const Bytef*>(zero.data()), uInt(part)), z_off_t(part));
    }
    left -= part;
  }
  // Flushed pieces never carry the final-block mark, so an empty finished stream ends the data.
  r.data += deflateRaw("", false);
  r.crc = uint32_t(crc);
  return r;
}

std::string archive(const std::vector<Record>& records) {
  const uint64_t big = 0xffffffff;
  std::string out, central;
  std::vector<uint64_t> offsets;
  for (const Record& r : records) {
    // `offsets` holds only the records already passed, so `sharesWith` must be the index of an
    // earlier one.
    uint64_t comp = r.sharesWith >= 0 ? records[size_t(r.sharesWith)].data.size() : r.data.size();
    uint64_t offset = r.sharesWith >= 0 ? offsets[size_t(r.sharesWith)] : out.size();
    offsets.push_back(offset);
    // The value 0xffffffff itself means "see the ZIP64 field", so a size of exactly that is wide
    // too.
    bool wide = r.size >= big || comp >= big || offset >= big;
    std::string extra;
    if (wide) {
      le(extra, 1, 2);
      // Three values of 8 bytes; one wide value moves all three here, matching the markers that
      // `head` writes.
      le(extra, 24, 2);
      le(extra, r.size, 8);
      le(extra, comp, 8);
      le(extra, offset, 8);
    }
    auto head = [&](std::string& to, bool local) {
      le(to, local ? 0x04034b50 : 0x02014b50, 4);
      if (!local) le(to, (3 << 8) | 45, 2);  // made on Unix
      le(to, wide ? 45 : 20, 2);
      le(to, 0x0800, 2);  // UTF-8 names
      le(to, r.method, 2);
      le(to, 0, 4);  // time and date
      le(to, r.crc, 4);
      le(to, wide ? big : comp, 4);
      le(to, wide ? big : r.size, 4);
      le(to, r.name.size(), 2);
      // The local record's ZIP64 field holds the two sizes only.
      le(to, local && wide ? 20 : extra.size(), 2);
      if (!local) {
        le(to, 0, 2);  // comment
        le(to, 0, 2);  // disk
        le(to, 0, 2);  // internal attributes
        // The Unix mode sits in the upper half: 0100644 becomes 0x81a40000.
        le(to, uint64_t(r.mode) << 16, 4);
        le(to, wide ? big : offset, 4);
      }
      to += r.name;
      if (local && wide) {
        le(to, 1, 2);
        le(to, 16, 2);
        le(to, r.size, 8);
        le(to, comp, 8);
      } else if (!local) {
        to += extra;
      }
    };
    // A sharing record gets only a central entry, which leads to the earlier record's local
    // header.
    if (r.sharesWith < 0) {
      head(out, true);
      out += r.data;
    }
    head(central, false);
  }
  // Taken before `central` is appended, as this is where the directory starts.
  uint64_t at = out.size();
  out += central;
  le(out, 0x06054b50, 4);
  le(out, 0, 4);  // disks
  le(out, records.size(), 2);
  le(out, records.size(), 2);
  le(out, central.size(), 4);
  le(out, at, 4);
  le(out, 0, 2);  // comment
  return out;
}

}  // namespace handzip
