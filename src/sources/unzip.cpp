// unzip.cpp: unpacking a source archive into its folder, the top folder dropped. The archive is
// checked as a whole first: entries that overlap, or files that need more than the free space,
// refuse it before anything is written. Entries are then checked and folders made in the
// archive's order, one element at a time, a link followed only where it leads inside; the files
// are written in batches on a few threads, through the archive's one handle, while the next batch
// is planned. A file that stands as the last unpacking of the same archive left it, by the record
// that unpacking kept, is not written again.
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
#include "sources/unpack_record.h"

namespace fs = std::filesystem;

namespace {

using Archive = std::unique_ptr<zip_t, decltype(&zip_discard)>;

// Making files is the file system's work on its metadata, which spreads over threads.
constexpr unsigned maxThreads = 8;
// Up to this many entries, a handle's directory is small enough for each of a few threads to have
// its own; beyond, the threads share one.
constexpr zip_int64_t ownHandlesUpTo = 1 << 16;
constexpr unsigned threadsWithOwnHandles = 4;
// Below this many files, starting threads costs more than they save.
constexpr size_t parallelFrom = 64;
// Files planned at most per batch, so that memory stays flat however many the archive holds (two
// batches at a time); and the folders they go into, each held open until written.
constexpr size_t batchSize = 8192;
constexpr size_t batchFolders = 128;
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

using FolderPtr = std::shared_ptr<const Folder>;

// A folder below the destination, and its path there with the links on the way resolved.
struct Place {
  FolderPtr folder;
  std::string real;  // relative to the destination, elements separated by the system's separator
};

// Links followed at most on the way to one entry, as the system itself does.
constexpr int mostLinks = 40;

// The folders below the destination, opened one element at a time and kept open along the way to
// the last one asked for, so that the entries of one folder cost no lookups between them. The
// destination itself is made when first needed. A link on the way (a setup's `lib -> lib64`) is
// followed when it leads to a place inside the destination, which is then opened in the same way.
class Folders {
 public:
  // Each folder opened and each link followed go into `recorder`.
  Folders(std::string root, StampRecorder& recorder) : root_(std::move(root)), recorder_(recorder) {}

  const std::string& root() const { return root_; }
  bool isLast(std::string_view rel) const { return last_ && *last_ == rel; }
  std::string full(std::string_view rel) const { return rel.empty() ? root_ : root_ + sep + std::string(rel); }

  // The folder at `rel` below the destination (empty for the destination), each element made when
  // missing. `entry` names the archive's entry in the reason of a refusal.
  std::expected<Place, Error> open(std::string_view rel, std::string_view entry) {
    if (isLast(rel)) return lastPlace_;
    if (!root_folder_) {
      auto r = Folder::root(pathOf(root_));
      if (!r) return std::unexpected(r.error().error);
      root_folder_ = std::make_shared<const Folder>(std::move(*r));
      std::error_code ec;
      fs::path real = fs::canonical(pathOf(root_), ec);
      if (!ec) realRoot_ = cleanPath(pathText(real), windows);
    }
    std::string want(rel);
    for (int links = 0;;) {
      auto step = walk(want);
      if (step.folder) {
        last_ = std::string(rel);
        lastPlace_ = {step.folder, want};
        return lastPlace_;
      }
      if (!step.link) return std::unexpected(step.failure);
      if (++links > mostLinks) return std::unexpected(Error{std::string(entry) + ": too many links at " + step.at});
      auto landed = step.target ? inside(step.parent, *step.target) : std::nullopt;
      if (!landed) return std::unexpected(outsideThrough(entry, step.at));
      recorder_.link(step.rel, *step.target);
      want = landed->empty() && !step.rest.empty() ? step.rest.substr(1) : *landed + step.rest;
    }
  }

