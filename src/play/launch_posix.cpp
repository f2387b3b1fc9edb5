// launch_posix.cpp: launchers run by "/bin/sh"; targets opened by the desktop's opener
// (xdg-open, or open on macOS).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/os.h"
#include "base/paths.h"
#include "play/launch.h"
#include "play/play.h"
#include "term/term.h"

namespace {

// Why "/bin/sh" could not read `path`, which it would only tell through its exit code.
Failure readable(const std::string& path) {
  struct stat st {};
  int err = 0;
  if (::stat(path.c_str(), &st) != 0) err = errno;
  else if (S_ISDIR(st.st_mode))
    err = EISDIR;
  else if (::access(path.c_str(), R_OK) != 0)
    err = errno;
  if (err == 0) return std::nullopt;
  return Error{"open " + path + ": " + std::strerror(err)};
}

}  // namespace

Failure startLauncher(const std::string& path) {
  if (auto e = readable(path)) return e;
  return term::Command("/bin/sh", {path}).dir(pathOf(path).parent_path()).start();
}

Failure open(const std::string& target) {
  constexpr const char* opener = osName == "darwin" ? "open" : "xdg-open";
  auto code = term::Command(opener, {target}).run();
  if (!code) return code.error();
  if (*code != 0) return Error{std::string(opener) + " ended with exit code " + std::to_string(*code)};
  return std::nullopt;
}
