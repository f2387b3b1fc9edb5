// pick_folder_posix.cpp: the desktop's own folder dialog: zenity, else kdialog; AppleScript's
// folder chooser on macOS.
#include "base/folders.h"
#include "base/os.h"
#include "game/pick_folder.h"

// The dialogs here are programs of the desktop's.
std::optional<std::string> systemFolderDialog(const std::string&, const std::string&) { return std::nullopt; }

std::vector<term::Command> folderDialogs(const std::string& title, const std::string& start) {
  std::vector<term::Command> dialogs;
  if constexpr (osName == "darwin") {
    // The title comes in as an argument, so it is never read as script.
    dialogs.push_back(term::Command(
        "osascript",
        {"-e", "on run argv", "-e",
         "return POSIX path of (choose folder with prompt (item 1 of argv) default location (POSIX file (item 2 of argv)))",
         "-e", "end run", title, start}));
  } else {
    // zenity opens in the folder of the file named; the trailing "/" makes that the folder itself.
    dialogs.push_back(term::Command("zenity", {"--file-selection", "--directory", "--title=" + title,
                                               "--filename=" + start + "/"}));
    dialogs.push_back(term::Command("kdialog", {"--getexistingdirectory", start, "--title", title}));
  }
  for (term::Command& d : dialogs) d.env("PICK_TITLE", title);
  return dialogs;
}

std::string_view dialogPrograms() { return osName == "darwin" ? "osascript" : "zenity or kdialog"; }