  // Where a link in the folder `parentRel` that holds `target` leads below the destination, or
  // nothing when it leads outside.
  std::optional<std::string> inside(std::string_view parentRel, const std::string& target) const {
    bool absolute = windows ? target.find(':') != std::string::npos || target.starts_with('\\')
                            : target.starts_with('/');
    std::string joined = cleanPath(absolute ? target : full(parentRel) + sep + target, windows);
    for (const std::string& r : {root_, realRoot_}) {
      if (r.empty()) continue;
      if (joined == r) return std::string();
      if (joined.starts_with(r + sep)) return joined.substr(r.size() + 1);
    }
    return std::nullopt;
  }

  static Error outsideThrough(std::string_view entry, std::string_view link) {
    return {std::string(entry) + ": a path outside the folder, through the link " + std::string(link)};
  }

 private:
  // How far a walk came: the folder, or a failure, or a link at `at` (in the folder `parent`),
  // with the rest of the way after it (empty, or a separator and more elements).
  struct Step {
    FolderPtr folder;
    Error failure;
    bool link = false;
    std::string at, rel, parent, rest;  // the link's full path and its path below the destination
    std::optional<std::string> target;
  };

  Step walk(std::string_view rel) {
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
    FolderPtr at = k == 0 ? root_folder_ : kept_[k - 1].folder;
    for (size_t i = k; i < elements.size(); ++i) {
      std::string name(elements[i]);
      auto next = at->child(name);
      if (!next && next.error().link) {
        Step s{.link = true, .target = at->linkTarget(name)};
        size_t end = size_t(elements[i].data() - rel.data());
        s.parent = std::string(rel.substr(0, end == 0 ? 0 : end - 1));
        s.rel = std::string(rel.substr(0, end + name.size()));
        s.at = full(s.rel);
        s.rest = std::string(rel.substr(end + name.size()));
        return s;
      }
      if (!next) return {.failure = next.error().error};
      at = std::make_shared<const Folder>(std::move(*next));
      recorder_.folder(rel.substr(0, size_t(elements[i].data() - rel.data()) + name.size()), *at);
      if (kept_.size() == i && i < keptDepth) kept_.push_back({name, at});
    }
    return {.folder = at};
  }

  // Descriptors held at most along the way; deeper folders are opened from the deepest held.
  static constexpr size_t keptDepth = 64;
  struct Level {
    std::string name;
    FolderPtr folder;
  };
  std::string root_, realRoot_;
  StampRecorder& recorder_;
  FolderPtr root_folder_;
  std::vector<Level> kept_;
  std::optional<std::string> last_;
  Place lastPlace_;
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
  std::string at;  // the file's path below the destination
  // The file's stamp once written; set from the start for one that stands as an earlier
  // unpacking of this archive left it, and is not written again.
  std::optional<FileStamp> now;
};

// The archive's one handle, shared by the threads that write: libzip reads through it one call
// at a time, while the files are made and written outside the lock. A handle holds the whole
// central directory, so a second one would double the memory of a large archive.
struct Reader {
  explicit Reader(zip_t* archive) : za(archive) {}
  zip_t* za;
  std::mutex mu;
};

constexpr size_t chunk = 64 * 1024;

// One entry's data as it is read: a chunk at a time under the reader's lock, the entry opened with
// its first chunk and closed with its last, so that a small file costs one hold of the lock.
class EntryData {
 public:
  EntryData(Reader& r, zip_uint64_t index) : reader(r), i(index) {}
  EntryData(const EntryData&) = delete;
  EntryData& operator=(const EntryData&) = delete;
  ~EntryData() {
    if (f == nullptr) return;
    std::scoped_lock lock(reader.mu);
    zip_fclose(f);
  }

