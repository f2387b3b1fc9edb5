// shortcuts_windows.cpp: ".lnk" shortcuts on the user's desktop, made by a PowerShell script
// through the Windows Script Host's shell object. The frame loop waits for it.
#include "play/shortcuts.h"
#include "play/shortcuts_windows.h"
#include "term/term.h"

// Single quotes only: powershell.exe takes double quotes out of its command line. With errors
// stopping the script, a shortcut that cannot be made ends it with a non-zero exit code instead of
// a report that nobody reads. Literal paths: "[" in a folder name is no wildcard.
const char* const shortcutScript =
    "$ErrorActionPreference = 'Stop'; "
    "$desktop = [Environment]::GetFolderPath('Desktop'); "
    "$shell = New-Object -ComObject WScript.Shell; "
    "foreach ($target in $env:TARGETS -split '[|]') { "
    "$name = [IO.Path]::GetFileNameWithoutExtension($target) + '.lnk'; "
    "$link = $shell.CreateShortcut([IO.Path]::Combine($desktop, $name)); "
    "$link.TargetPath = $target; "
    "$link.WorkingDirectory = Split-Path -LiteralPath $target; "
    "$link.Save() }";

std::string targetsText(const std::vector<std::string>& launchers) {
  std::string text;
  for (std::size_t i = 0; i < launchers.size(); ++i) text += (i ? "|" : "") + launchers[i];
  return text;
}

Result<std::string> makeShortcuts(const std::vector<std::string>& launchers, const std::string&) {
  auto code = term::Command("powershell", {"-NoProfile", "-Command", shortcutScript})
                  .env("TARGETS", targetsText(launchers))
                  .run();
  if (!code) return std::unexpected(code.error());
  if (*code != 0) return std::unexpected(Error{"exit status " + std::to_string(*code)});
  return "The shortcuts are on your desktop.";
}
