// download.cpp: the resumable download: the partial file and its record, the Range and its
// checks, the retries, the rate, and the sweep of what is left over.
#include "sources/download.h"

#include <cerrno>
#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <system_error>
#include <nlohmann/json.hpp>
#include <thread>

#include "base/files.h"
#include "base/folders.h"
#include "base/open_file.h"
#include "base/paths.h"
#include "sources/free_space.h"
#include "sources/http.h"
#include "sources/out_file.h"
#include "sources/part_writer.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int retries = 3;
constexpr auto reportEvery = std::chrono::milliseconds(250);
constexpr auto rateWindow = std::chrono::seconds(4);

SourceError downloadError(Error e) { return {std::move(e), SourceError::download}; }
SourceError localError(Error e) { return {std::move(e), SourceError::unpack}; }
Error fileError(const fs::path& p, int err) { return {pathText(p) + ": " + std::strerror(err)}; }

fs::path recordOf(const fs::path& part) { return fs::path(part) += ".json"; }

// What the answer that began the partial file said of the archive.
struct Record {
  std::string url;
  std::string validator;     // its ETag, else its Last-Modified; empty: it cannot be resumed
  std::uint64_t length = 0;  // 0: not known
};

std::optional<Record> readRecord(const fs::path& part) {
  auto text = readFile(pathText(recordOf(part)), 1 << 16);
  if (!text) return std::nullopt;
  nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
  if (!j.is_object() || !j["url"].is_string() || !j["validator"].is_string() || !j["length"].is_number_unsigned())
    return std::nullopt;
  return Record{j["url"], j["validator"], j["length"]};
}

Failure writeRecord(const fs::path& part, const Record& r) {
  nlohmann::json j{{"url", r.url}, {"validator", r.validator}, {"length", r.length}};
  // A header's bytes that are not UTF-8 are written replaced: such a record resumes nothing.
  return writeNewFile(pathText(recordOf(part)), j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                      0644);
}

// The rate over the last few seconds of samples, so that a moment's pause or burst barely shows.
class RateMeter {
 public:
  void add(Clock::time_point t, std::uint64_t done) {
    samples.push_back({t, done});
    while (samples.size() > 2 && t - samples[1].t >= rateWindow) samples.pop_front();
  }
  double rate() const {
    if (samples.size() < 2) return 0;
    double secs = std::chrono::duration<double>(samples.back().t - samples.front().t).count();
    return secs < 0.5 ? 0 : double(samples.back().done - samples.front().done) / secs;
  }

 private:
  struct Sample {
    Clock::time_point t;
    std::uint64_t done;
  };
  std::deque<Sample> samples;
};

// "bytes 100-199/200": the first and last byte and the length ("*": not known, 0).
std::optional<std::array<std::uint64_t, 3>> contentRange(std::string_view v) {
  if (!v.starts_with("bytes ")) return std::nullopt;
  v.remove_prefix(6);
  std::array<std::uint64_t, 3> out{};
  for (int i = 0; i < 3; ++i) {
    if (i == 2 && v == "*") return out;
    size_t end = i == 0 ? v.find('-') : i == 1 ? v.find('/') : v.size();
    if (end == 0 || end == std::string_view::npos) return std::nullopt;
    for (char c : v.substr(0, end)) {
      if (c < '0' || c > '9' || out[i] > (UINT64_MAX - 9) / 10) return std::nullopt;
      out[i] = out[i] * 10 + std::uint64_t(c - '0');
    }
    v.remove_prefix(std::min(end + 1, v.size()));
  }
  return out;
}

std::uint64_t number(const std::string& v) {
  std::uint64_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9' || n > (UINT64_MAX - 9) / 10) return 0;
    n = n * 10 + std::uint64_t(c - '0');
  }
  return n;
}

// One request: it resumes the partial file when it can, and says how it ended.
class Attempt {
 public:
  enum Ended { whole, restart, retry, failed };

  Attempt(const Download& download, std::uint64_t& fetchedSoFar)
      : d(download), fetched(fetchedSoFar), prefix("downloading " + download.what + ": ") {}

  Ended run() {
    plan();
    http::Request r{.url = d.url, .stall = d.t.stall, .cancel = d.cancel, .trust = d.t.trust};
    if (from > 0) r.headers = {"Range: bytes=" + std::to_string(from) + "-", "If-Range: " + rec.validator};
    http::Outcome o = http::get(
        r, [&](const http::Head& h) { return onHead(h); }, [&](std::string_view b) { return onBody(b); });
    return ended(o);
  }

