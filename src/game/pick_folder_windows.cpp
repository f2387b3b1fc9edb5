// pick_folder_windows.cpp: the shell's folder dialog (IFileOpenDialog picking folders), shown in
// a single-threaded apartment of the calling thread; Windows Forms' folder browser, shown by
// PowerShell, where the shell's cannot be made.
#include <shobjidl.h>

#include <memory>

#include "base/win32.h"
#include "game/pick_folder.h"

namespace {

// The title comes through the environment, so it is never read as script. The path is written
// as UTF-8 without a byte-order mark: the console's code page would mangle any other letter.
constexpr const char* dialogScript =
    "Add-Type -AssemblyName System.Windows.Forms; "
    "$d = New-Object System.Windows.Forms.FolderBrowserDialog; "
    "$d.Description = $env:PICK_TITLE; "
    "$d.SelectedPath = $env:PICK_START; "
    "if ($d.ShowDialog() -eq 'OK') { "
    "[Console]::OutputEncoding = New-Object System.Text.UTF8Encoding $false; "
    "[Console]::Out.Write($d.SelectedPath) }";

struct Release {
  void operator()(IUnknown* p) const { p->Release(); }
};
template <class T>
using Com = std::unique_ptr<T, Release>;

// COM on this thread for as long as it lives; a thread already in another apartment gets none.
struct Apartment {
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  ~Apartment() {
    if (SUCCEEDED(hr)) CoUninitialize();
  }
};

std::optional<std::string> chosenFolder(IFileOpenDialog* dialog) {
  IShellItem* got = nullptr;
  if (FAILED(dialog->GetResult(&got))) return std::nullopt;
  Com<IShellItem> item(got);
  PWSTR path = nullptr;
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) return std::nullopt;
  std::string out = narrow(path);
  CoTaskMemFree(path);
  return out;
}

}  // namespace

std::optional<std::string> systemFolderDialog(const std::string& title, const std::string& start) {
  Apartment apartment;
  if (FAILED(apartment.hr)) return std::nullopt;
  IFileOpenDialog* made = nullptr;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&made))))
    return std::nullopt;
  Com<IFileOpenDialog> dialog(made);
  FILEOPENDIALOGOPTIONS options = 0;
  if (FAILED(dialog->GetOptions(&options)) ||
      FAILED(dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST)) ||
      FAILED(dialog->SetTitle(widen(title).c_str())))
    return std::nullopt;
  IShellItem* folder = nullptr;
  if (!start.empty() &&
      SUCCEEDED(SHCreateItemFromParsingName(widen(start).c_str(), nullptr, IID_PPV_ARGS(&folder)))) {
    Com<IShellItem> from(folder);
    dialog->SetFolder(from.get());  // where it opens; a folder that will not do leaves the shell's choice
  }
  HRESULT shown = dialog->Show(nullptr);
  if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::string();
  if (FAILED(shown)) return std::nullopt;
  return chosenFolder(dialog.get());
}

std::vector<term::Command> folderDialogs(const std::string& title, const std::string& start) {
  std::vector<term::Command> dialogs;
  dialogs.push_back(term::Command("powershell", {"-NoProfile", "-STA", "-Command", dialogScript}));
  dialogs.back().env("PICK_TITLE", title).env("PICK_START", start);
  return dialogs;
}

std::string_view dialogPrograms() { return "Windows PowerShell"; }
