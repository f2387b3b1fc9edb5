// pick_folder.h: the system's own folder dialog, run as a helper program that shows no window of
// the installer's, and what it prints read as a folder.
//
// Shared: pick_folder.cpp (runFolderDialog, endFolderDialogs, dialogPath). Each system supplies,
// as pick_folder_<os>.cpp, systemFolderDialog, folderDialogs and dialogPrograms.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "term/term.h"

// The system's folder dialog shown by the program itself, on the calling thread, titled `title`
// and opening in the folder `start`: the folder chosen, an empty text when the user cancelled, or
// nothing when no such dialog can be shown (the dialog programs are tried then). On Windows the
// shell's own (IFileOpenDialog picking folders), which works where PowerShell is missing or locked
// down; elsewhere none.
std::optional<std::string> systemFolderDialog(const std::string& title, const std::string& start);

// The dialog programs for a folder dialog titled `title` that opens in the folder `start`, in the
// order they are tried; each gets "PICK_TITLE" set to the title in its environment.
std::vector<term::Command> folderDialogs(const std::string& title, const std::string& start);
// What to install for a folder dialog, as a user would name it ("zenity or kdialog").
std::string_view dialogPrograms();

// Shows systemFolderDialog, else runs the first of folderDialogs that starts, and waits until the
// user closes it: the folder chosen; an empty text when the dialog program ends with a non-zero
// exit code or prints nothing, or the user cancelled; nothing when no dialog can be shown.
std::optional<std::string> runFolderDialog(const std::string& title, const std::string& start);

// Ends every dialog program still open: they end with the installer (as the dialog shown by the
// program itself does).
void endFolderDialogs();

// A dialog's output as a folder: white space trimmed at both ends, then, in a text of two or more
// bytes, every trailing "/" and "\" removed ("D:\Games\" -> "D:\Games", "D:\" -> "D:", "/" stays).
std::string dialogPath(std::string_view out);
