// files.h: files as the program reads them.
#pragma once
#include <cstddef>
#include <limits>
#include <optional>
#include <string>

// The bytes of the regular file at `path`; nothing when it cannot be opened or read, is no
// regular file (a folder; a FIFO, whose opening would wait for a writer; a device, which may
// never end), or holds more than `limit` bytes.
std::optional<std::string> readFile(const std::string& path,
                                    std::size_t limit = std::numeric_limits<std::size_t>::max());
