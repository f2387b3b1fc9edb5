// http.cpp: the libcurl exchange: initialised once, redirects, trust, proxy, status text, header
// fields, cancel, stall.
#include "sources/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <expected>
#include <memory>
#include <mutex>

#include "base/ascii.h"
#include "base/os.h"
#include "base/paths.h"
#include "sources/host.h"
#include "sources/proxy.h"

namespace http {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int maxRedirects = 10;

void initOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// HTTP/2 has no reason phrase; the standard one stands in.
std::string_view standardReason(long status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 408: return "Request Timeout";
    case 410: return "Gone";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "";
  }
}

// "HTTP/1.1 404 Not Found\r\n" -> {404, "404 Not Found"}
Head statusLine(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.remove_suffix(1);
  size_t sp = line.find(' ');
  if (sp == std::string_view::npos) return {};
  std::string_view rest = line.substr(sp + 1);
  std::string_view code = rest.substr(0, rest.find(' '));
  long status = 0;
  for (char c : code) {
    if (c < '0' || c > '9') return {};
    status = status * 10 + (c - '0');
  }
  std::string_view reason = code.size() < rest.size() ? rest.substr(code.size() + 1) : std::string_view();
  if (reason.empty()) reason = standardReason(status);
  std::string text(code);
  if (!reason.empty()) text.append(" ").append(reason);
  return {status, text};
}

struct Exchange {
  const Request& r;
  const std::function<bool(const Head&)>& head;
  const std::function<Failure(std::string_view)>& body;
  Head current;
  bool location = false;
  bool redirect = false;  // the last head was a redirect, which the next hop may follow
  std::optional<Head> final;
  bool declined = false;
  Failure bodyFailure, interruption;
  Clock::time_point lastData = Clock::now();

  // A head is final unless the exchange goes on: an informational answer or a redirect.
  bool headEnds() {
    long s = current.status;
    redirect = location && (s == 301 || s == 302 || s == 303 || s == 307 || s == 308);
    if (final || s / 100 == 1 || redirect) return true;
    final = current;
    declined = !head(*final);
    return !declined;
  }
};

std::string_view trimmed(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == '\r' || v.back() == '\n' || v.back() == ' ' || v.back() == '\t'))
    v.remove_suffix(1);
  return v;
}

size_t onHeader(char* p, size_t size, size_t n, void* data) {
  auto& x = *static_cast<Exchange*>(data);
  std::string_view line(p, size * n);
  x.lastData = Clock::now();
  if (line.starts_with("HTTP/")) {
    x.current = statusLine(line);
    x.location = false;
  } else if (line == "\r\n" || line == "\n") {
    if (!x.headEnds()) return 0;
  } else if (size_t colon = line.find(':'); colon != std::string_view::npos) {
    x.location = x.location || startsWithFold(line, "location:");
    x.current.fields.emplace_back(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
  }
  return size * n;
}

size_t onBody(char* p, size_t size, size_t n, void* data) {
  auto& x = *static_cast<Exchange*>(data);
  x.lastData = Clock::now();
  if (x.redirect) return size * n;  // a redirect's own page is no part of the answer
  if (!x.final && !x.headEnds()) return 0;
  if (auto e = x.body(std::string_view(p, size * n))) {
    x.bodyFailure = e;
    return 0;
  }
  return size * n;
}

// libcurl calls this at least once a second, even while nothing arrives.
int onProgress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& x = *static_cast<Exchange*>(data);
  if (x.r.cancel != nullptr && x.r.cancel->load()) {
    x.interruption = Error{"cancelled"};
    return 1;
  }
  if (x.r.stall.count() > 0 && Clock::now() - x.lastData >= x.r.stall) {
    x.interruption = Error{"stalled: no data for " + std::to_string(x.r.stall.count()) + " seconds"};
    return 1;
  }
  return 0;
}

