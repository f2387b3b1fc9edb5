// launch_windows.h: how a program name and its arguments become what CreateProcessW takes.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "error.h"

namespace term {

// The full path of `name`: a name with a folder part is taken as a path; a bare name is searched
// in the folders of PATH with the extensions of PATHEXT, never in the current folder (nor in a
// relative PATH entry, which would mean the same).
Result<std::wstring> lookPath(const std::string& name);

// The command line whose standard parsing (CommandLineToArgvW) gives back `program` and `args`.
std::wstring commandLine(std::wstring_view program, const std::vector<std::wstring>& args);

}  // namespace term
