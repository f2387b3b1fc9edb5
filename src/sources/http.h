// http.h: one GET through libcurl, its body streamed to the caller; shared by the downloads and
// the release check.
#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/cancel.h"
#include "base/error.h"

namespace http {

struct Request {
  std::string url;
  std::chrono::milliseconds timeout{0};  // the whole exchange; 0: no limit
  std::chrono::seconds stall{0};         // fail when nothing arrives for this long; 0: never
  const CancelFlag* cancel = nullptr;    // raised: the exchange ends within a second
  std::filesystem::path trust;           // a certificate file trusted instead of the system's roots
  std::vector<std::string> headers;      // sent beside the client's own: "Range: bytes=10-"
};

// The final response's status line, 404 and "404 Not Found", and its header fields.
struct Head {
  long status = 0;
  std::string text;
  std::vector<std::pair<std::string, std::string>> fields;  // names as sent, values trimmed
  // The value of the field `name` (any letter case); empty when it is missing.
  std::string field(std::string_view name) const;
};

struct Outcome {
  std::optional<Head> head;  // the final response's head, when one arrived
  Failure failure;           // why the exchange ended early; none when it ran to its end
  bool interrupted = false;  // the failure is a cancel or a stall, not the network's
};

// Sends GET through the system's proxy, if it names one, following at most 10 redirects, each to
// https only, or to http on a loopback host when `r.url` is on one (a test's server). The final response's head goes to `head`; false
// ends the exchange there, unread and without a failure. Each piece of the body goes to `body`;
// its failure ends the exchange and is the outcome's.
Outcome get(const Request& r, const std::function<bool(const Head&)>& head,
            const std::function<Failure(std::string_view)>& body);

}  // namespace http
