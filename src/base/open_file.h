// open_file.h: files opened by their UTF-8 names (wide names on Windows, never the code page).
// open_file_posix.cpp and open_file_windows.cpp each supply openFile, createNew, appendFile and
// writeNewFile.
#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// fopen's modes; the file is not inherited by processes the program starts.
FilePtr openFile(const std::string& path, const char* mode);
// Creates the file, empty, only when nothing has its name: 0, else an errno value (EEXIST when
// the name is taken). The C library's exclusive mode ("x") is missing from Windows' msvcrt.
int createNew(const std::string& path);
// Appends `data` with one write, creating the file (permissions 0644) when missing; writers that
// append at the same time never overwrite each other. False when it cannot be opened or written.
bool appendFile(const std::string& path, std::string_view data);
// Removes what stands at `path` (a file or a link, never what a link names), creates a new file
// there and writes `bytes` to it, with permission bits `mode` where the system has them. A file
// or link that appears at `path` meanwhile makes it fail rather than be written through.
Failure writeNewFile(const std::string& path, std::string_view bytes, unsigned mode);
