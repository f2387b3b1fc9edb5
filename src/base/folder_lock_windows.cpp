// folder_lock_windows.cpp: the folder's lock as LockFileEx holds it, on the first byte of the file.
#include "base/folder_lock.h"
#include "base/paths.h"
#include "base/win32.h"

FolderLock lockFolder(const std::string& dir) {
  const std::wstring path = (pathOf(dir) / folderLockName).wstring();
  // No security attributes: the handle is not inheritable, so no child keeps the lock.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  OVERLAPPED at{};
  if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
    return {FolderLock::held, reinterpret_cast<std::intptr_t>(h)};
  const bool taken = GetLastError() == ERROR_LOCK_VIOLATION;
  CloseHandle(h);
  return {taken ? FolderLock::busy : FolderLock::failed, FolderLock::none};
}

void FolderLock::release() {
  if (handle_ != none) CloseHandle(reinterpret_cast<HANDLE>(std::exchange(handle_, none)));
}
