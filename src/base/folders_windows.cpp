// folders_windows.cpp: the configuration folder is the roaming application data folder, as the
// shell knows it (%AppData% may be unset or stale in the environment).
#include <shlobj.h>

#include "base/folders.h"
#include "base/win32.h"

std::string configDir() {
  PWSTR path = nullptr;
  HRESULT hr = SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &path);
  std::string out = SUCCEEDED(hr) ? narrow(path) : std::string();
  CoTaskMemFree(path);
  return out;
}
