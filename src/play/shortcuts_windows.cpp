// shortcuts_windows.cpp: ".lnk" shortcuts on the user's desktop, made by a PowerShell script
// through the Windows Script Host's shell object. The frame loop waits for it.
#include "play/shortcuts.h"
#include "play/shortcuts_windows.h"

#include <charconv>

#include "base/split.h"
#include "play/play.h"
#include "term/term.h"

// Single quotes only: powershell.exe takes double quotes out of its command line. With errors
// stopping the script, a failure outside the loop ends it with a non-zero exit code instead of a
// report that nobody reads; inside the loop, one shortcut's failure is caught and told, and the
// next is made. Each shortcut is saved under a new name and moved over its own, so that a link
// standing there is replaced, never written through. Literal paths: "[" in a folder name is no
// wildcard.
const char* const shortcutScript =
    "$ErrorActionPreference = 'Stop'; "
    "$desktop = [Environment]::GetFolderPath('Desktop'); "
    "$shell = New-Object -ComObject WScript.Shell; "
    "$targets = @($env:TARGETS -split '[|]'); $names = @($env:SHORTCUTS -split '[|]'); $failed = 0; "
    "for ($i = 0; $i -lt $targets.Count; $i++) { "
    "$target = $targets[$i]; $file = [IO.Path]::Combine($desktop, $names[$i]); "
    "$temp = [IO.Path]::Combine($desktop, '.recomp-' + [Guid]::NewGuid().ToString('N') + '.lnk'); "
    "try { "
    "$link = $shell.CreateShortcut($temp); "
    "$link.TargetPath = $target; "
    "$link.WorkingDirectory = Split-Path -LiteralPath $target; "
    "$link.Save(); "
    "[IO.File]::Delete($file); "
    "[IO.File]::Move($temp, $file) "
    "} catch { "
    "[Console]::Out.WriteLine($i); $failed = 1; "
    "try { [IO.File]::Delete($temp) } catch { } "
    "} } "
    "exit $failed";

std::string targetsText(const std::vector<std::string>& launchers) {
  std::string text;
  for (std::size_t i = 0; i < launchers.size(); ++i) text += (i ? "|" : "") + launchers[i];
  return text;
}

std::string shortcutsText(const std::vector<std::string>& launchers) {
  std::string text;
  for (std::size_t i = 0; i < launchers.size(); ++i)
    text += (i ? "|" : "") + fileStem(shortName(launchers[i])) + ".lnk";
  return text;
}

Result<std::string> makeShortcuts(const std::vector<std::string>& launchers, const std::string&) {
  auto ran = term::Command("powershell", {"-NoProfile", "-Command", shortcutScript})
                 .env("TARGETS", targetsText(launchers))
                 .env("SHORTCUTS", shortcutsText(launchers))
                 .output();
  if (!ran) return std::unexpected(ran.error());
  const auto& [told, code] = *ran;
  if (code == 0) return "The shortcuts are on your desktop.";
  std::vector<shortcutFailure> failed;
  for (std::string_view line : split(told, '\n')) {
    line = line.substr(0, line.find_last_not_of("\r ") + 1);
    std::size_t i = 0;
    auto [end, err] = std::from_chars(line.data(), line.data() + line.size(), i);
    if (err == std::errc() && end == line.data() + line.size() && !line.empty() && i < launchers.size())
      failed.push_back({shortName(launchers[i]), ""});
  }
  if (failed.empty()) return std::unexpected(Error{"exit status " + std::to_string(code)});
  return std::unexpected(Error{failuresText(failed)});
}
