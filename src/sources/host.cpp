// host.cpp: the code host's addresses.
#include "sources/host.h"

#include <optional>
#include <string_view>

#include "base/ascii.h"
#include "base/build_info.h"
#include "base/env.h"

namespace {

// Four decimal octets, the first 127.
bool loopbackIPv4(std::string_view h) {
  int octets = 0;
  while (true) {
    size_t n = 0;
    // At most three digits are read, so `value` stays below 1000. A fourth digit is left in `h`
    // and fails the test for a dot.
    int value = 0;
    while (n < h.size() && h[n] >= '0' && h[n] <= '9' && n < 3) value = value * 10 + (h[n++] - '0');
    if (n == 0 || value > 255 || (octets == 0 && value != 127)) return false;
    ++octets;
    h.remove_prefix(n);
    // The text may end only after the fourth octet: "127.1" ends with `octets` at 2 and is
    // refused, and "127.0.0.1." is refused below for its last dot.
    if (h.empty()) return octets == 4;
    if (h[0] != '.' || octets == 4) return false;
    h.remove_prefix(1);
  }
}

struct Address {
  std::string scheme, host;  // both lower case
};

// The scheme and host of an absolute address without spaces, controls or credentials.
std::optional<Address> parse(const std::string& url) {
  // Read as unsigned, bytes from 0x80 up are not taken for negative numbers, which would count as
  // controls.
  for (unsigned char c : url)
    if (c <= ' ' || c == 0x7f) return std::nullopt;
  size_t colon = url.find("://");
  if (colon == std::string::npos) return std::nullopt;
  std::string_view rest = std::string_view(url).substr(colon + 3);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // Credentials in the address would let "http://127.0.0.1@elsewhere/" pass as loopback.
  if (authority.find('@') != std::string_view::npos) return std::nullopt;
  // An IPv6 host has colons of its own, so in brackets it ends at "]" and not at the first colon:
  // "[::1]:8080" gives the host "[::1]" and the port ":8080". Without a port `hostEnd` is npos and
  // the host is the whole authority.
  size_t hostEnd = authority.starts_with("[") ? authority.find(']') : authority.find(':');
  if (authority.starts_with("[")) {
    if (hostEnd == std::string_view::npos) return std::nullopt;
    ++hostEnd;
  }
  std::string_view host = authority.substr(0, hostEnd);
  std::string_view port = hostEnd < authority.size() ? authority.substr(hostEnd) : std::string_view();
  // Text straight after the bracket, as in "[::1]x", lands in `port` and is refused for not
  // starting with a colon.
  if (host.empty() || (!port.empty() && port[0] != ':')) return std::nullopt;
  for (char c : port.substr(port.empty() ? 0 : 1))
    if (c < '0' || c > '9') return std::nullopt;
  return Address{asciiLower(std::string_view(url).substr(0, colon)), asciiLower(host)};
}

bool loopback(const Address& a) { return a.host == "localhost" || a.host == "[::1]" || loopbackIPv4(a.host); }

// The value of the variable `name` if it is acceptable, else `builtin`, without any message. With
// `slash` the value must already end in "/", because fetch appends the repository directly;
// without it, slashes at the end are cut off.
std::string fromEnv(const char* name, const std::string& builtin, bool slash) {
  std::optional<std::string> v = getEnv(name);
  if (!v) return builtin;
  std::string s = *v;
  if (!acceptableAddress(s) || (slash && !s.ends_with("/"))) return builtin;
  if (!slash)
    while (s.ends_with("/")) s.pop_back();
  return s;
}

}  // namespace

bool acceptableAddress(const std::string& url) {
  auto a = parse(url);
  return a && (a->scheme == "https" || (a->scheme == "http" && loopback(*a)));
}

// An https target is followed from anywhere. An http one needs loopback at both ends, so a remote
// host cannot send a request on to a plain http service on this computer.
bool followable(const std::string& from, const std::string& to) {
  auto f = parse(from), t = parse(to);
  if (!t) return false;
  if (t->scheme == "https") return true;
  return t->scheme == "http" && loopback(*t) && f && loopback(*f);
}

std::string webAddress() { return fromEnv("QUORVANE_WEB", std::string(builtinWeb), true); }

std::string apiAddress() { return fromEnv("QUORVANE_API", std::string(builtinApi), false); }