using Easy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using Slist = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// What one exchange holds beside the handle, alive until it ends.
struct Setup {
  char errbuf[CURL_ERROR_SIZE] = "";
  std::string agent, trust;
  Slist headers{nullptr, &curl_slist_free_all};
  std::optional<Proxy> proxy;
};

void configure(CURL* c, Exchange& x, Setup& s) {
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, s.errbuf);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // Redirects are followed here, one hop at a time, each checked before it is made; libcurl's own
  // following would connect first and ask afterwards.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // The client's own name, as any HTTP client sends one; the code host's API refuses requests
  // without it.
  s.agent = std::string("libcurl/") + curl_version_info(CURLVERSION_NOW)->version;
  curl_easy_setopt(c, CURLOPT_USERAGENT, s.agent.c_str());
  // A proxy's answer to CONNECT is no head of the server's.
  curl_easy_setopt(c, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &x);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &x);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &x);
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 256L * 1024);
  curl_slist* list = nullptr;
  for (const std::string& h : x.r.headers)
    if (curl_slist* more = curl_slist_append(list, h.c_str())) list = more;
  s.headers.reset(list);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, s.headers.get());
  if (!x.r.trust.empty()) {
    s.trust = pathText(x.r.trust);
    curl_easy_setopt(c, CURLOPT_CAINFO, s.trust.c_str());
    curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
  } else if constexpr (windows) {
    curl_easy_setopt(c, CURLOPT_SSL_OPTIONS, long(CURLSSLOPT_NATIVE_CA));
  }
  if ((s.proxy = systemProxy(x.r.url))) {
    curl_easy_setopt(c, CURLOPT_PROXY, s.proxy->proxy.c_str());
    curl_easy_setopt(c, CURLOPT_NOPROXY, s.proxy->noProxy.c_str());
  }
}

// Makes the request, and each redirect it is answered with that may be followed; the failure of
// a hop that is not made, else what libcurl said of the last one.
std::expected<CURLcode, Error> perform(CURL* c, Exchange& x) {
  const Clock::time_point began = Clock::now();
  std::string url = x.r.url;
  for (int hops = 0;; ++hops) {
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    if (x.r.timeout.count() > 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(x.r.timeout - (Clock::now() - began));
      curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(std::max<std::int64_t>(left.count(), 1)));
    }
    x.redirect = false;
    x.lastData = Clock::now();
    CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK || !x.redirect) return rc;
    char* next = nullptr;
    curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &next);
    if (next == nullptr) return std::unexpected(Error{"a redirect without an address to follow"});
    if (hops == maxRedirects)
      return std::unexpected(Error{"Maximum (" + std::to_string(maxRedirects) + ") redirects followed"});
    if (!followable(x.r.url, next))
      return std::unexpected(Error{"refused to follow a redirect to " + std::string(next) + ": not https"});
    url = next;
  }
}

}  // namespace

std::string Head::field(std::string_view name) const {
  for (const auto& [k, v] : fields)
    if (equalFold(k, name)) return v;
  return {};
}

Outcome get(const Request& r, const std::function<bool(const Head&)>& head,
            const std::function<Failure(std::string_view)>& body) {
  initOnce();
  Outcome out;
  Easy h(curl_easy_init(), &curl_easy_cleanup);
  if (!h) {
    out.failure = Error{"the HTTP client could not start"};
    return out;
  }
  Exchange x{r, head, body};
  Setup s;
  configure(h.get(), x, s);
  auto rc = perform(h.get(), x);
  if (!rc) {
    out.failure = rc.error();
    return out;
  }
  out.head = x.final;
  if (*rc == CURLE_OK || x.declined) return out;
  if (x.interruption) {
    out.failure = x.interruption;
    out.interrupted = true;
  } else if (x.bodyFailure) {
    out.failure = x.bodyFailure;
  } else {
    out.failure = Error{s.errbuf[0] != '\0' ? std::string(s.errbuf) : std::string(curl_easy_strerror(*rc))};
  }
  return out;
}

}  // namespace http
