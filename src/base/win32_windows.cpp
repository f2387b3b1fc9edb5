// win32_windows.cpp: conversions between the program's UTF-8 and the system's UTF-16, and the
// system's error texts.
#include "base/win32.h"

#include <string>

std::wstring widen(std::string_view s) {
  // The conversion call treats a length of zero as an error, so empty text never reaches it.
  if (s.empty()) return {};
  // The first call only measures. With an explicit length, `s` needs no terminator and none is
  // counted in n.
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::string narrow(std::wstring_view w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

Error systemError(DWORD code) {
  wchar_t* buf = nullptr;
  // With ALLOCATE_BUFFER the system stores a pointer to its own buffer in buf, hence the cast and
  // the LocalFree below. IGNORE_INSERTS leaves placeholders such as %1 as text, since no arguments
  // are passed.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  // No message was found and no buffer allocated, so the number itself is reported.
  if (n == 0) return {"Windows error " + std::to_string(code)};
  std::wstring text(buf, n);
  LocalFree(buf);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  return {narrow(text)};
}
