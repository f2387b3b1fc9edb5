// expand_glob.h: file-path glob expansion below a folder.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

// The paths below `base` that the relative pattern `pattern` matches, element by element ("/"
// separates elements; "*", "?" and classes match within one). `base` itself is taken literally.
// A malformed pattern yields nothing; unreadable folders contribute nothing.
std::vector<std::string> expandGlob(const std::filesystem::path& base, const std::string& pattern);
