// folder_lock_posix.cpp: the folder's lock as flock holds it, on an open file description.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "base/folder_lock.h"
#include "base/paths.h"

FolderLock lockFolder(const std::string& dir) {
  const std::string path = pathText(pathOf(dir) / folderLockName);
  // A link at the name is not followed out of the folder.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return {};
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return {FolderLock::held, fd};
  const bool taken = errno == EWOULDBLOCK;
  ::close(fd);
  return {taken ? FolderLock::busy : FolderLock::failed, FolderLock::none};
}

void FolderLock::release() {
  if (handle_ != none) ::close(static_cast<int>(std::exchange(handle_, none)));
}
