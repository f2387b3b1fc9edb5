// look_path_windows.cpp: finding a program on the search path, as a shell would, except that the
// current folder is never searched: a file planted in whatever folder the installer was started
// from must not run in place of the real program.
#include <algorithm>
#include <cwctype>
#include <optional>

#include "term/launch_windows.h"
#include "base/win32.h"

namespace term {
namespace {

std::wstring variable(const wchar_t* name) {
  DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) return {};
  std::wstring v(n, L'\0');
  n = GetEnvironmentVariableW(name, v.data(), n);
  v.resize(n);
  return v;
}

std::vector<std::wstring> extensions() {
  std::wstring text = variable(L"PATHEXT");
  if (text.empty()) return {L".com", L".exe", L".bat", L".cmd"};
  std::vector<std::wstring> exts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = std::min(text.find(L';', start), text.size());
    std::wstring e = text.substr(start, end - start);
    start = end + 1;
    if (e.empty()) continue;
    std::transform(e.begin(), e.end(), e.begin(), [](wchar_t c) { return towlower(c); });
    if (e[0] != L'.') e.insert(e.begin(), L'.');
    exts.push_back(e);
  }
  return exts;
}

// PATH's folders; a folder may be quoted, and a quoted one may hold a ";".
std::vector<std::wstring> searchFolders() {
  std::vector<std::wstring> dirs(1);
  bool quoted = false;
  for (wchar_t c : variable(L"PATH")) {
    if (c == L'"') quoted = !quoted;
    else if (c == L';' && !quoted)
      dirs.emplace_back();
    else
      dirs.back() += c;
  }
  return dirs;
}

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool isAbsolute(const std::wstring& p) {
  if (p.size() >= 2 && isSeparator(p[0]) && isSeparator(p[1])) return true;  // \\server\share
  return p.size() >= 3 && iswalpha(p[0]) && p[1] == L':' && isSeparator(p[2]);
}

bool isFile(const std::wstring& p) {
  DWORD a = GetFileAttributesW(p.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool hasExtension(const std::wstring& p) {
  auto dot = p.find_last_of(L'.');
  return dot != std::wstring::npos && p.find_first_of(L"\\/:", dot) == std::wstring::npos;
}

std::optional<std::wstring> findExecutable(const std::wstring& file, const std::vector<std::wstring>& exts) {
  // "tool.v2" may still mean "tool.v2.exe": try the extensions after the name as given.
  if (hasExtension(file) && isFile(file)) return file;
  for (const auto& e : exts)
    if (isFile(file + e)) return file + e;
  return std::nullopt;
}

std::wstring fullPath(const std::wstring& p) {
  DWORD n = GetFullPathNameW(p.c_str(), 0, nullptr, nullptr);
  if (n == 0) return p;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(p.c_str(), n, full.data(), nullptr);
  full.resize(n);
  return full;
}

}  // namespace

Result<std::wstring> lookPath(const std::string& name) {
  std::wstring file = widen(name);
  auto exts = extensions();
  if (file.find_first_of(L":\\/") != std::wstring::npos) {
    if (auto found = findExecutable(file, exts)) return fullPath(*found);
    return std::unexpected(Error{"exec: \"" + name + "\": file does not exist"});
  }
  if (!file.empty()) {
    for (const auto& dir : searchFolders()) {
      if (!isAbsolute(dir)) continue;
      std::wstring candidate = dir;
      if (!isSeparator(candidate.back())) candidate += L'\\';
      if (auto found = findExecutable(candidate + file, exts)) return fullPath(*found);
    }
  }
  return std::unexpected(Error{"exec: \"" + name + "\": executable file not found in %PATH%"});
}

}  // namespace term