  // The next chunk into `buf`: its length, 0 at the end, or the reader's failure (the CRC-32
  // test's among them, made as the end is reached).
  std::expected<size_t, Error> next(char* buf) {
    if (ended) return late ? std::expected<size_t, Error>(std::unexpected(*late)) : 0;
    std::scoped_lock lock(reader.mu);
    if (f == nullptr) {
      if (zip_stat_index(reader.za, i, 0, &st) != 0) return std::unexpected(Error{zip_strerror(reader.za)});
      f = zip_fopen_index(reader.za, i, 0);
      if (f == nullptr) return std::unexpected(Error{zip_strerror(reader.za)});
    }
    // zip_fread fills the whole chunk unless the data ends first. The tests at the end fail with
    // the read after it, whose failure comes after this chunk, as it would have come by itself.
    zip_int64_t n = zip_fread(f, buf, chunk);
    if (n < 0) return std::unexpected(Error{zip_file_strerror(f)});
    if (size_t(n) < chunk) {
      char more;
      if (zip_fread(f, &more, 1) < 0) late = Error{zip_file_strerror(f)};
      ended = true;
      zip_fclose(f);
      f = nullptr;
    }
    return size_t(n);
  }
  // The size the archive declares, once the first chunk was read.
  std::uint64_t declared() const { return (st.valid & ZIP_STAT_SIZE) ? st.size : UINT64_MAX; }

 private:
  Reader& reader;
  zip_uint64_t i;
  zip_file_t* f = nullptr;
  zip_stat_t st{};
  bool ended = false;
  std::optional<Error> late;
};

// Writes the entry's data into its file and gives it its mode. The reader checks the CRC-32 when
// the data has been read to its end; the length is checked here as it arrives, against the size
// the archive declares. On a failure a new file stays partly written; a file it was to replace
// stays as it was. A replacement is staged in `staging`.
Failure extract(Reader& r, Job& j, const Folder* staging, const CancelFlag& cancel, char* buf) {
  EntryData data(r, j.index);
  // The first chunk before the file: an entry that cannot be read leaves nothing behind.
  auto n = data.next(buf);
  if (!n) return n.error();
  auto out = OutFile::create(*j.folder, j.leaf, j.mode, staging);
  if (!out && out.error().link) return Folders::outsideThrough(j.name, pathText(j.folder->path() / pathOf(j.leaf)));
  if (!out) return out.error().error;
  const std::uint64_t declared = data.declared();
  std::uint64_t written = 0;
  for (; n && *n > 0; n = data.next(buf)) {
    if (cancel.load(std::memory_order_relaxed)) return cancelled;
    if (*n > declared - written) {
      if (auto e = out->write(buf, size_t(declared - written))) return e;
      return Error{j.name + ": more data than the archive declares"};
    }
    if (auto e = out->write(buf, *n)) return e;
    written += *n;
  }
  if (!n) return n.error();
  if (declared != UINT64_MAX && written != declared) return Error{j.name + ": less data than the archive declares"};
  if (auto e = out->finish(j.mode)) return e;
  j.now = j.folder->stamp(j.leaf);
  return {};
}

// Files waiting to be written. None of them is one file on disk with another, or with a folder
// made after it was planned, so they can be written in any order with the result of the
// archive's. Paths are known by their hashes: two that collide only make a flush come early.
struct Batch {
  std::vector<Job> jobs;
  std::unordered_set<std::uint64_t> paths;
  size_t folders = 0;  // runs of jobs in one folder, an upper bound on the folders held
  size_t toWrite = 0;  // jobs whose file is to be written
};

// Writes one batch on threads of its own while the next one is planned. Each thread takes a run of
// files in one folder at a time: files made in one folder wait for each other on the folder's
// lock, files in different folders do not. A batch stops at its first failure in the archive's
// order: files after it are not started, though those already being written are finished.
class Writing {
 public:
  // `ownHandles`: each thread reads through a handle of its own, so that entries inflate side by
  // side; worth the memory only while the archive's directory is small.
  Writing(Reader& r, const fs::path& archive, bool ownHandles, const Folder* s, const CancelFlag& c, Written& w)
      : reader(r), zipPath(archive), own(ownHandles ? threadsWithOwnHandles : 0), staging(s), cancel(c), written(w) {}

  // Starts writing `b`, which stays untouched until wait() returns.
  void start(Batch& b) {
    batch = &b;
    runs.clear();
    for (size_t n = 0; n < b.jobs.size(); ++n)
      if (n == 0 || b.jobs[n].folder != b.jobs[n - 1].folder) runs.push_back(n);
    runs.push_back(b.jobs.size());
    nextRun = 0;
    failedAt = SIZE_MAX;
    failure.reset();
    unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u,
                                  own.empty() ? maxThreads : unsigned(own.size()));
    for (unsigned t = 0; t < threads && t + 1 < runs.size(); ++t) {
      try {
        pool.emplace_back([this, t] { work(t); });
      } catch (const std::system_error&) {
        break;  // fewer threads, same work
      }
    }
    if (pool.empty()) work(sharedReader);
  }

