// release.cpp: the release check: the code host's release list, and the release it offers.
#include "sources/release.h"

#include <nlohmann/json.hpp>

#include "base/json_keys.h"
#include "base/utf8.h"
#include "sources/host.h"
#include "sources/http.h"

namespace {

// Five releases take a few kilobytes; an answer past this is no release list.
constexpr size_t longestList = 1 << 20;

// A tag the header can show on one line: 1 to 64 characters, none of them a control character.
bool showable(std::string_view tag) {
  if (tag.empty()) return false;
  size_t chars = 0;
  for (size_t i = 0; i < tag.size(); ++chars) {
    char32_t c = nextChar(tag, i, false);
    if (chars == 64 || c < 0x20 || (c >= 0x7f && c <= 0x9f)) return false;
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

}  // namespace

Offer latest(const std::string& repo, std::string_view version) {
  http::Request r{.url = apiAddress() + "/repos/" + repo + "/releases?per_page=5",
                  .timeout = std::chrono::seconds(5)};
  std::string body;
  bool ok = false, tooLong = false;
  http::get(
      r, [&](const http::Head& h) { return ok = h.status == 200; },
      [&](std::string_view b) -> Failure {
        if (body.size() + b.size() > longestList) {
          tooLong = true;
          return Error{"the release list is longer than it can be"};
        }
        body.append(b);
        return {};
      });
  // A body that breaks off is used as far as it came; newer finds it is no list.
  if (!ok || tooLong) return {};
  return newer(body, version);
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
