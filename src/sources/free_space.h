// free_space.h: whether what a source needs fits on the disk, and what to tell the user when not.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "sources/fetch.h"

// A `space` failure when `bytes` are more than the space free at `where` (or, while it does not
// exist, at its nearest parent that does): "Not enough free space in <where>: <what> needs 1.3
// GB, 0.4 GB are free." The need is rounded up and the free space down, so that the message never
// reads as if it fitted. Nothing when it fits, or when the free space cannot be known.
std::optional<SourceError> needSpace(const std::filesystem::path& where, std::uint64_t bytes, std::string_view what);
