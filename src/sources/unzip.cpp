// unzip.cpp: unpacking a source archive into its folder, the top folder dropped. Entries are
// checked and folders made in the archive's order; the files are then written on a few threads,
// each with its own handle of the archive.
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include "base/paths.h"
#include "sources/entry_path.h"
#include "sources/fetch.h"
#include "base/os.h"
#include "base/paths.h"
#include "sources/out_file.h"

namespace fs = std::filesystem;

namespace {

using Archive = std::unique_ptr<zip_t, decltype(&zip_discard)>;
using ZipFile = std::unique_ptr<zip_file_t, decltype(&zip_fclose)>;

// Every handle holds the whole central directory, so a few threads are worth their memory.
constexpr unsigned maxThreads = 2;
// Below this many files a second handle costs more than it saves.
constexpr size_t parallelFrom = 64;
// Files planned at most before they are written, so that memory stays flat however many the
// archive holds.
constexpr size_t batchSize = 2048;

Error systemError(const fs::path& p, const std::error_code& ec) { return {pathText(p) + ": " + ec.message()}; }

Result<Archive> openArchive(const fs::path& zipPath) {
  int code = 0;
  Archive za(zip_open(pathText(zipPath).c_str(), ZIP_RDONLY, &code), &zip_discard);
  if (za) return za;
  zip_error_t err;
  zip_error_init_with_code(&err, code);
  Error e{zip_error_strerror(&err)};
  zip_error_fini(&err);
  return std::unexpected(e);
}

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
  bool known(const fs::path& p) const { return seen.contains(p.native()); }
  Failure make(const fs::path& p) {
    if (known(p)) return {};
    std::error_code ec;
    if (!fs::is_directory(p, ec)) {
      fs::path parent = p.parent_path();
      if (!parent.empty() && parent != p)
        if (auto e = make(parent)) return e;
      if (fs::create_directory(p, ec)) {
        fs::permissions(p, fs::perms(0755), ec);
        if (ec) return systemError(p, ec);
      } else if (ec) {
        return systemError(p, ec);
      }
    }
    seen.insert(p.native());
    return {};
  }

 private:
  std::unordered_set<fs::path::string_type> seen;
};

// Writes the entry's data into `p` and gives it `mode`. The reader checks the CRC-32 and the
// length when the data has been read to its end; on a failure the partly written file stays.
Failure extract(zip_t* za, zip_uint64_t i, const fs::path& p, unsigned mode) {
  ZipFile f(zip_fopen_index(za, i, 0), &zip_fclose);
  if (!f) return Error{zip_strerror(za)};
  auto out = OutFile::create(p, mode);
  if (!out) return out.error();
  static constexpr size_t chunk = 64 * 1024;
  auto buf = std::make_unique_for_overwrite<char[]>(chunk);
  for (;;) {
    zip_int64_t n = zip_fread(f.get(), buf.get(), chunk);
    if (n < 0) return Error{zip_file_strerror(f.get())};
    if (n == 0) break;
    if (auto e = out->write(buf.get(), size_t(n))) return e;
  }
  return out->finish(mode);
}

struct Job {
  zip_uint64_t index;
  fs::path path;
  unsigned mode;
};

// Files waiting to be written. None of them shares a path with another or with a folder made
// after it was planned, so they can be written in any order with the result of the archive's.
class Batch {
 public:
  Batch(const fs::path& archive, zip_t* first) : zipPath(archive), handles{first} {}

  bool holds(const fs::path& p) const { return paths.contains(p.native()); }
  size_t size() const { return jobs.size(); }
  void add(Job j) {
    paths.insert(j.path.native());
    jobs.push_back(std::move(j));
  }

  // Writes the files, stopping at the first failure in the archive's order: files after it are
  // not started, though those already being written on other threads are finished.
  Failure flush() {
    Failure e = jobs.size() < parallelFrom ? serial() : parallel();
    jobs.clear();
    paths.clear();
    return e;
  }

