// registry_windows.cpp: string values of the registry, read-only; anything unreadable is absent.
#include <memory>
#include <string>

#include "game/registry.h"
#include "base/win32.h"

namespace {
struct KeyCloser {
  void operator()(HKEY k) const { RegCloseKey(k); }
};
using Key = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;
}  // namespace

std::string regValue(const std::string& p) {
  auto last = p.rfind('\\');
  if (last == std::string::npos) return {};
  std::wstring value = widen(std::string_view(p).substr(last + 1));
  std::string_view rest = std::string_view(p).substr(0, last);
  auto first = rest.find('\\');
  std::string_view root = rest.substr(0, first);
  std::wstring path = first == std::string_view::npos ? L"" : widen(rest.substr(first + 1));

  HKEY top;
  if (root == "HKLM") top = HKEY_LOCAL_MACHINE;
  else if (root == "HKCU")
    top = HKEY_CURRENT_USER;
  else
    return {};

  HKEY raw = nullptr;
  if (RegOpenKeyExW(top, path.c_str(), 0, KEY_QUERY_VALUE, &raw) != ERROR_SUCCESS) return {};
  Key key(raw);

  // The value may grow between asking its size and reading it: ask again then.
  std::wstring buf;
  for (;;) {
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key.get(), value.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
    if (type != REG_SZ && type != REG_EXPAND_SZ) return {};
    buf.assign(size / sizeof(wchar_t) + 1, L'\0');
    DWORD got = size;
    LONG rc = RegQueryValueExW(key.get(), value.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &got);
    if (rc == ERROR_MORE_DATA) continue;
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
    buf.resize(got / sizeof(wchar_t));
    break;
  }
  // Stored strings usually end in a terminator, but need not; the text ends at the first one.
  if (auto nul = buf.find(L'\0'); nul != std::wstring::npos) buf.resize(nul);
  return narrow(buf);
}
