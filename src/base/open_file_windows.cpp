// open_file_windows.cpp: the wide calls; "N" keeps the handle out of child processes.
#include <algorithm>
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

Failure writeNewFile(const std::string& path, std::string_view bytes, unsigned) {
  const std::wstring name = widen(path);
  // DeleteFileW removes a symbolic link itself, not the file it names.
  if (!DeleteFileW(name.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND)
    return wrap("remove " + path + ": ", lastError());
  // CREATE_NEW fails on anything at the path; with FILE_FLAG_OPEN_REPARSE_POINT a dangling link
  // counts too, rather than being followed to make its target.
  Handle file(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) return wrap("create " + path + ": ", lastError());
  for (std::size_t done = 0; done < bytes.size();) {
    DWORD put = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    if (!WriteFile(file.get(), bytes.data() + done, want, &put, nullptr))
      return wrap("write " + path + ": ", lastError());
    done += put;
  }
  return {};
}
