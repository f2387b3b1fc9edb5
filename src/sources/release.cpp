// release.cpp: the release check: the code host's release list, and the release it offers.
#include "sources/release.h"

#include <nlohmann/json.hpp>

#include <filesystem>

#include "base/ascii.h"
#include "base/files.h"
#include "base/folders.h"
#include "base/json_keys.h"
#include "base/open_file.h"
#include "base/paths.h"
#include "base/utf8.h"
#include "sources/host.h"
#include "sources/http.h"

namespace fs = std::filesystem;

namespace {

// Five releases take a few kilobytes; an answer past this is no release list.
constexpr size_t longestList = 1 << 20;

// A tag the header can show on one line, and that looks like no other: 1 to 64 characters, none
// of them invisible (a tag with a zero-width space would read as the running version).
bool showable(std::string_view tag) {
  if (tag.empty()) return false;
  size_t chars = 0;
  for (size_t i = 0; i < tag.size(); ++chars) {
    char32_t c = nextChar(tag, i, false);
    if (chars == 64 || isInvisible(c)) return false;
  }
  return true;
}

// A text key of a release: missing or null reads as empty, another type spoils the list.
bool readText(const nlohmann::json& release, std::string_view key, std::string& out) {
  const nlohmann::json* v = findKey(release, key);
  if (v == nullptr || v->is_null()) return true;
  if (!v->is_string()) return false;
  out = v->get<std::string>();
  return true;
}

// The last answer, saved for a 304.
struct Saved {
  std::string url, etag, body;
};

fs::path savedListPath(const std::string& repo) {
  std::string cache = cacheDir();
  if (cache.empty()) return {};
  std::string name;
  for (char c : repo) name += asciiLetter(c) || (c >= '0' && c <= '9') || c == '.' || c == '_' ? c : '-';
  return pathOf(cache) / "quorvane" / pathOf("releases-" + name + ".json");
}

std::optional<Saved> readSaved(const fs::path& p, const std::string& url) {
  if (p.empty()) return std::nullopt;
  auto text = readFile(pathText(p), 2 * longestList);
  if (!text) return std::nullopt;
  nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
  if (!j.is_object() || !j["url"].is_string() || !j["etag"].is_string() || !j["body"].is_string())
    return std::nullopt;
  Saved s{j["url"], j["etag"], j["body"]};
  // An ETag is a header's value: one with a line end would add headers of its own.
  if (s.url != url || s.etag.empty() || s.etag.find_first_of("\r\n") != std::string::npos) return std::nullopt;
  return s;
}

void save(const fs::path& p, const Saved& s) {
  if (p.empty()) return;
  std::error_code ec;
  fs::create_directories(p.parent_path(), ec);
  nlohmann::json j{{"url", s.url}, {"etag", s.etag}, {"body", s.body}};
  (void)writeNewFile(pathText(p), j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), 0644);
}

}  // namespace

Offer latest(const std::string& repo, std::string_view version) {
  http::Request r{.url = apiAddress() + "/repos/" + repo + "/releases?per_page=5",
                  .timeout = std::chrono::seconds(5)};
  const fs::path saved = savedListPath(repo);
  auto before = readSaved(saved, r.url);
  if (before) r.headers = {"If-None-Match: " + before->etag};
  std::string body, etag;
  long status = 0;
  bool ok = false, tooLong = false;
  http::Outcome got = http::get(
      r,
      [&](const http::Head& h) {
        status = h.status;
        etag = h.field("ETag");
        return ok = h.status == 200;
      },
      [&](std::string_view b) -> Failure {
        if (body.size() + b.size() > longestList) {
          tooLong = true;
          return Error{"the release list is longer than it can be"};
        }
        body.append(b);
        return {};
      });
  if (status == 304 && before) return newer(before->body, version);
  if (status == 403 || status == 429)
    return {.log = "release check: the code host answered " + std::to_string(status) + ", no news this time"};
  // A body that breaks off is used as far as it came; newer finds it is no list.
  if (!ok || tooLong) return {};
  Offer o = newer(body, version);
  // Only a whole answer is worth a 304 later.
  if (!etag.empty() && !got.failure) save(saved, {r.url, etag, body});
  return o;
}

Offer newer(std::string_view list, std::string_view version) {
  nlohmann::json j = nlohmann::json::parse(list, nullptr, false);
  if (j.is_discarded() || !j.is_array()) return {};
  struct release {
    std::string Tag, URL;
    bool Draft = false;
  };
  std::vector<release> releases;
  for (const nlohmann::json& item : j) {
    if (!item.is_object()) return {};
    release rel;
    if (!readText(item, "tag_name", rel.Tag) || !readText(item, "html_url", rel.URL)) return {};
    if (const nlohmann::json* d = findKey(item, "draft"); d != nullptr && !d->is_null()) {
      if (!d->is_boolean()) return {};
      rel.Draft = d->get<bool>();
    }
    releases.push_back(std::move(rel));
  }
  for (const release& rel : releases) {
    if (rel.Draft) continue;
    if (rel.Tag == version || !showable(rel.Tag)) return {};
    // The address goes to the system's opener: only a web page is handed on.
    if (!rel.URL.starts_with("https://")) return {};
    return {rel.Tag, rel.URL};
  }
  return {};
}
