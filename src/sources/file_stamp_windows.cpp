// file_stamp_windows.cpp: stamps from the file's own handle, opened as itself (a reparse point is
// no plain file), in the system's 100-nanosecond units; ChangeTime is NTFS's time of last change.
#include <windows.h>

#include "base/win32.h"
#include "sources/file_stamp.h"

namespace {

// Asks for the attributes alone and shares everything, so that others can go on writing, renaming
// or deleting the file meanwhile. FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a
// folder, and FILE_FLAG_OPEN_REPARSE_POINT opens a link instead of its target.
Handle openAsItself(const std::filesystem::path& path) {
  return Handle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

std::optional<FolderId> folderOf(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info{};
  // A junction or a folder link has the directory attribute too, so the reparse attribute has to
  // be tested as well.
  if (!GetFileInformationByHandle(h, &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return std::nullopt;
  // The two halves make one 64-bit number: high 1 and low 2 give 4294967298.
  return FolderId{info.dwVolumeSerialNumber, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace

std::optional<FileStamp> stampOf(const std::filesystem::path& path) {
  Handle h = openAsItself(path);
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO basic{};
  // Two queries on one handle, so both describe the same file even if the path is replaced between
  // them; the change time is only in FILE_BASIC_INFO.
  if (!h || !GetFileInformationByHandle(h.get(), &info) ||
      !GetFileInformationByHandleEx(h.get(), FileBasicInfo, &basic, sizeof basic))
    return std::nullopt;
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return std::nullopt;
  return FileStamp{.device = info.dwVolumeSerialNumber,
                   .file = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                   .size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
                   .modified = basic.LastWriteTime.QuadPart,
                   .changed = basic.ChangeTime.QuadPart,
                   .mode = info.dwFileAttributes};
}

// Goes by path and leaves the open folder unused, so `folderPath` must still lead to that folder
// when this is called.
std::optional<FileStamp> stampIn(std::intptr_t, const std::filesystem::path& folderPath, const std::string& name) {
  return stampOf(folderPath / widen(name));
}

std::optional<FolderId> folderIdOf(const std::filesystem::path& path) {
  Handle h = openAsItself(path);
  return h ? folderOf(h.get()) : std::nullopt;
}

// The handle stays the caller's: folderOf takes it raw and does not close it.
std::optional<FolderId> folderIdIn(std::intptr_t folder) { return folderOf(reinterpret_cast<HANDLE>(folder)); }