  // Waits for the batch being written; its first failure.
  Failure wait() {
    for (std::thread& t : pool) t.join();
    pool.clear();
    batch = nullptr;
    Failure e = std::move(failure);
    failure.reset();
    return e;
  }

 private:
  static constexpr unsigned sharedReader = ~0u;

  // Thread `t`'s share of the batch; its reader is opened once it has a file to write.
  void work(unsigned t) {
    std::unique_ptr<char[]> buf;
    Reader* through = nullptr;
    for (size_t r; (r = nextRun++) + 1 < runs.size();) {
      for (size_t n = runs[r]; n < runs[r + 1]; ++n) {
        if (n > failedAt.load()) return;
        Job& j = batch->jobs[n];
        if (j.now) {
          written.one();
          continue;
        }
        if (!through) {
          through = &readerOf(t);
          buf = std::make_unique_for_overwrite<char[]>(chunk);
        }
        if (auto e = extract(*through, j, staging, cancel, buf.get())) {
          std::scoped_lock lock(mu);
          if (n < failedAt.load()) {
            failedAt = n;
            failure = e;
          }
          return;
        }
        written.one();
      }
    }
  }

  // The reader of thread `t`: its own, opened once for all batches, or the shared one. Opening
  // reads the central directory, which converts each entry's time through the C library's
  // time-zone lock: one at a time.
  Reader& readerOf(unsigned t) {
    if (t >= own.size()) return reader;
    std::scoped_lock lock(opening);
    if (!own[t]) {
      auto a = openArchive(zipPath);
      if (!a) return reader;
      own[t] = std::make_unique<Reader>(a->get());
      owned.push_back(std::move(*a));
    }
    return *own[t];
  }

  Reader& reader;
  const fs::path& zipPath;
  std::mutex opening;
  std::vector<std::unique_ptr<Reader>> own;  // sized before the threads start; entries under opening
  std::vector<Archive> owned;                // opening
  const Folder* staging;
  const CancelFlag& cancel;
  Written& written;
  Batch* batch = nullptr;
  std::vector<size_t> runs;  // where each run of the batch begins, and its end
  std::atomic<size_t> nextRun{0};
  std::mutex mu;
  std::atomic<size_t> failedAt{SIZE_MAX};  // lowered under mu
  Failure failure;                         // mu
  std::vector<std::thread> pool;
};

// The files planned: one batch being filled, the one before it being written.
class Planned {
 public:
  Planned(zip_t* za, const fs::path& zipPath, const Folder* s, const CancelFlag& c, Written& w, StampRecorder& r)
      : reader(za),
        writing(reader, zipPath, zip_get_num_entries(za, 0) <= ownHandlesUpTo, s, c, w),
        staging(s),
        cancel(c),
        counted(w),
        recorder(r) {}
  ~Planned() { (void)writing.wait(); }

  Reader& archive() { return reader; }
  bool holds(std::uint64_t path) const { return filling.paths.contains(path) || sent.paths.contains(path); }
  // Whether a planned file stands where `path` (which begins with `root` and a separator) or a
  // folder above it below `root` is to be.
  bool holdsAbove(std::string_view path, std::string_view root) const {
    if (filling.paths.empty() && sent.paths.empty()) return false;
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
    return filling.jobs.size() == batchSize ||
           (filling.folders == batchFolders && next != filling.jobs.back().folder);
  }
  void add(Job j, std::uint64_t path) {
    if (filling.jobs.empty() || j.folder != filling.jobs.back().folder) ++filling.folders;
    if (!j.now) ++filling.toWrite;
    filling.paths.insert(path);
    filling.jobs.push_back(std::move(j));
  }

