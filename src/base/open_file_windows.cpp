// open_file_windows.cpp: the wide calls; "N" keeps the handle out of child processes.
#include <cerrno>

#include "base/open_file.h"
#include "base/win32.h"

FilePtr openFile(const std::string& path, const char* mode) {
  return FilePtr(_wfopen(widen(path).c_str(), widen(std::string(mode) + "N").c_str()));
}

int createNew(const std::string& path) {
  Handle f(CreateFileW(widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (f) return 0;
  DWORD e = GetLastError();
  return e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS ? EEXIST : e == ERROR_ACCESS_DENIED ? EACCES : EIO;
}

bool appendFile(const std::string& path, std::string_view data) {
  // Append-only access makes each write land at the end, as O_APPEND does.
  Handle f(CreateFileW(widen(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return false;
  DWORD written = 0;
  return WriteFile(f.get(), data.data(), DWORD(data.size()), &written, nullptr) && written == data.size();
}
