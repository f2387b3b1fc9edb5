// kept.cpp: the cache of whole archives: their names, the check on use, and the bound.
#include "sources/kept.h"

#include <algorithm>
#include <map>
#include <vector>

#include "base/ascii.h"
#include "base/folders.h"
#include "base/open_file.h"
#include "base/paths.h"
#include "sources/download.h"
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
    if (auto k = keptName(pathText(it->path().filename()), repo); k && it->is_regular_file(ec))
      out.push_back({it->path(), asciiLower(k->first), k->second, it->last_write_time(ec)});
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
  std::error_code ec;
  for (const Entry& e : keptOf(repo)) {
    if (e.commit != asciiLower(commit)) continue;
    if (fileSha256(e.file) != e.sha256) {
      fs::remove(e.file, ec);
      continue;
    }
    if (!pin.empty() && asciiLower(pin) != e.sha256) continue;
    // Its time says when it was last used, for the bound.
    fs::last_write_time(e.file, fs::file_time_type::clock::now(), ec);
    return Kept{e.file, e.sha256};
  }
  return std::nullopt;
}

void keepArchive(const std::string& repo, const std::string& commit, const fs::path& file,
                 const std::string& sha256) {
  std::error_code ec;
  fs::path dir = keptFolder();
  fs::path to = dir / pathOf(fileSlug(repo) + "@" + asciiLower(commit) + "-" + sha256 + ".zip");
  if (!dir.empty()) fs::create_directories(dir, ec);
  if (dir.empty() || ec) {
    fs::remove(file, ec);
    return;
  }
  // A copy cut short by a kill is no kept archive; it goes with the next one.
  const std::string prefix = fileSlug(repo) + "@";
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = pathText(it->path().filename());
    if (name.starts_with(prefix) && name.ends_with(".zip.new")) fs::remove(it->path(), ec), ec.clear();
  }
  fs::rename(file, to, ec);
  if (ec) {
    // Another disk: copied under another name first, so that no kept archive is ever cut short.
    fs::path part = fs::path(to) += ".new";
    if (fs::copy_file(file, part, fs::copy_options::overwrite_existing, ec)) fs::rename(part, to, ec);
    if (ec) fs::remove(part, ec);
    fs::remove(file, ec);
  }
  fs::last_write_time(to, fs::file_time_type::clock::now(), ec);
  std::map<std::string, fs::file_time_type> lastUse;
  std::vector<Entry> kept = keptOf(repo);
  for (const Entry& e : kept) lastUse[e.commit] = std::max(lastUse[e.commit], e.used);
  std::vector<std::pair<fs::file_time_type, std::string>> commits;
  for (const auto& [c, t] : lastUse) commits.push_back({t, c});
  std::sort(commits.rbegin(), commits.rend());
  for (size_t i = keptCommits; i < commits.size(); ++i)
    for (const Entry& e : kept)
      if (e.commit == commits[i].second) fs::remove(e.file, ec);
}
