// files.h: files as the program reads them.
#pragma once
#include <optional>
#include <string>

// The bytes of the file at `path`; nothing when it cannot be opened or read (a folder, say).
std::optional<std::string> readFile(const std::string& path);
