// proxy.h: the proxy the user's system names, for the HTTP client. libcurl reads http_proxy,
// https_proxy and no_proxy itself; proxy_windows.cpp supplies systemProxy from the user's own
// proxy setting (WinHTTP's view of Internet Options) when none of those variables is set, and
// proxy_posix.cpp supplies none, the variables being the system's way there.
#pragma once
#include <optional>
#include <string>
#include <string_view>

struct Proxy {
  std::string proxy;    // as libcurl's CURLOPT_PROXY takes it
  std::string noProxy;  // as CURLOPT_NOPROXY takes it: hosts separated by ","
};

// The proxy for a request to `url`, when the system names one beyond the environment.
std::optional<Proxy> systemProxy(std::string_view url);

// Windows' setting in libcurl's terms, for a request of `scheme` ("http" or "https"). `list` is
// "host:port" for every scheme, or entries such as "http=host:port;https=host:port"; `bypass`
// holds hosts separated by ";" or spaces, "*.example.com" for a domain, and "<local>" for names
// without a dot (which libcurl cannot say, so those still go through the proxy). Loopback hosts
// never do, as on Windows itself. Nothing when the list names no proxy for the scheme.
std::optional<Proxy> proxyFromSetting(std::string_view list, std::string_view bypass, std::string_view scheme);
