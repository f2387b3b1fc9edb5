// folders_windows.cpp: the configuration folder is the roaming application data folder and the
// cache the local one, as the shell knows them (%AppData% may be unset or stale in the
// environment).
#include <shlobj.h>

#include "base/folders.h"
#include "base/win32.h"

namespace {

std::string knownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  HRESULT hr = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
  std::string out = SUCCEEDED(hr) ? narrow(path) : std::string();
  CoTaskMemFree(path);
  return out;
}

}  // namespace

std::string configDir() { return knownFolder(FOLDERID_RoamingAppData); }

std::string cacheDir() { return knownFolder(FOLDERID_LocalAppData); }
