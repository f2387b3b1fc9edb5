// proxy.cpp: Windows' proxy setting turned into libcurl's options.
#include "sources/proxy.h"

#include <vector>

#include "base/ascii.h"

namespace {

// The words are views into `s`, which must outlive them; separators in a row give no empty word.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  for (size_t from = 0; from < s.size();) {
    size_t to = s.find_first_of("; \t\r\n", from);
    if (to == std::string_view::npos) to = s.size();
    if (to > from) out.push_back(s.substr(from, to - from));
    from = to + 1;
  }
  return out;
}

// "*.example.com" -> ".example.com"; libcurl takes no other wildcards.
std::optional<std::string> bypassHost(std::string_view w) {
  if (w == "*") return "*";
  if (w.starts_with("*.")) w.remove_prefix(1);
  // "10.*" is dropped, so its hosts still go through the proxy.
  if (w.empty() || w.starts_with("<") || w.find('*') != std::string_view::npos) return std::nullopt;
  return std::string(w);
}

}  // namespace

std::optional<Proxy> proxyFromSetting(std::string_view list, std::string_view bypass, std::string_view scheme) {
  std::string chosen, forAll;
  for (std::string_view w : words(list)) {
    size_t eq = w.find('=');
    if (eq == std::string_view::npos) {
      if (forAll.empty()) forAll = w;
    } else if (equalFold(w.substr(0, eq), scheme) && chosen.empty()) {
      // For "http=a:1;https=b:2" and scheme "https" this takes "b:2"; a later https entry is
      // ignored.
      chosen = w.substr(eq + 1);
    }
  }
  // An entry for the scheme wins over a bare one wherever it stands; an empty "https=" falls back
  // to the bare one.
  if (chosen.empty()) chosen = forAll;
  if (chosen.empty()) return std::nullopt;
  // An address without a scheme is reached over plain http, even for https requests.
  Proxy p{chosen.find("://") == std::string::npos ? "http://" + chosen : chosen, "localhost,127.0.0.1,::1"};
  for (std::string_view w : words(bypass))
    if (auto h = bypassHost(w)) p.noProxy += "," + *h;
  return p;
}
