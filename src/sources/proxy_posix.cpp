// proxy_posix.cpp: http_proxy, https_proxy and no_proxy are the system's proxy setting, and
// libcurl reads them itself.
#include "sources/proxy.h"

std::optional<Proxy> systemProxy(std::string_view) { return std::nullopt; }
