// launch_windows.h: what the runner's Windows files share: how a program name and its arguments
// become what CreateProcessW takes, and the jobs that hold started setups' process trees.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/win32.h"

namespace term {

// The full path of `name`: a name with a folder part is taken as a path; a bare name is searched
// in the folders of PATH with the extensions of PATHEXT, never in the current folder (nor in a
// relative PATH entry, which would mean the same).
Result<std::wstring> lookPath(const std::string& name);

// The command line whose standard parsing (CommandLineToArgvW) gives back `program` and `args`.
std::wstring commandLine(std::wstring_view program, const std::vector<std::wstring>& args);

// A job holding `process` (still suspended) and everything it will start, which ends with its
// last handle; null when the system refuses one.
std::shared_ptr<Handle> treeJob(HANDLE process);
// The job of the setup `pid`, kept for Kill until the setup's waiter takes it back.
void keepTree(int pid, std::shared_ptr<Handle> job);
std::shared_ptr<Handle> releaseTree(int pid);

}  // namespace term
