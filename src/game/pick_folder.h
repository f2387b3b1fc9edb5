// pick_folder.h: the system's own folder dialog, run as a helper program that shows no window of
// the installer's, and what it prints read as a folder.
//
// Shared: pick_folder.cpp (runFolderDialog, dialogPath). Each system supplies, as
// pick_folder_<os>.cpp, systemFolderDialog and folderDialogs.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "term/term.h"

// The system's folder dialog shown by the program itself, on the calling thread, titled `title`:
// the folder chosen, an empty text when the user cancelled, or nothing when no such dialog can be
// shown (the dialog programs are tried then). On Windows the shell's own (IFileOpenDialog picking
// folders), which works where PowerShell is missing or locked down; elsewhere none.
std::optional<std::string> systemFolderDialog(const std::string& title);

// The dialog programs for a folder dialog titled `title`, in the order they are tried; each gets
// "PICK_TITLE" set to the title in its environment.
std::vector<term::Command> folderDialogs(const std::string& title);

// Shows systemFolderDialog, else runs the first of folderDialogs that starts, and waits until the
// user closes it: the folder chosen, or nothing when no dialog can be shown, the dialog program
// ends with a non-zero exit code or prints nothing, or the user cancelled.
std::string runFolderDialog(const std::string& title);

// A dialog's output as a folder: white space trimmed at both ends, then, in a text of two or more
// bytes, every trailing "/" and "\" removed ("D:\Games\" -> "D:\Games", "D:\" -> "D:", "/" stays).
std::string dialogPath(std::string_view out);
