// open_file_posix.cpp: stdio and open(2) take UTF-8 names as they are.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/open_file.h"

FilePtr openFile(const std::string& path, const char* mode) {
  return FilePtr(std::fopen(path.c_str(), (std::string(mode) + "e").c_str()));
}

int createNew(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

bool appendFile(const std::string& path, std::string_view data) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool whole = ::write(fd, data.data(), data.size()) == ssize_t(data.size());
  ::close(fd);
  return whole;
}