 private:
  Failure serial() {
    for (const Job& j : jobs)
      if (auto e = extract(handles[0], j.index, j.path, j.mode)) return e;
    return {};
  }

  Failure parallel() {
    std::atomic<size_t> next{0};
    std::mutex mu;
    size_t failedAt = SIZE_MAX;  // mu
    Failure failure;             // mu
    auto work = [&](zip_t* za) {
      for (size_t n; (n = next++) < jobs.size();) {
        {
          std::scoped_lock lock(mu);
          if (n > failedAt) return;
        }
        if (auto e = extract(za, jobs[n].index, jobs[n].path, jobs[n].mode)) {
          std::scoped_lock lock(mu);
          if (n < failedAt) {
            failedAt = n;
            failure = e;
          }
          return;
        }
      }
    };
    unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, maxThreads);
    if (handles.size() < threads) handles.resize(threads, nullptr);
    zip_t* mine = handles[0];
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) {
      try {
        pool.emplace_back([&, t] {
          if (zip_t* za = handle(t)) work(za);
        });
      } catch (const std::system_error&) {
        break;  // fewer threads, same work
      }
    }
    work(mine);
    for (std::thread& t : pool) t.join();
    return failure;
  }

  // The handle of thread `t`, opened once for all batches. Opening reads the central directory,
  // which converts each entry's time through the C library's time-zone lock: one at a time.
  zip_t* handle(unsigned t) {
    std::scoped_lock lock(opening);
    if (handles[t] == nullptr) {
      auto a = openArchive(zipPath);
      if (!a) return nullptr;
      owned.push_back(std::move(*a));
      handles[t] = owned.back().get();
    }
    return handles[t];
  }

  const fs::path& zipPath;
  std::mutex opening;
  std::vector<zip_t*> handles;  // sized before the threads start; entries under opening
  std::vector<Archive> owned;   // opening
  std::vector<Job> jobs;
  std::unordered_set<fs::path::string_type> paths;
};

}  // namespace

Failure unzip(const fs::path& zipPath, const fs::path& dest) {
  auto za = openArchive(zipPath);
  if (!za) return za.error();
  std::string root = cleanPath(pathText(dest), windows);
  Folders folders;
  Batch batch(zipPath, za->get());
  // A folder where a planned file goes: the file comes first in the archive, so it is written first.
  auto makeFolder = [&](const fs::path& p) -> Failure {
    if (!folders.known(p))
      for (fs::path q = p; !q.empty() && q != q.parent_path(); q = q.parent_path())
        if (batch.holds(q)) {
          if (auto e = batch.flush()) return e;
          break;
        }
    return folders.make(p);
  };
  auto stop = [&](Error e) -> Failure {
    if (auto first = batch.flush()) return first;
    return e;
  };
  zip_int64_t count = zip_get_num_entries(za->get(), 0);
  for (zip_int64_t n = 0; n < count; ++n) {
    auto i = zip_uint64_t(n);
    const char* raw = zip_get_name(za->get(), i, ZIP_FL_ENC_RAW);
    if (raw == nullptr) return stop(Error{zip_strerror(za->get())});
    std::string_view name = raw;
    Landing l = landing(root, name, windows);
    if (l.kind == Landing::skipped) continue;
    if (l.kind == Landing::outside) return stop(Error{std::string(name) + ": a path outside the folder"});
    Kind k = kindOf(za->get(), i, name);
    fs::path p = pathOf(l.path);
    if (k.folder) {
      if (auto e = makeFolder(p)) return stop(*e);
      continue;
    }
    if (k.link) continue;
    if (auto e = makeFolder(p.parent_path())) return stop(*e);
    if (batch.holds(p) || batch.size() == batchSize)
      if (auto e = batch.flush()) return e;
    batch.add({i, p, 0644 | (k.perm & 0111)});
  }
  return batch.flush();
}
