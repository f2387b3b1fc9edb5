// out_file_windows.cpp: folders and files of an unpacking through Win32. A folder is held open
// without sharing delete access, so that it cannot be renamed or replaced while entries go into
// it; what stands at a path is opened as itself (FILE_FLAG_OPEN_REPARSE_POINT) and looked at
// before anything is written, so that a symbolic link or junction is never followed. A file that
// is there already is replaced by MoveFileExW, never written into. Only the owner's write bit
// counts on Windows: it decides whether the file is read-only.
#include <windows.h>

#include <vector>

#include "base/paths.h"
#include "base/win32.h"
#include "sources/out_file.h"

namespace fs = std::filesystem;

// What the wide calls take at most; past MAX_PATH only where long paths are enabled.
const size_t longestPath = 32767;

namespace {

Error fileError(const fs::path& p, DWORD code) { return {pathText(p) + ": " + systemError(code).text}; }

HANDLE handleOf(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }
std::intptr_t valueOf(HANDLE h) { return reinterpret_cast<std::intptr_t>(h); }

// Opens what stands at `p` as itself, never through a reparse point.
Handle openAsItself(const fs::path& p, DWORD access, DWORD disposition, DWORD flags) {
  return Handle(CreateFileW(p.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                            flags | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// What an open handle names: a link, a folder or a plain file, or the failure to tell.
Result<DWORD, Refusal> attributes(HANDLE h, const fs::path& p) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return std::unexpected(Refusal{fileError(p, GetLastError())});
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
    return std::unexpected(Refusal{{pathText(p) + ": a link"}, true});
  return info.dwFileAttributes;
}

// Gives the file `from` the name `to`, taking it over from the plain file there. A read-only one
// is made writable first, unless another name elsewhere shares it: that name would lose the bit.
// `code`: the system's reason when the move failed.
Failure replace(const fs::path& from, const fs::path& to, DWORD& code) {
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return {};
  code = GetLastError();
  Handle old = openAsItself(to, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, OPEN_EXISTING, 0);
  BY_HANDLE_FILE_INFORMATION info{};
  if (code != ERROR_ACCESS_DENIED || !old || !GetFileInformationByHandle(old.get(), &info) ||
      !(info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return fileError(to, code);
  if (info.nNumberOfLinks > 1) return Error{pathText(to) + ": read-only and linked elsewhere, so not replaced"};
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(old.get(), FileBasicInfo, &basic, sizeof basic))
    return fileError(to, GetLastError());
  basic.FileAttributes &= ~DWORD(FILE_ATTRIBUTE_READONLY);
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (!SetFileInformationByHandle(old.get(), FileBasicInfo, &basic, sizeof basic))
    return fileError(to, GetLastError());
  old.reset();
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return {};
  code = GetLastError();
  SetFileAttributesW(to.c_str(), info.dwFileAttributes);
  return fileError(to, code);
}

}  // namespace

Result<Folder, Refusal> Folder::root(const fs::path& dest) {
  std::vector<fs::path> missing;
  for (fs::path q = dest; !q.empty() && GetFileAttributesW(q.c_str()) == INVALID_FILE_ATTRIBUTES;
       q = q.parent_path()) {
    missing.push_back(q);
    if (q == q.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    if (!CreateDirectoryW(it->c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      return std::unexpected(Refusal{fileError(*it, GetLastError())});
  // The way to the destination may pass links: it is opened through them.
  Handle opened(CreateFileW(dest.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!opened) return std::unexpected(Refusal{fileError(dest, GetLastError())});
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(opened.get(), &info))
    return std::unexpected(Refusal{fileError(dest, GetLastError())});
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return std::unexpected(Refusal{fileError(dest, ERROR_DIRECTORY)});
  return Folder(valueOf(opened.release()), dest, !missing.empty());
}

Result<Folder, Refusal> Folder::child(const std::string& name) const {
  fs::path at = path() / widen(name);
  bool created = CreateDirectoryW(at.c_str(), nullptr);
  if (!created && GetLastError() != ERROR_ALREADY_EXISTS)
    return std::unexpected(Refusal{fileError(at, GetLastError())});
  Handle opened = openAsItself(at, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (!opened) return std::unexpected(Refusal{fileError(at, GetLastError())});
  auto a = attributes(opened.get(), at);
  if (!a) return std::unexpected(a.error());
  if (!(*a & FILE_ATTRIBUTE_DIRECTORY)) return std::unexpected(Refusal{fileError(at, ERROR_DIRECTORY)});
  return Folder(valueOf(opened.release()), std::move(at), created);
}

// Reading a reparse point's target is not built here: a link is refused, never followed.
std::optional<std::string> Folder::linkTarget(const std::string&) const { return std::nullopt; }

Folder::~Folder() {
  if (h != -1) CloseHandle(handleOf(h));
}

Result<OutFile, Refusal> OutFile::create(const Folder& in, const std::string& name, unsigned mode,
                                         const Folder* staging) {
  fs::path at = in.path() / widen(name);
  // CREATE_NEW: a new file is written in place; anything already there is looked at first.
  Handle opened = openAsItself(at, GENERIC_WRITE | FILE_READ_ATTRIBUTES, CREATE_NEW,
                               (mode & 0200) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY);
  std::string temp;
  const Folder& stage = staging != nullptr ? *staging : in;
  if (!opened && GetLastError() == ERROR_FILE_EXISTS) {
    Handle old = openAsItself(at, FILE_READ_ATTRIBUTES, OPEN_EXISTING, 0);
    if (!old) return std::unexpected(Refusal{fileError(at, GetLastError())});
    auto a = attributes(old.get(), at);
    if (!a) return std::unexpected(a.error());
    if ((*a & FILE_ATTRIBUTE_DIRECTORY) || GetFileType(old.get()) != FILE_TYPE_DISK)
      return std::unexpected(Refusal{{pathText(at) + ": not a plain file"}});
    for (int tries = 0; tries < 100 && !opened; ++tries) {
      temp = tempLeaf();
      opened = openAsItself(stage.path() / widen(temp), GENERIC_WRITE | FILE_READ_ATTRIBUTES, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL);
      if (!opened && GetLastError() != ERROR_FILE_EXISTS) break;
    }
  }
  if (!opened) return std::unexpected(Refusal{fileError(at, GetLastError())});
  OutFile f(valueOf(opened.release()), std::move(at), in, stage, name, std::move(temp));
  // A device name (CON, NUL, COM1) opens the device, not a file in the folder.
  if (GetFileType(handleOf(f.h)) != FILE_TYPE_DISK) {
    f.temp.clear();
    return std::unexpected(Refusal{{pathText(f.p) + ": not a plain file"}});
  }
  return f;
}

OutFile::~OutFile() {
  if (h != -1) CloseHandle(handleOf(h));
  if (!temp.empty()) {
    fs::path t = stage->path() / widen(temp);
    SetFileAttributesW(t.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(t.c_str());
  }
}

Failure OutFile::write(const char* data, size_t n) {
  while (n > 0) {
    DWORD part = n > (1u << 30) ? (1u << 30) : DWORD(n), wrote = 0;
    if (!WriteFile(handleOf(h), data, part, &wrote, nullptr)) return fileError(p, GetLastError());
    data += wrote;
    n -= wrote;
  }
  return {};
}

Failure OutFile::finish(unsigned mode) {
  // A file that existed before keeps its attributes unless the owner's write bit says otherwise.
  FILE_BASIC_INFO basic{};
  bool ok = GetFileInformationByHandleEx(handleOf(h), FileBasicInfo, &basic, sizeof basic);
  if (ok) {
    DWORD want = (mode & 0200) ? basic.FileAttributes & ~DWORD(FILE_ATTRIBUTE_READONLY)
                               : basic.FileAttributes | FILE_ATTRIBUTE_READONLY;
    if (want != basic.FileAttributes) {
      basic.FileAttributes = want == 0 ? FILE_ATTRIBUTE_NORMAL : want;
      ok = SetFileInformationByHandle(handleOf(h), FileBasicInfo, &basic, sizeof basic);
    }
  }
  DWORD err = ok ? 0 : GetLastError();
  bool closed = CloseHandle(handleOf(h));
  h = -1;
  if (!closed) return fileError(p, GetLastError());
  if (err != 0) return fileError(p, err);
  if (temp.empty()) return {};
  DWORD code = 0;
  if (Failure e = replace(stage->path() / widen(temp), p, code)) {
    if (code == ERROR_NOT_SAME_DEVICE && stage != in) return copyBeside();
    return e;
  }
  temp.clear();
  return {};
}

Failure OutFile::copyBeside() {
  const std::string beside = tempLeaf();
  const fs::path staged = stage->path() / widen(temp), besidePath = in->path() / widen(beside);
  const fs::path note = stage->path() / widen(noteOf(temp));
  // The note first: a kill after it leaves a file that the clean-up finds.
  {
    Handle noted(CreateFileW(note.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!noted) return fileError(note, GetLastError());
    const std::string where = pathText(besidePath);
    DWORD wrote = 0;
    if (!WriteFile(noted.get(), where.data(), DWORD(where.size()), &wrote, nullptr) || wrote != where.size()) {
      Error e = fileError(note, GetLastError());
      noted.reset();
      DeleteFileW(note.c_str());
      return e;
    }
  }
  Failure e;
  DWORD code = 0;
  // bFailIfExists: the copy makes a new file, never writes into one.
  if (!CopyFileW(staged.c_str(), besidePath.c_str(), TRUE)) e = fileError(besidePath, GetLastError());
  else if ((e = replace(besidePath, p, code))) {
    SetFileAttributesW(besidePath.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(besidePath.c_str());
  }
  DeleteFileW(note.c_str());
  return e;
}
