// env_windows.cpp: the environment through the system's wide calls, converted from and to UTF-8.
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

void setEnv(const std::string& name, const std::string& value) {
  SetEnvironmentVariableW(widen(name).c_str(), widen(value).c_str());
}

void unsetEnv(const std::string& name) { SetEnvironmentVariableW(widen(name).c_str(), nullptr); }