  std::optional<SourceError> failure;
  PartWriter part;  // the body, into the partial file and its hash

 private:
  // Where the request begins: after what the partial file holds, when its record says it is
  // this archive's and can be checked. A whole one asks again for its last byte, so that the
  // answer says whether the archive is still the same.
  void plan() {
    std::error_code ec;
    std::uint64_t size = fs::file_size(d.part, ec);
    if (ec) size = 0;
    auto known = readRecord(d.part);
    if (known && known->url == d.url && !known->validator.empty() && size > 0 &&
        (known->length == 0 || size <= known->length)) {
      rec = *known;
      from = rec.length != 0 && size == rec.length ? size - 1 : size;
    } else if (fs::exists(d.part, ec) || fs::exists(recordOf(d.part), ec)) {
      dropPart(d.part);
    }
  }

  bool onHead(const http::Head& h) {
    if (h.status == 200) return begin(h);
    if (h.status == 206 && from > 0) return resume(h);
    if (h.status == 416 && from > 0) {
      restarting = true;
      return false;
    }
    failure = downloadError({prefix + h.text});
    return false;
  }

  // The whole archive, from its first byte.
  bool begin(const http::Head& h) {
    std::string validator = h.field("ETag");
    if (validator.empty()) validator = h.field("Last-Modified");
    rec = {d.url, validator, number(h.field("Content-Length"))};
    from = done = 0;
    total = rec.length;
    if (!roomFor(total)) return false;
    FilePtr out = openFile(pathText(d.part), "wb");
    if (!out) return fail(fileError(d.part, errno));
    part.open(std::move(out));
    // Without its record the partial file is never resumed; the download itself goes on.
    (void)writeRecord(d.part, rec);
    return true;
  }

  // The rest after `from`, if the answer is the rest of the same archive.
  bool resume(const http::Head& h) {
    auto range = contentRange(h.field("Content-Range"));
    std::string validator = h.field("ETag");
    if (validator.empty()) validator = h.field("Last-Modified");
    const auto& [first, last, length] = range.value_or(std::array<std::uint64_t, 3>{});
    if (!range || first != from || last < first || (length != 0 && last + 1 != length) ||
        (rec.length != 0 && length != rec.length) || (!validator.empty() && validator != rec.validator)) {
      restarting = true;
      return false;
    }
    total = length != 0 ? length : rec.length;
    if (!roomFor(last + 1 - from)) return false;
    std::error_code ec;
    fs::resize_file(d.part, from, ec);
    if (ec) return fail(Error{pathText(d.part) + ": " + ec.message()});
    if (auto e = hashPrefix()) return fail(*e);
    FilePtr out = openFile(pathText(d.part), "ab");
    if (!out) return fail(fileError(d.part, errno));
    part.open(std::move(out));
    done = from;
    return true;
  }

  Failure hashPrefix() {
    FilePtr in = openFile(pathText(d.part), "rb");
    if (!in) return fileError(d.part, errno);
    std::vector<char> buf(1 << 20);
    for (size_t n; (n = std::fread(buf.data(), 1, buf.size(), in.get())) > 0;) (void)part.add({buf.data(), n});
    if (std::ferror(in.get())) return fileError(d.part, EIO);
    return {};
  }

  bool roomFor(std::uint64_t bytes) {
    if (auto e = needSpace(d.part.parent_path(), bytes, "the download")) failure = *e;
    return !failure;
  }

  bool fail(Error e) {
    failure = localError(wrap(prefix, e));
    return false;
  }

  Failure onBody(std::string_view b) {
    if (int err = part.add(b)) {
      failure = localError(wrap(prefix, fileError(d.part, err)));
      return failure;
    }
    done += b.size();
    fetched += b.size();
    report(false);
    return {};
  }

  void report(bool last) {
    if (!d.watch) return;
    Clock::time_point now = Clock::now();
    if (!last && now - told < reportEvery) return;
    told = now;
    meter.add(now, done);
    d.watch({.done = done, .total = total, .rate = meter.rate()});
  }

  Ended ended(const http::Outcome& o) {
    // What arrived is in the partial file before anything looks at it.
    const bool opened = part.isOpen();
    const int unwritten = part.close();
    if (failure) return failed;
    if (restarting) return restart;
    if (o.failure) {
      if (d.cancel != nullptr && d.cancel->load()) {
        failure = downloadError(wrap(prefix, *o.failure));
        return failed;
      }
      // The connection was made, and lost or quiet: worth another try.
      failure = o.head || o.interrupted ? downloadError(wrap(prefix, *o.failure)) : downloadError(*o.failure);
      return o.head || o.interrupted ? retry : failed;
    }
    if (!opened) {
      failure = downloadError({prefix + "no response"});
      return failed;
    }
    if (unwritten != 0) {
      (void)fail(fileError(d.part, unwritten));
      return failed;
    }
    if (total != 0 && done != total) {
      failure = downloadError({prefix + "the archive ended early"});
      return retry;
    }
    report(true);
    return whole;
  }

