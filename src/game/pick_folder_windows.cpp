// pick_folder_windows.cpp: Windows Forms' folder browser, shown by PowerShell.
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

}  // namespace

std::vector<term::Command> folderDialogs(const std::string& title, const std::string& start) {
  std::vector<term::Command> dialogs;
  dialogs.push_back(term::Command("powershell", {"-NoProfile", "-STA", "-Command", dialogScript}));
  dialogs.back().env("PICK_TITLE", title).env("PICK_START", start);
  return dialogs;
}

std::string_view dialogPrograms() { return "Windows PowerShell"; }