  // Hands the batch being filled to the writing threads, once the one before it is written; a
  // small batch is written at once. The first failure of the batches written so far.
  Failure send() {
    if (Failure e = finishSent()) {
      filling = {};
      return e;
    }
    std::swap(filling, sent);
    if (sent.toWrite >= parallelFrom) {
      writing.start(sent);
      return {};
    }
    auto buf = std::make_unique_for_overwrite<char[]>(chunk);
    for (Job& j : sent.jobs) {
      if (j.now) {
        counted.one();
        continue;
      }
      if (Failure e = extract(reader, j, staging, cancel, buf.get())) {
        sent = {};
        return e;
      }
      counted.one();
    }
    return finishSent();
  }

  // Writes every file planned; the first failure in the archive's order.
  Failure flush() {
    if (auto e = send()) return e;
    return finishSent();
  }

 private:
  // Waits for the batch being written, whose files' stamps then go into the record in the
  // archive's order; its first failure.
  Failure finishSent() {
    Failure e = writing.wait();
    if (!e)
      for (const Job& j : sent.jobs)
        if (j.now) recorder.file(j.index, *j.now, j.at);
    sent = {};
    return e;
  }

  Reader reader;
  Writing writing;
  const Folder* staging;
  const CancelFlag& cancel;
  Written& counted;
  StampRecorder& recorder;
  Batch filling, sent;
};

// Where a file entry goes: a folder and a name in it, and the stamp of the plain file that
// stands there already.
struct Target {
  Place place;
  std::string leaf;
  std::optional<FileStamp> there;
};

// One unpacking's walk through the archive's entries in their order: folders made at once, files
// planned into batches.
class Unpacking {
 public:
  Unpacking(zip_t* archive, const fs::path& zipPath, std::string root, const Folder* staging, const CancelFlag& c,
            Written& w, RecordedStamps& was, StampRecorder& now)
      : za(archive),
        folders(std::move(root), now),
        planned(archive, zipPath, staging, c, w, now),
        before(was),
        recorder(now),
        cancel(c) {}