  const Download& d;
  std::uint64_t& fetched;
  const std::string prefix;
  Record rec;
  std::uint64_t from = 0, done = 0, total = 0;
  bool restarting = false;
  RateMeter meter;
  Clock::time_point told;
};

// Waits `d`, or until `cancel` is raised: false then.
bool waitUnlessCancelled(std::chrono::milliseconds d, const CancelFlag* cancel) {
  const Clock::time_point until = Clock::now() + d;
  while (Clock::now() < until) {
    if (cancel != nullptr && cancel->load()) return false;
    std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(50), until - Clock::now()));
  }
  return cancel == nullptr || !cancel->load();
}

}  // namespace

std::expected<Downloaded, SourceError> download(const Download& d) {
  std::error_code ec;
  fs::create_directories(d.part.parent_path(), ec);
  Downloaded got;
  bool restarted = false;
  for (int tries = 0;;) {
    Attempt a(d, got.fetched);
    switch (a.run()) {
      case Attempt::whole: got.sha256 = a.part.hex(); return got;
      case Attempt::restart:
        // Once: the next request asks for no Range.
        if (restarted)
          return std::unexpected(downloadError({"downloading " + d.what + ": the Range was answered wrongly"}));
        restarted = true;
        dropPart(d.part);
        continue;
      case Attempt::failed: return std::unexpected(*a.failure);
      case Attempt::retry:
        if (tries == retries) return std::unexpected(*a.failure);
        if (!waitUnlessCancelled(d.t.backoff * (1 << tries), d.cancel))
          return std::unexpected(downloadError({"downloading " + d.what + ": cancelled"}));
        ++tries;
    }
  }
}

std::string fileSlug(std::string_view s) {
  std::string out;
  for (char c : s) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
    out += plain ? c : '-';
  }
  return out;
}

std::string unpackRecordName(std::string_view repo) { return fileSlug(repo) + ".unpacked"; }

fs::path partFile(const fs::path& downloads, const std::string& repo, const std::string& ref) {
  return downloads / pathOf(fileSlug(repo) + "@" + fileSlug(ref) + ".zip.part");
}

void dropPart(const fs::path& part) {
  std::error_code ec;
  fs::remove(part, ec);
  fs::remove(recordOf(part), ec);
}

namespace {

// The file a copy across file systems was writing when the note at `note` was left: removed when
// it is still one of ours, a plain file with a name that replacements take.
void removeNoted(const fs::path& note) {
  std::ifstream in(note, std::ios::binary);
  std::string where((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::path file = pathOf(where);
  std::error_code ec;
  if (file.is_absolute() && isTempLeaf(pathText(file.filename())) &&
      fs::symlink_status(file, ec).type() == fs::file_type::regular)
    fs::remove(file, ec);
}

}  // namespace

void sweepDownloads(const fs::path& downloads, const std::vector<std::pair<std::string, std::string>>& keep) {
  std::error_code ec;
  for (auto it = fs::directory_iterator(downloads, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    if (std::string name = pathText(it->path().filename()); name.ends_with(noteSuffix) && it->is_regular_file(ec))
      removeNoted(it->path());
  std::vector<fs::path> kept;
  for (const auto& [repo, ref] : keep) {
    fs::path part = partFile(downloads, repo, ref);
    if (fs::is_regular_file(part, ec) && fs::is_regular_file(recordOf(part), ec))
      kept.insert(kept.end(), {part, recordOf(part)});
    kept.push_back(downloads / pathOf(unpackRecordName(repo)));
  }
  for (auto it = fs::directory_iterator(downloads, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    if (std::find(kept.begin(), kept.end(), it->path()) == kept.end()) fs::remove_all(it->path(), ec), ec.clear();
  for (auto it = fs::directory_iterator(pathOf(tempDir()), ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    std::string name = pathText(it->path().filename());
    if (name.starts_with("recomp-") && name.ends_with(".zip") && name.size() > 11 &&
        name.find_first_not_of("0123456789", 7) == name.size() - 4)
      fs::remove(it->path(), ec), ec.clear();
  }
}
