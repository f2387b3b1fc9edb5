// build_info.h: values fixed when the installer is built (see CMakeLists.txt).
#pragma once
#include <string_view>

extern const std::string_view version;
extern const std::string_view commit;
// The code host's built-in web address (ends in "/") and API address (no trailing "/").
extern const std::string_view builtinWeb;
extern const std::string_view builtinApi;
