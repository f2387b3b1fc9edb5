// host.h: the code host's two addresses, built in and overridable for tests and mirrors.
#pragma once
#include <string>

// The web address, ending in "/": QUORVANE_WEB when it is an acceptable address, else built in.
std::string webAddress();
// The API address, no trailing "/": QUORVANE_API when acceptable, else built in.
std::string apiAddress();
// https, or http to a loopback host (127.0.0.0/8, localhost, [::1]).
bool acceptableAddress(const std::string& url);
// Whether a request that began at `from` may follow a redirect to `to`: to https, or to http on a
// loopback host when `from` is on one too. Anything else could downgrade a download or send it
// in the clear to another machine.
bool followable(const std::string& from, const std::string& to);
