// unzip.cpp: unpacking a source archive into its folder, the top folder dropped. The archive is
// checked as a whole first: entries that overlap, or files that need more than the free space,
// refuse it before anything is written. Entries are then checked and folders made in the
// archive's order, one element at a time without following a link; the files are written on a
// few threads, each with its own handle of the archive.
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>
#include <vector>

#include "base/os.h"
#include "base/paths.h"
#include "sources/entry_path.h"
#include "sources/fetch.h"
#include "sources/free_space.h"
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
// archive holds; and the folders they go into, each held open until then.
constexpr size_t batchSize = 2048;
constexpr size_t batchFolders = 256;
constexpr char sep = windows ? '\\' : '/';

SourceError unpackError(Error e) { return {std::move(e), SourceError::unpack}; }
const Error cancelled{"cancelled"};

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

std::uint64_t plus(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// The archive as a whole, before anything is written. Each entry has a local record of at least
// 30 bytes plus its data, and a central one of at least 46 bytes plus its name: when these add up
// to more than the archive holds, entries share their data (a zip bomb's overlap). And the files'
// declared sizes must fit in the space free at `dest`. Counts the files into `files`.
SourceFailure checkArchive(zip_t* za, const fs::path& zipPath, const fs::path& dest, std::uint64_t& fileCount) {
  std::uint64_t records = 22, files = 0;  // the end record
  zip_int64_t count = zip_get_num_entries(za, 0);
  for (zip_int64_t n = 0; n < count; ++n) {
    auto i = zip_uint64_t(n);
    zip_stat_t st;
    const char* raw = zip_get_name(za, i, ZIP_FL_ENC_RAW);
    if (raw == nullptr || zip_stat_index(za, i, 0, &st) != 0) return unpackError({zip_strerror(za)});
    std::string_view name = raw;
    records = plus(records, plus(76 + name.size(), (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0));
    size_t slash = name.find('/');
    Kind k = kindOf(za, i, name);
    if (slash != std::string_view::npos && slash + 1 < name.size() && !k.folder && !k.link &&
        (st.valid & ZIP_STAT_SIZE)) {
      files = plus(files, st.size);
      ++fileCount;
    }
  }
  std::error_code ec;
  std::uint64_t size = fs::file_size(zipPath, ec);
  if (!ec && records > size) return unpackError({"the archive's entries overlap"});
  if (auto e = needSpace(dest, files, "the source")) return e;
  return {};
}

Error refused(std::string_view name, const Refusal& r) {
  return r.link ? Error{std::string(name) + ": a path outside the folder"} : r.error;
}

using FolderPtr = std::shared_ptr<const Folder>;

// The folders below the destination, opened one element at a time and kept open along the way to
// the last one asked for, so that the entries of one folder cost no lookups between them. The
// destination itself is made when first needed.
class Folders {
 public:
  explicit Folders(fs::path dest) : dest_(std::move(dest)) {}

  bool isLast(std::string_view rel) const { return last_ && *last_ == rel; }

  // The folder at `rel` below the destination (elements separated by the system's separator,
  // empty for the destination), each element made when missing.
  std::expected<FolderPtr, Refusal> open(std::string_view rel) {
    if (isLast(rel)) return lastFolder_;
    if (!root_) {
      auto r = Folder::root(dest_);
      if (!r) return std::unexpected(r.error());
      root_ = std::make_shared<const Folder>(std::move(*r));
    }
    std::vector<std::string_view> elements;
    for (size_t from = 0; from < rel.size();) {
      size_t to = std::min(rel.find(sep, from), rel.size());
      elements.push_back(rel.substr(from, to - from));
      from = to + 1;
    }
    size_t k = 0;
    while (k < kept_.size() && k < elements.size() && kept_[k].name == elements[k]) ++k;
    kept_.resize(k);
    last_.reset();
    FolderPtr at = k == 0 ? root_ : kept_[k - 1].folder;
    for (size_t i = k; i < elements.size(); ++i) {
      auto next = at->child(std::string(elements[i]));
      if (!next) return std::unexpected(next.error());
      at = std::make_shared<const Folder>(std::move(*next));
      if (kept_.size() == i && i < keptDepth) kept_.push_back({std::string(elements[i]), at});
    }
    last_ = std::string(rel);
    lastFolder_ = at;
    return at;
  }

 private:
  // Descriptors held at most along the way; deeper folders are opened from the deepest held.
  static constexpr size_t keptDepth = 64;
  struct Level {
    std::string name;
    FolderPtr folder;
  };
  fs::path dest_;
  FolderPtr root_;
  std::vector<Level> kept_;
  std::optional<std::string> last_;
  FolderPtr lastFolder_;
};

// The files written so far, told to the watch at most a few times a second, by one thread at a time.
class Written {
 public:
  Written(const Watch& w, std::uint64_t files) : watch(w), total(files) {}
  void one() {
    std::uint64_t now = ++done;
    if (!watch) return;
    auto t = std::chrono::steady_clock::now();
    // The last file is always told; the others when no thread is telling one.
    std::unique_lock lock(mu, std::defer_lock);
    if (now == total) lock.lock();
    else if (!lock.try_lock() || t - told < std::chrono::milliseconds(250))
      return;
    told = t;
    watch({.unpacking = true, .done = now, .total = total});
  }

 private:
  const Watch& watch;
  const std::uint64_t total;
  std::atomic<std::uint64_t> done{0};
  std::mutex mu;
  std::chrono::steady_clock::time_point told;  // mu
};

struct Job {
  zip_uint64_t index;
  std::string name;  // as stored in the archive, for messages
  FolderPtr folder;
  std::string leaf;
  unsigned mode;
};

// Writes the entry's data into its file and gives it its mode. The reader checks the CRC-32 when
// the data has been read to its end; the length is checked here as it arrives, against the size
// the archive declares. On a failure the partly written file stays.
Failure extract(zip_t* za, const Job& j, const CancelFlag& cancel) {
  zip_stat_t st;
  if (zip_stat_index(za, j.index, 0, &st) != 0) return Error{zip_strerror(za)};
  ZipFile f(zip_fopen_index(za, j.index, 0), &zip_fclose);
  if (!f) return Error{zip_strerror(za)};
  auto out = OutFile::create(*j.folder, j.leaf, j.mode);
  if (!out) return refused(j.name, out.error());
  std::uint64_t left = (st.valid & ZIP_STAT_SIZE) ? st.size : UINT64_MAX;
  static constexpr size_t chunk = 64 * 1024;
  auto buf = std::make_unique_for_overwrite<char[]>(chunk);
  for (;;) {
    if (cancel.load(std::memory_order_relaxed)) return cancelled;
    zip_int64_t n = zip_fread(f.get(), buf.get(), chunk);
    if (n < 0) return Error{zip_file_strerror(f.get())};
    if (n == 0) break;
    if (std::uint64_t(n) > left) {
      if (auto e = out->write(buf.get(), size_t(left))) return e;
      return Error{j.name + ": more data than the archive declares"};
    }
    if (auto e = out->write(buf.get(), size_t(n))) return e;
    left -= std::uint64_t(n);
  }
  if ((st.valid & ZIP_STAT_SIZE) && left != 0) return Error{j.name + ": less data than the archive declares"};
  return out->finish(j.mode);
}

// Files waiting to be written. None of them is one file on disk with another, or with a folder
// made after it was planned, so they can be written in any order with the result of the
// archive's. Paths are known by their hashes: two that collide only make a flush come early.
class Batch {
 public:
  Batch(const fs::path& archive, zip_t* first, const CancelFlag& c, Written& w)
      : zipPath(archive), handles{first}, cancel(c), written(w) {}

  bool holds(std::uint64_t path) const { return paths.contains(path); }
  // Whether a planned file stands where `path` (which begins with `root` and a separator) or a
  // folder above it below `root` is to be.
  bool holdsAbove(std::string_view path, std::string_view root) const {
    if (paths.empty()) return false;
    PathHash h(windows);
    h.add(root);
    for (size_t from = root.size() + 1; from <= path.size();) {
      size_t to = std::min(path.find(sep, from), path.size());
      h.add(path.substr(from - 1, to - from + 1));
      if (holds(h.value())) return true;
      from = to + 1;
    }
    return false;
  }
  bool full(const FolderPtr& next) const {
    return jobs.size() == batchSize || (folders == batchFolders && next != jobs.back().folder);
  }
  void add(Job j, std::uint64_t path) {
    if (jobs.empty() || j.folder != jobs.back().folder) ++folders;
    paths.insert(path);
    jobs.push_back(std::move(j));
  }

  // Writes the files, stopping at the first failure in the archive's order: files after it are
  // not started, though those already being written on other threads are finished.
  Failure flush() {
    Failure e = jobs.size() < parallelFrom ? serial() : parallel();
    jobs.clear();
    paths.clear();
    folders = 0;
    return e;
  }

 private:
  Failure serial() {
    for (const Job& j : jobs) {
      if (auto e = extract(handles[0], j, cancel)) return e;
      written.one();
    }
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
        if (auto e = extract(za, jobs[n], cancel)) {
          std::scoped_lock lock(mu);
          if (n < failedAt) {
            failedAt = n;
            failure = e;
          }
          return;
        }
        written.one();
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
  const CancelFlag& cancel;
  Written& written;
  std::vector<Job> jobs;
  std::unordered_set<std::uint64_t> paths;
  size_t folders = 0;  // runs of jobs in one folder, an upper bound on the folders held
};

}  // namespace

SourceFailure unzip(const fs::path& zipPath, const fs::path& dest, const CancelFlag& cancel, const Watch& watch) {
  auto za = openArchive(zipPath);
  if (!za) return unpackError(za.error());
  std::uint64_t files = 0;
  if (auto e = checkArchive(za->get(), zipPath, dest, files)) return e;
  const std::string root = cleanPath(pathText(dest), windows);
  Folders folders{pathOf(root)};
  Written written(watch, files);
  Batch batch(zipPath, za->get(), cancel, written);
  auto stop = [&](Error e) -> SourceFailure {
    if (auto first = batch.flush()) return unpackError(*first);
    return unpackError(std::move(e));
  };
  // The folder `path` (the destination, or below it), made as needed. A planned file where it or
  // a folder above it goes comes first in the archive, so it is written first.
  auto folderAt = [&](std::string_view path, std::string_view name) -> std::expected<FolderPtr, Error> {
    std::string_view rel = path.size() > root.size() ? path.substr(root.size() + 1) : std::string_view();
    if (!folders.isLast(rel) && batch.holdsAbove(path, root))
      if (auto e = batch.flush()) return std::unexpected(*e);
    auto f = folders.open(rel);
    if (!f) return std::unexpected(refused(name, f.error()));
    return *f;
  };
  zip_int64_t count = zip_get_num_entries(za->get(), 0);
  for (zip_int64_t n = 0; n < count; ++n) {
    if (cancel.load(std::memory_order_relaxed)) return stop(cancelled);
    auto i = zip_uint64_t(n);
    const char* raw = zip_get_name(za->get(), i, ZIP_FL_ENC_RAW);
    if (raw == nullptr) return stop(Error{zip_strerror(za->get())});
    std::string_view name = raw;
    Landing l = landing(root, name, windows);
    if (l.kind == Landing::skipped) continue;
    if (l.kind == Landing::outside) return stop(Error{std::string(name) + ": a path outside the folder"});
    if (l.path.size() >= longestPath)
      return stop(Error{std::string(name) + ": a path longer than the system allows"});
    Kind k = kindOf(za->get(), i, name);
    if (k.folder) {
      if (auto f = folderAt(l.path, name); !f) return stop(f.error());
      continue;
    }
    if (k.link) continue;
    size_t cut = l.path.rfind(sep);
    auto f = folderAt(std::string_view(l.path).substr(0, cut), name);
    if (!f) return stop(f.error());
    std::uint64_t path = PathHash(windows).add(l.path).value();
    if (batch.holds(path) || batch.full(*f))
      if (auto e = batch.flush()) return unpackError(*e);
    batch.add({i, std::string(name), *f, l.path.substr(cut + 1), 0644 | (k.perm & 0111)}, path);
  }
  if (auto e = batch.flush()) return unpackError(*e);
  return {};
}
