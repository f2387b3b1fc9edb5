// file_stamp_windows.cpp: stamps from the file's own handle, opened as itself (a reparse point is
// no plain file), in the system's 100-nanosecond units; ChangeTime is NTFS's time of last change.
#include <windows.h>

#include "base/win32.h"
#include "sources/file_stamp.h"

namespace {

std::int64_t units(LARGE_INTEGER t) { return t.QuadPart; }

}  // namespace

std::optional<FileStamp> stampOf(const std::filesystem::path& path) {
  Handle h(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO basic{};
  if (!h || !GetFileInformationByHandle(h.get(), &info) ||
      !GetFileInformationByHandleEx(h.get(), FileBasicInfo, &basic, sizeof basic))
    return std::nullopt;
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return std::nullopt;
  return FileStamp{.device = info.dwVolumeSerialNumber,
                   .file = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                   .size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
                   .modified = units(basic.LastWriteTime),
                   .changed = units(basic.ChangeTime),
                   .mode = info.dwFileAttributes};
}

std::optional<FileStamp> stampIn(std::intptr_t, const std::filesystem::path& folderPath, const std::string& name) {
  return stampOf(folderPath / widen(name));
}
