// kept.cpp: the cache of whole archives: their names, the check on use, and the bound.
#include "sources/kept.h"

#include <algorithm>
#include <map>
#include <vector>

#include "base/ascii.h"
#include "base/files.h"
#include "base/folders.h"
#include "base/open_file.h"
#include "base/paths.h"
#include "sources/download.h"
#include "sources/file_stamp.h"
#include "sources/sha256.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t keptCommits = 2;

bool isHex(std::string_view s) { return s.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos; }

fs::path keptFolder() {
  std::string cache = cacheDir();
  return cache.empty() ? fs::path() : pathOf(cache) / "quorvane" / "archives";
}

// "<repo>@" + commit + "-" + sha256 + ".zip": the commit and the SHA-256 of a kept archive of
// `repo`; nothing for another file.
std::optional<std::pair<std::string, std::string>> keptName(std::string_view name, std::string_view repo) {
  std::string prefix = fileSlug(repo) + "@";
  if (!name.starts_with(prefix) || !name.ends_with(".zip")) return std::nullopt;
  name = name.substr(prefix.size(), name.size() - prefix.size() - 4);
  if (name.size() != 40 + 1 + 64 || name[40] != '-') return std::nullopt;
  std::string_view commit = name.substr(0, 40), sha = name.substr(41);
  if (!isHex(commit) || !isSha256(sha)) return std::nullopt;
  return std::pair{std::string(commit), std::string(sha)};
}

// Beside a kept archive: its stamp when its bytes last had the SHA-256 it was kept with. Written
// anew each time the archive is used, its own time says when that was, for the bound; the
// archive itself is never touched, so that its stamp stays.
fs::path checkOf(const fs::path& kept) { return fs::path(kept) += ".checked"; }

void removeKept(const fs::path& kept) {
  std::error_code ec;
  fs::remove(kept, ec);
  fs::remove(checkOf(kept), ec);
}

// Whether the kept archive, with the stamp `now`, stands as it stood when its SHA-256 was last
// found right.
bool stillChecked(const fs::path& kept, const std::optional<FileStamp>& now) {
  auto check = stampOf(checkOf(kept));
  auto text = readFile(pathText(checkOf(kept)), 256);
  return now && check && text && stampFromText(*text) == now && stampedBefore(*now, check->modified);
}

struct Entry {
  fs::path file;
  std::string commit, sha256;
  fs::file_time_type used;
};

std::vector<Entry> keptOf(const std::string& repo) {
  std::vector<Entry> out;
  std::error_code ec;
  fs::path dir = keptFolder();
  if (dir.empty()) return out;
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    if (auto k = keptName(pathText(it->path().filename()), repo); k && it->is_regular_file(ec)) {
      fs::file_time_type used = it->last_write_time(ec);
      used = std::max(used, fs::last_write_time(checkOf(it->path()), ec));
      out.push_back({it->path(), asciiLower(k->first), k->second, used});
    }
  return out;
}

}  // namespace

bool isCommit(std::string_view ref) { return ref.size() == 40 && isHex(ref); }

std::optional<std::string> fileSha256(const fs::path& path) {
  FilePtr in = openFile(pathText(path), "rb");
  if (!in) return std::nullopt;
  Sha256 hash;
  std::vector<char> buf(1 << 20);
  for (size_t n; (n = std::fread(buf.data(), 1, buf.size(), in.get())) > 0;) hash.add({buf.data(), n});
  if (std::ferror(in.get())) return std::nullopt;
  return hash.hex();
}

std::optional<Kept> keptArchive(const std::string& repo, const std::string& commit, const std::string& pin) {
  for (const Entry& e : keptOf(repo)) {
    if (e.commit != asciiLower(commit)) continue;
    Kept k{e.file, e.sha256, stampOf(e.file)};
    if (!stillChecked(e.file, k.stamp)) {
      if (fileSha256(e.file) != e.sha256) {
        removeKept(e.file);
        continue;
      }
      // Changed while it was read: checked again next time.
      if (stampOf(e.file) != k.stamp) k.stamp.reset();
    }
    if (!pin.empty() && asciiLower(pin) != e.sha256) continue;
    return k;
  }
  return std::nullopt;
}

void confirmKept(const Kept& k) {
  if (k.stamp && stampOf(k.file) == k.stamp) (void)writeNewFile(pathText(checkOf(k.file)), stampText(*k.stamp), 0644);
}

void dropKept(const Kept& k) { removeKept(k.file); }

std::optional<Kept> keepArchive(const std::string& repo, const std::string& commit, const fs::path& file,
                                const std::string& sha256) {
  std::error_code ec;
  fs::path dir = keptFolder();
  fs::path to = dir / pathOf(fileSlug(repo) + "@" + asciiLower(commit) + "-" + sha256 + ".zip");
  if (!dir.empty()) fs::create_directories(dir, ec);
  if (dir.empty() || ec) return std::nullopt;
  // A copy cut short by a kill is no kept archive; it goes with the next one.
  const std::string prefix = fileSlug(repo) + "@";
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = pathText(it->path().filename());
    if (name.starts_with(prefix) && name.ends_with(".zip.new")) fs::remove(it->path(), ec), ec.clear();
  }
  fs::remove(checkOf(to), ec);
  fs::rename(file, to, ec);
  if (ec) {
    // Another disk: copied under another name first, so that no kept archive is ever cut short.
    fs::path part = fs::path(to) += ".new";
    if (fs::copy_file(file, part, fs::copy_options::overwrite_existing, ec)) fs::rename(part, to, ec);
    if (ec) {
      fs::remove(part, ec);
      return std::nullopt;
    }
    fs::remove(file, ec);
  }
  fs::last_write_time(to, fs::file_time_type::clock::now(), ec);
  Kept kept{to, sha256, stampOf(to)};
  std::map<std::string, fs::file_time_type> lastUse;
  std::vector<Entry> all = keptOf(repo);
  for (const Entry& e : all) lastUse[e.commit] = std::max(lastUse[e.commit], e.used);
  std::vector<std::pair<fs::file_time_type, std::string>> commits;
  for (const auto& [c, t] : lastUse) commits.push_back({t, c});
  std::sort(commits.rbegin(), commits.rend());
  for (size_t i = keptCommits; i < commits.size(); ++i)
    for (const Entry& e : all)
      if (e.commit == commits[i].second) removeKept(e.file);
  return kept;
}
