// proxy_windows.cpp: the user's proxy setting through WinHTTP. An automatic configuration
// (a PAC script or discovery) is not run: only a proxy named in the setting is used.
#include <windows.h>
#include <winhttp.h>

#include "base/env.h"
#include "base/win32.h"
#include "sources/proxy.h"

namespace {

// The variables libcurl reads itself, which win over the setting as they do for libcurl's tools.
bool environmentNamesOne() {
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    if (!getEnv(name).value_or("").empty()) return true;
  return false;
}

}  // namespace

std::optional<Proxy> systemProxy(std::string_view url) {
  if (environmentNamesOne()) return std::nullopt;
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG c{};
  if (!WinHttpGetIEProxyConfigForCurrentUser(&c)) return std::nullopt;
  std::string list = c.lpszProxy != nullptr ? narrow(c.lpszProxy) : "";
  std::string bypass = c.lpszProxyBypass != nullptr ? narrow(c.lpszProxyBypass) : "";
  for (LPWSTR s : {c.lpszAutoConfigUrl, c.lpszProxy, c.lpszProxyBypass})
    if (s != nullptr) GlobalFree(s);
  return proxyFromSetting(list, bypass, url.starts_with("https:") ? "https" : "http");
}