  SourceFailure run() {
    zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t n = 0; n < count; ++n) {
      if (cancel.load(std::memory_order_relaxed)) return stop(cancelled);
      if (auto e = entry(zip_uint64_t(n))) return stop(*e);
    }
    if (auto e = planned.flush()) return unpackError(*e);
    return {};
  }

  // The files planned, written or found as they were.
  std::uint64_t files() const { return planned_; }

 private:
  // The first failure of the files planned, or `e` when they were all written.
  SourceFailure stop(Error e) {
    if (auto first = planned.flush()) return unpackError(*first);
    return unpackError(std::move(e));
  }

  // Makes a folder entry's folder, or plans a file entry's file (writing the batch first when it
  // is full or the file is in it already).
  Failure entry(zip_uint64_t i) {
    const char* raw = nullptr;
    Kind k;
    {
      // The writing threads read through the same archive.
      std::scoped_lock lock(planned.archive().mu);
      raw = zip_get_name(za, i, ZIP_FL_ENC_RAW);
      if (raw == nullptr) return Error{zip_strerror(za)};
      k = kindOf(za, i, raw);
    }
    std::string_view name = raw;
    Landing l = landing(folders.root(), name, windows);
    if (l.kind == Landing::skipped) return {};
    if (l.kind == Landing::outside) return Error{std::string(name) + ": a path outside the folder"};
    if (l.path.size() >= longestPath) return Error{std::string(name) + ": a path longer than the system allows"};
    if (k.folder) {
      if (auto f = folderAt(l.path, name); !f) return f.error();
      return {};
    }
    if (k.link) return {};
    // What stands at the file's name is looked at where the record names the entry, and always
    // where links are read: one look tells a plain file from a link as cheaply as reading one.
    std::optional<FileStamp> was = before.at(i);
    const bool look = was || !windows;
    auto t = fileAt(std::move(l.path), name, look);
    if (!t) return t.error();
    std::uint64_t path = PathHash(windows).add(folders.full(t->place.real)).add({&sep, 1}).add(t->leaf).value();
    if (planned.holds(path)) {
      if (auto e = planned.flush()) return e;
      if (look) t->there = t->place.folder->stamp(t->leaf);
    }
    if (planned.full(t->place.folder))
      if (auto e = planned.send()) return e;
    if (was != t->there) was.reset();
    std::string at = below(t->place.real, t->leaf);
    planned.add({i, std::string(name), t->place.folder, std::move(t->leaf), 0644 | (k.perm & 0111), std::move(at),
                 was},
                path);
    ++planned_;
    return {};
  }

  // The folder `path` (the destination, or below it), made as needed. A planned file where it or
  // a folder above it goes comes first in the archive, so it is written first.
  std::expected<Place, Error> folderAt(std::string_view path, std::string_view name) {
    const std::string& root = folders.root();
    std::string_view rel = path.size() > root.size() ? path.substr(root.size() + 1) : std::string_view();
    if (!folders.isLast(rel) && planned.holdsAbove(path, root))
      if (auto e = planned.flush()) return std::unexpected(*e);
    return folders.open(rel, name);
  }

  // Where the file at `path` goes: past a link at its own name that leads inside the destination.
  // Only a folder that was there before can hold a link. `look`: the stamp of a plain file there
  // is wanted.
  std::expected<Target, Error> fileAt(std::string path, std::string_view name, bool look) {
    for (int links = 0;;) {
      size_t cut = path.rfind(sep);
      auto place = folderAt(std::string_view(path).substr(0, cut), name);
      if (!place) return std::unexpected(place.error());
      std::string leaf = path.substr(cut + 1);
      if (place->folder->fresh()) return Target{std::move(*place), std::move(leaf)};
      if (auto there = look ? place->folder->stamp(leaf) : std::nullopt)
        return Target{std::move(*place), std::move(leaf), there};
      auto to = place->folder->linkTarget(leaf);
      if (!to) return Target{std::move(*place), std::move(leaf)};
      std::string link = folders.full(place->real) + sep + leaf;
      auto landed = folders.inside(place->real, *to);
      if (!landed) return std::unexpected(Folders::outsideThrough(name, link));
      recorder.link(below(place->real, leaf), *to);
      if (landed->empty()) return std::unexpected(Error{link + ": not a plain file"});
      if (++links > mostLinks) return std::unexpected(Error{std::string(name) + ": too many links at " + link});
      path = folders.full(*landed);
    }
  }

  static std::string below(const std::string& folder, const std::string& leaf) {
    return folder.empty() ? leaf : folder + sep + leaf;
  }

  zip_t* za;
  Folders folders;
  Planned planned;
  RecordedStamps& before;
  StampRecorder& recorder;
  const CancelFlag& cancel;
  std::uint64_t planned_ = 0;
};

}  // namespace

SourceFailure unzip(const fs::path& zipPath, const fs::path& dest, const CancelFlag& cancel, const Watch& watch,
                    const fs::path& staging, const UnpackRecord& record) {
  auto stage = staging.empty() ? Result<Folder, Refusal>(std::unexpect) : Folder::root(staging);
  if (!stage && !staging.empty()) return unpackError(stage.error().error);
  std::string root = cleanPath(pathText(dest), windows);
  const bool recorded = stage && !record.name.empty();
  // Everything as the last unpacking of this archive left it: not even the archive is opened.
  if (auto files = recorded ? standsAsRecorded(*stage, record, root) : std::nullopt) {
    if (watch) watch({.unpacking = true, .done = *files, .total = *files});
    return {};
  }
  auto za = openArchive(zipPath);
  if (!za) return unpackError(za.error());
  std::uint64_t files = 0;
  if (auto e = checkArchive(za->get(), zipPath, dest, files)) return e;
  Written written(watch, files);
  RecordedStamps before = recorded ? RecordedStamps(*stage, record, root) : RecordedStamps();
  StampRecorder after = recorded ? StampRecorder(*stage, record, root) : StampRecorder();
  Unpacking unpacking(za->get(), zipPath, root, stage ? &*stage : nullptr, cancel, written, before, after);
  SourceFailure e = unpacking.run();
  before.close();
  if (!e) after.commit(unpacking.files());
  return e;
}
