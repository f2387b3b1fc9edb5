// shortcuts_posix.cpp: desktop entries for the launchers in the applications menu's folder and,
// when there is one, the desktop folder, valid by the Desktop Entry Specification.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/folders.h"
#include "base/paths.h"
#include "base/utf8.h"
#include "game/manifest.h"
#include "play/play.h"
#include "play/shortcuts.h"
#include "term/term.h"

namespace fs = std::filesystem;

namespace {

// A value as the file format reads it back: backslashes and line breaks escaped, and a space at
// either end written "\s", since readers drop white space around the "=".
std::string escaped(std::string_view v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    switch (char c = v[i]) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case ' ': out += i == 0 || i + 1 == v.size() ? "\\s" : " "; break;
      default: out += c;
    }
  }
  return out;
}

// The program's path as one argument of Exec: in double quotes, inside which '"', '`', '$' and
// '\' take a backslash, and "%" is doubled so that it is no field code.
std::string execArgument(std::string_view path) {
  std::string out = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

std::string entry(const std::string& launcher) {
  return "[Desktop Entry]\nType=Application\nName=" + escaped(shortName(launcher)) +
         "\nExec=" + escaped(execArgument(launcher)) + "\nPath=" + escaped(pathText(pathOf(launcher).parent_path())) +
         "\nTerminal=false\n";
}

// The desktop folder that xdg-user-dir names, when it runs and the folder exists.
std::string desktopFolder() {
  auto out = term::Command("xdg-user-dir", {"DESKTOP"}).output();
  if (!out || out->second != 0) return "";
  std::string dir(trimSpace(out->first));
  return !dir.empty() && isDir(dir) ? dir : "";
}

// Written to a new file beside the entry and renamed over its name: whatever stands there, a
// link included, is replaced, never written through.
Failure writeEntry(const fs::path& file, const std::string& content) {
  auto failure = [&](const char* what, int err) -> Failure {
    return Error{std::string(what) + " " + pathText(file) + ": " + std::strerror(err)};
  };
  // Hidden and without the ".desktop" ending, so no menu reads it half written.
  std::string temp = pathText(file.parent_path() / ".recomp-entry-XXXXXX");
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return failure("create", errno);
  Failure failed;
  // mkostemp makes it 0600, whatever the umask.
  if (::fchmod(fd, 0755) != 0) failed = failure("chmod", errno);
  for (std::size_t done = 0; !failed && done < content.size();) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n >= 0) done += static_cast<std::size_t>(n);
    else if (errno != EINTR)
      failed = failure("write", errno);
  }
  if (::close(fd) != 0 && !failed) failed = failure("close", errno);
  if (!failed && ::rename(temp.c_str(), file.c_str()) != 0) failed = failure("rename", errno);
  if (failed) ::unlink(temp.c_str());
  return failed;
}

// Writes the launcher's entry into each folder; the first failure, if any.
Failure writeEntries(const std::vector<fs::path>& folders, const std::string& file, const std::string& content) {
  Failure first;
  for (const auto& folder : folders) {
    std::error_code ec;
    fs::create_directories(folder, ec);  // a folder that cannot be made fails the write below
    if (auto e = writeEntry(folder / pathOf(file), content); e && !first) first = e;
  }
  return first;
}

}  // namespace

Result<std::string> makeShortcuts(const std::vector<std::string>& launchers, const std::string& name) {
  std::vector<fs::path> folders{pathOf(home()) / ".local" / "share" / "applications"};
  const std::string desktop = desktopFolder();
  if (!desktop.empty()) folders.push_back(pathOf(desktop));
  std::vector<shortcutFailure> failed;
  for (const auto& launcher : launchers) {
    const std::string file = fileStem(name + "-" + slug(shortName(launcher))) + ".desktop";
    if (auto e = writeEntries(folders, file, entry(launcher))) {
      failed.push_back({shortName(launcher), e->text});
      continue;
    }
    // GNOME's file manager runs an entry on the desktop only once it is marked as trusted; where
    // gio is missing or fails, the entry is still made.
    if (!desktop.empty())
      (void)term::Command("gio", {"set", pathText(folders.back() / pathOf(file)), "metadata::trusted", "true"}).run();
  }
  if (!failed.empty()) return std::unexpected(Error{failuresText(failed)});
  if (desktop.empty()) return "The shortcuts are in your applications menu; there is no desktop folder.";
  return "The shortcuts are in your applications menu and on the desktop.";
}
