// os.h: the running system, as the manifest's keys and the build log name it.
#pragma once
#include <string_view>

#if defined(_WIN32)
// Fixes the system and processor names at compile time from the compiler's predefined macros, so
// other code can test a constant instead of a macro.
inline constexpr bool windows = true;
inline constexpr std::string_view osName = "windows";
#elif defined(__APPLE__)
inline constexpr bool windows = false;
inline constexpr std::string_view osName = "darwin";
#else
// Any system that is neither Windows nor Apple's takes this branch.
inline constexpr bool windows = false;
inline constexpr std::string_view osName = "linux";
#endif

#if defined(__x86_64__) || defined(_M_X64)
inline constexpr std::string_view archName = "amd64";
#elif defined(__aarch64__) || defined(_M_ARM64)
inline constexpr std::string_view archName = "arm64";
#elif defined(__i386__) || defined(_M_IX86)
inline constexpr std::string_view archName = "386";
#else
// Other processors still compile, under this name.
inline constexpr std::string_view archName = "unknown";
#endif
