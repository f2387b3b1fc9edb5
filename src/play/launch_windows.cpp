// launch_windows.cpp: launchers handed to cmd's "start" by their bare file name from their own
// folder, or to the shell where cmd would misread the name; targets opened through rundll32.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <filesystem>

#include "base/paths.h"
#include "base/win32.h"
#include "play/launch.h"
#include "play/play.h"
#include "play/start_way_windows.h"
#include "term/term.h"

namespace fs = std::filesystem;

namespace {

// COM for the shell's handlers on this thread, for as long as the object lives.
class ComScope {
 public:
  ComScope() : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
  ~ComScope() {
    if (ok_) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  bool ok_;
};

// What "start" does with a file, without cmd reading its name first.
Failure shellOpen(const fs::path& launcher) {
  ComScope com;
  const std::wstring file = launcher.native(), folder = launcher.parent_path().native();
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = file.c_str();
  info.lpDirectory = folder.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) return lastError();
  return std::nullopt;
}

}  // namespace

Failure startLauncher(const std::string& path) {
  const fs::path launcher = pathOf(path);
  // cmd starts whether or not the launcher is there; "start" would report a missing one only in
  // a message box of its own.
  if (GetFileAttributesW(launcher.c_str()) == INVALID_FILE_ATTRIBUTES)
    return wrap("open " + path + ": ", lastError());
  const std::string name = narrow(launcher.filename().native());
  if (startWayOf(name) == startWay::shell) return shellOpen(launcher);
  return term::Command("cmd", {startArgs(name)}).verbatim().dir(launcher.parent_path()).start();
}

Failure open(const std::string& target) {
  auto code = term::Command("rundll32", {"url.dll,FileProtocolHandler", target}).run();
  if (!code) return code.error();
  if (*code != 0) return Error{"rundll32 ended with exit code " + std::to_string(*code)};
  return std::nullopt;
}
