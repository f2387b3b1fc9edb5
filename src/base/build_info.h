// build_info.h: values fixed when the installer is built (see CMakeLists.txt).
#pragma once
#include <string_view>

extern const std::string_view version;
extern const std::string_view commit;
// The pinned SHA-256 of the archive of `commit` (64 hex digits); empty: not pinned.
extern const std::string_view commitSha256;
// The code host's built-in web address (ends in "/") and API address (no trailing "/").
extern const std::string_view builtinWeb;
extern const std::string_view builtinApi;
