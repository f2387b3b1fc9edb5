// pick_folder_posix.cpp: the desktop's own folder dialog: zenity, else kdialog; AppleScript's
// folder chooser on macOS.
#include "base/folders.h"
#include "base/os.h"
#include "game/pick_folder.h"

// The dialogs here are programs of the desktop's.
std::optional<std::string> systemFolderDialog(const std::string&) { return std::nullopt; }

std::vector<term::Command> folderDialogs(const std::string& title) {
  std::vector<term::Command> dialogs;
  if constexpr (osName == "darwin") {
    // The title comes in as an argument, so it is never read as script.
    dialogs.push_back(term::Command("osascript", {"-e", "on run argv",
                                                  "-e", "return POSIX path of (choose folder with prompt (item 1 of argv))",
                                                  "-e", "end run", title}));
  } else {
    dialogs.push_back(term::Command("zenity", {"--file-selection", "--directory", "--title=" + title}));
    dialogs.push_back(term::Command("kdialog", {"--getexistingdirectory", home(), "--title", title}));
  }
  for (term::Command& d : dialogs) d.env("PICK_TITLE", title);
  return dialogs;
}
