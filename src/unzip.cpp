// unzip.cpp: unpacking a source archive into its folder, the top folder dropped, entry by entry.
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <unordered_set>

#include "entry_path.h"
#include "fetch.h"
#include "os.h"

namespace fs = std::filesystem;

namespace {

// Paths and entry names are UTF-8 text on every system.
std::string text(const fs::path& p) {
  std::u8string u = p.u8string();
  return std::string(u.begin(), u.end());
}
fs::path pathOf(std::string_view s) { return fs::path(std::u8string(s.begin(), s.end())); }

Error systemError(const std::string& path, int err) { return {path + ": " + std::strerror(err)}; }
Error systemError(const std::string& path, const std::error_code& ec) { return {path + ": " + ec.message()}; }

struct Kind {
  bool folder = false, link = false;
  unsigned perm = 0;
};

// The entry's kind and permission bits from the system that made it.
Kind kindOf(zip_t* za, zip_uint64_t i, std::string_view name) {
  Kind k;
  zip_uint8_t made = 0;
  zip_uint32_t attr = 0;
  if (zip_file_get_external_attributes(za, i, 0, &made, &attr) == 0) {
    if (made == ZIP_OPSYS_UNIX || made == ZIP_OPSYS_OS_X) {
      unsigned mode = attr >> 16;
      k.folder = (mode & 0170000) == 0040000;
      k.link = (mode & 0170000) == 0120000;
      k.perm = mode & 0777;
    } else if (made == ZIP_OPSYS_DOS || made == ZIP_OPSYS_WINDOWS_NTFS || made == ZIP_OPSYS_VFAT) {
      k.folder = (attr & 0x10) != 0;
      k.perm = k.folder ? 0777 : 0666;
      if (attr & 0x01) k.perm &= ~0222u;
    }
  }
  if (name.ends_with("/")) k.folder = true;
  return k;
}

// Folders made or found so far, so that each is looked at once.
class Folders {
 public:
  Failure make(const fs::path& p) {
    if (known.contains(p.native())) return {};
    std::error_code ec;
    if (!fs::is_directory(p, ec)) {
      fs::path parent = p.parent_path();
      if (!parent.empty() && parent != p)
        if (auto e = make(parent)) return e;
      if (fs::create_directory(p, ec)) {
        fs::permissions(p, fs::perms(0755), ec);
        if (ec) return systemError(text(p), ec);
      } else if (ec) {
        return systemError(text(p), ec);
      }
    }
    known.insert(p.native());
    return {};
  }

 private:
  std::unordered_set<fs::path::string_type> known;
};

using ZipFile = std::unique_ptr<zip_file_t, decltype(&zip_fclose)>;

// Writes the entry's data into `p` and gives it `mode`. The reader checks the CRC-32 and the
// length when the data has been read to its end; on a failure the partly written file stays.
Failure extract(zip_t* za, zip_uint64_t i, const fs::path& p, unsigned mode) {
  ZipFile f(zip_fopen_index(za, i, 0), &zip_fclose);
  if (!f) return Error{zip_strerror(za)};
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  if (!out) return systemError(text(p), errno);
  static constexpr size_t chunk = 64 * 1024;
  auto buf = std::make_unique_for_overwrite<char[]>(chunk);
  for (;;) {
    zip_int64_t n = zip_fread(f.get(), buf.get(), chunk);
    if (n < 0) return Error{zip_file_strerror(f.get())};
    if (n == 0) break;
    if (!out.write(buf.get(), std::streamsize(n))) return systemError(text(p), errno);
  }
  out.close();
  if (!out) return systemError(text(p), errno);
  std::error_code ec;
  fs::permissions(p, fs::perms(mode), ec);
  if (ec) return systemError(text(p), ec);
  return {};
}

}  // namespace

Failure unzip(const fs::path& zipPath, const fs::path& dest) {
  int code = 0;
  std::unique_ptr<zip_t, decltype(&zip_discard)> za(zip_open(text(zipPath).c_str(), ZIP_RDONLY, &code),
                                                     &zip_discard);
  if (!za) {
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    Error e{zip_error_strerror(&err)};
    zip_error_fini(&err);
    return e;
  }
  std::string root = cleanPath(text(dest), windows);
  Folders folders;
  zip_int64_t count = zip_get_num_entries(za.get(), 0);
  for (zip_int64_t n = 0; n < count; ++n) {
    auto i = zip_uint64_t(n);
    const char* raw = zip_get_name(za.get(), i, ZIP_FL_ENC_RAW);
    if (raw == nullptr) return Error{zip_strerror(za.get())};
    std::string_view name = raw;
    Landing l = landing(root, name, windows);
    if (l.kind == Landing::skipped) continue;
    if (l.kind == Landing::outside) return Error{std::string(name) + ": a path outside the folder"};
    Kind k = kindOf(za.get(), i, name);
    fs::path p = pathOf(l.path);
    if (k.folder) {
      if (auto e = folders.make(p)) return e;
      continue;
    }
    if (k.link) continue;
    if (auto e = folders.make(p.parent_path())) return e;
    if (auto e = extract(za.get(), i, p, 0644 | (k.perm & 0111))) return e;
  }
  return {};
}
