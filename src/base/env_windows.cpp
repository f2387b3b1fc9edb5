// env_windows.cpp: the environment through the system's wide calls, converted from and to UTF-8.
#include <cstdlib>

#include "base/env.h"
#include "base/win32.h"

std::optional<std::string> getEnv(const std::string& name) {
  std::wstring wide = widen(name);
  std::wstring value(64, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableW(wide.c_str(), value.data(), DWORD(value.size()));
    if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    if (n < value.size()) {  // the length without the terminator
      value.resize(n);
      return narrow(value);
    }
    value.resize(n);  // the size it needs, terminator included
  }
}

// The C runtime keeps a copy that its own readers (the time zone, libraries' getenv) use:
// _wputenv_s changes both, but takes an empty value for removal, which the system's call does not.
void setEnv(const std::string& name, const std::string& value) {
  std::wstring n = widen(name), v = widen(value);
  if (!v.empty()) _wputenv_s(n.c_str(), v.c_str());
  SetEnvironmentVariableW(n.c_str(), v.c_str());
}

void unsetEnv(const std::string& name) {
  std::wstring n = widen(name);
  _wputenv_s(n.c_str(), L"");
  SetEnvironmentVariableW(n.c_str(), nullptr);
}

// The C runtime reads the zone from the system once.
void pinTimeZone() {}
